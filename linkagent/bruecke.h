#pragma once

#include "gegenstelle.h"
#include "util/lokalsocket.h"
#include "util/zeilenpuffer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace linkagent {

using corvane::TZeilenpuffer;

// The Corvane side of the bridge: a TCP client of 127.0.0.1:<port> that
// hands requests to the charger side, answers back, and obeys the ":PIPE:"
// control lines. Reconnects about once a second while its owner lives.
// Everything runs on the thread that created it. A plain socket read on its
// notifier and written at once: an answer leaves in the same turn of the
// event loop that brought the request.
class TBruecke : public QObject {
    Q_OBJECT
public:
    static constexpr int WiederholungMs = 1000;
    // How long an answer waits for a Corvane that does not read.
    static constexpr int SendeWartezeitMs = 1000;

    // Takes ownership of `gegenstelle`. `besitzer` is the pid of the Corvane
    // that started the bridge (<= 0: none to watch); `besitzerPruefungMs` how
    // often to look (0: never).
    TBruecke(quint16 port, qint64 besitzer, int besitzerPruefungMs, TGegenstelle *gegenstelle,
             QObject *parent = nullptr);
    ~TBruecke() override;

    void Start();

signals:
    // ":PIPE:SHUTDOWN" came or the owner is gone.
    void Beenden();

private:
    void Verbinde();
    void VerbindungFertig();
    void Getrennt();
    void Lesen();
    void Verarbeite(const QByteArray &zeile);
    void Steuerzeile(const QByteArray &zeile);
    void Senden(const QByteArray &daten);
    void PruefeBesitzer();

    quint16 FPort;
    qint64 FBesitzer;
    TGegenstelle *FGegenstelle;
    TZeilenpuffer FPuffer;
    QTimer FWiederholung;
    QTimer FBesitzerTimer;
    corvane::TLokalSocket FSocket;
    // Watch FSocket: for the connect to finish, then, while connected, for
    // what comes in.
    std::unique_ptr<QSocketNotifier> FSchreibbar;
    std::unique_ptr<QSocketNotifier> FLesbar;
};

// "SETTIMEOUT" + five digits in front of a request: the request without it
// and the allowed milliseconds; -1 when the line has no such prefix.
std::pair<QByteArray, int> OhneZeitvorgabe(const QByteArray &zeile);

} // namespace linkagent

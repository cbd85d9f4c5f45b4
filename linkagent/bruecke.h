#pragma once

#include "gegenstelle.h"
#include "util/zeilenpuffer.h"

#include <QTcpSocket>
#include <QTimer>

namespace linkagent {

using corvane::TZeilenpuffer;

// The Corvane side of the bridge: a TCP client of 127.0.0.1:<port> that
// hands requests to the charger side, answers back, and obeys the ":PIPE:"
// control lines. Reconnects about once a second while its owner lives.
// Everything runs on the thread that created it.
class TBruecke : public QObject {
    Q_OBJECT
public:
    static constexpr int WiederholungMs = 1000;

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
    // Last: its destructor still signals a state change, which uses the timers.
    QTcpSocket FSocket;
};

// "SETTIMEOUT" + five digits in front of a request: the request without it
// and the allowed milliseconds; -1 when the line has no such prefix.
std::pair<QByteArray, int> OhneZeitvorgabe(const QByteArray &zeile);

} // namespace linkagent

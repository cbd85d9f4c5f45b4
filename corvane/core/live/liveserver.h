#pragma once

#include "util/einausgabethread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {

class TUSBDevice;
struct TLadegeraetKontext;

// Port of the live server: CORVANE_LIVE_PORT, else 6000.
quint16 LiveserverPort();

// The first record with exactly this serial, or nullptr. Called on the live
// server's request thread while the server holds its own lock (FGeraeteLock),
// so it must not call back into the server.
using TGeraeteSuche = std::function<TUSBDevice *(const QString &Seriennummer)>;

// The live server: the analysis software connects on 127.0.0.1 and sends
// lines "serial TAB command" or only "command"; each command goes to the
// selected charger (Kontext.MeridexDevice) through its worker, and an answer
// goes back to the first client still connected. While a charger is selected,
// no charger is polled; any client that disconnects clears the selection.
//
// Threads: the QTcpServer and its sockets live on the server's own I/O thread,
// which only reads lines, queues them and writes answers. The exchanges run
// one after the other on the server's request thread, in the order the lines
// came in, so a long exchange never blocks the I/O thread. Public functions
// may be called from any thread unless said otherwise.
//
// Removing a charger record (the protocol the owner of the records follows):
//   1. Take the record out of the list that the lookup searches, so that no
//      new request can find it by serial.
//   2. Call GeraetWirdEntfernt(record), without holding a lock the lookup
//      takes. It returns once the request thread has let go of the record: a
//      request running on it is cut short (the worker receives a bridge
//      failure line, which ends the exchange at once; its answer is not sent
//      to the client), a request about to use it is refused, and the selection
//      is cleared when it was this record, so polling resumes.
//   3. Delete the record.
// The live server never touches a record after GeraetWirdEntfernt returned
// for it, unless the lookup hands it out again. Before the live server itself
// is destroyed, every record it may still use must be alive (call
// GeraetWirdEntfernt for each, or destroy the live server first), and the
// destroying thread must not hold a lock the lookup takes.
//
// The selection Kontext.MeridexDevice is set only through this class (a
// request with a serial, Waehle); anybody may clear it.
class TLiveserver {
public:
    TLiveserver(TLadegeraetKontext &kontext, TGeraeteSuche suche, quint16 port = LiveserverPort());
    // Closes every connection, cuts a running exchange short and joins the
    // request thread. Not on the I/O thread.
    ~TLiveserver();

    TLiveserver(const TLiveserver &) = delete;
    TLiveserver &operator=(const TLiveserver &) = delete;

    // A client came or went (the analysis software attached or detached).
    // Assigned before Aktiviere; called on the I/O thread, with the number of
    // clients now connected.
    std::function<void(int clients)> OnClientVerbunden;
    std::function<void(int clients)> OnClientGetrennt;

    // Starts listening on 127.0.0.1 with a queue of 20; it never stops again.
    // Later calls do nothing. True while listening.
    bool Aktiviere();
    bool Aktiv() const;
    // The port clients connect to (the bound port when 0 was asked for).
    quint16 Port() const;

    // Selects a charger for requests without a serial (the launch does this).
    void Waehle(TUSBDevice *geraet);

    void GeraetWirdEntfernt(TUSBDevice *geraet);

    // Lines waiting for the request thread beyond this are dropped.
    static constexpr int GroessteWarteschlange = 64;
    // An answer is dropped rather than queued behind this much unread output.
    static constexpr qint64 GroessterAusgang = 1024 * 1024;
    // The line that ends a worker's exchange when its record goes away.
    static constexpr const char *Abbruchzeile = "*Lesefehler";

private:
    class TVerbindungen;
    struct TAnfrage {
        quint64 Client;
        QString Zeile;
    };

    // I/O thread
    void Reihe(quint64 client, const QByteArray &zeile);
    void Getrennt(quint64 client);

    // request thread
    void Arbeite();
    void Bearbeite(const QString &zeile);
    void Antworte(const QByteArray &antwort);
    // Ends the use of the record of the running exchange; true when its answer may go out.
    bool LasseLos(bool beantwortet);

    // Waits, with FGeraeteLock held in `lock`, until the request thread does
    // not use `geraet`; ends its exchange every few ms meanwhile.
    void WarteBisFrei(std::unique_lock<std::mutex> &lock, TUSBDevice *geraet);

    TLadegeraetKontext &FKontext;
    const TGeraeteSuche FSuche;
    const quint16 FGewuenschterPort;

    TVerbindungen *FVerbindungen = nullptr; // owned; lives on and is used on FIo only
    TEinAusgabeThread FIo;

    // FGeraeteLock guards FAuftraege, FEnde, FInBenutzung and FEntfernt, and
    // is held while the selection (Kontext.MeridexDevice) is chosen for a
    // request. FSignal wakes the request thread on new work and
    // GeraetWirdEntfernt when a record is let go.
    mutable std::mutex FGeraeteLock;
    std::condition_variable FSignal;
    std::deque<TAnfrage> FAuftraege;
    bool FEnde = false;
    TUSBDevice *FInBenutzung = nullptr; // the record of the running exchange
    QList<TUSBDevice *> FEntfernt;      // records going away: never to be used again

    std::atomic<quint16> FPort{0}; // bound port, 0 while not listening

    std::thread FArbeiter; // declared last: started last, joined first
};

} // namespace corvane

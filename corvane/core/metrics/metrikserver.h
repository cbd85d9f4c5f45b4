#pragma once

#include "util/einausgabethread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace corvane {

class TUhr;

// Builds the body of /metrics. Called on the server's I/O thread; must not
// wait on a charger.
using TMetrikQuelle = std::function<QByteArray()>;

// The metrics endpoint for the site's monitoring: a small read-only HTTP/1.1
// server. GET or HEAD of /metrics answers the text of the source, / a short
// hint; any other path 404, any other method 405. Every answer carries
// Content-Length and closes the connection.
//
// Once the answer is out, the server closes its sending side and drops what
// the client still sends until the client closes, for a short while at most:
// closing at once while a client still sends (a request that was too long)
// resets the connection and may destroy the answer on its way.
//
// Bounds, so that no client can make it cost much: a few connections at once
// (more get 503 at once), a request head of a few KiB (414 or 431), a time for
// the request to arrive (408), for the client to close after the answer, and
// for the whole connection (then it is cut), and a text that is reused for a
// moment instead of being built per scrape. Time limits run on the given
// clock, looked at every quarter second while a connection is open.
//
// Threads: the listening socket and the connections live on the server's own
// I/O thread. Public functions may be called from any thread except that one;
// the destructor must not run while the caller holds a lock the source takes.
class TMetrikServer {
public:
    struct TGrenzen {
        int Verbindungen = 16;
        qsizetype Kopf = 8 * 1024;
        qint64 AnfrageMs = 5'000;
        qint64 NachlaufMs = 1'000;
        qint64 VerbindungMs = 30'000;
        qint64 ZwischenspeicherMs = 250; // 0: a new text for every request
    };

    // `uhr` outlives the server.
    TMetrikServer(TUhr &uhr, TMetrikQuelle quelle, TGrenzen grenzen);
    TMetrikServer(TUhr &uhr, TMetrikQuelle quelle);
    // Closes the listening socket and every connection.
    ~TMetrikServer();

    TMetrikServer(const TMetrikServer &) = delete;
    TMetrikServer &operator=(const TMetrikServer &) = delete;

    // Listens on `adresse` (an IP address, never a host name) and `port` (0:
    // any free one), after closing what it listened on before. False with
    // Fehler() set when it cannot; the server then serves nothing.
    bool Lausche(const QString &adresse, quint16 port);
    bool Lauscht() const { return FPort.load() != 0; }
    // The bound port while listening, else 0.
    quint16 Port() const { return FPort.load(); }
    // "address:port" as asked for, or as bound while listening.
    QString Anschrift() const;
    // Why the last Lausche failed; empty while listening.
    QString Fehler() const;

    // Connections open now (refused ones included until they are closed).
    int Verbindungen() const { return FVerbindungenOffen.load(); }
    // How often the text was built.
    quint64 Erstellungen() const { return FErstellungen.load(); }
    // Applies the time limits now instead of at the next look.
    void PruefeFristen();

    static constexpr int TaktMs = 250;

private:
    class TVerbindungen;

    TUhr &FUhr;
    const TMetrikQuelle FQuelle;
    const TGrenzen FGrenzen;

    mutable std::mutex FStatusLock; // guards FAnschrift and FFehler
    QString FAnschrift;
    QString FFehler;
    std::atomic<quint16> FPort{0};
    std::atomic<int> FVerbindungenOffen{0};
    std::atomic<quint64> FErstellungen{0};

    TEinAusgabeThread FIo;
    TVerbindungen *FVerbindungen = nullptr; // owned; lives on and is used on FIo only
};

} // namespace corvane

#pragma once

#include "charger/tcpbruecke.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane {

// Starts the bridges one after the other on a thread of its own. Each start
// forks the whole process; a hundred chargers loaded at start kept the UI
// thread from its event loop for about two seconds when it started them
// itself. The caller only queues the start and goes on; the bridge connects
// to the port the caller already listens on. A start that fails is logged
// here. Starts still queued at the end are dropped (their chargers go with
// the program); the one running is finished first.
class TBrueckenStarter {
public:
    // `starter` runs on the starter's thread.
    explicit TBrueckenStarter(TProgrammStarter starter = StarteLosgeloest);
    ~TBrueckenStarter();

    TBrueckenStarter(const TBrueckenStarter &) = delete;
    TBrueckenStarter &operator=(const TBrueckenStarter &) = delete;

    // Queues the start and returns true; false once Beende has begun. Any thread.
    bool Starte(const QString &programm, const QStringList &argumente);
    // Drops the queued starts and waits for the running one. Called by the
    // destructor; any thread but the starter's own.
    void Beende();
    // Starte as a TProgrammStarter; valid while this object lives.
    TProgrammStarter Starter();

private:
    void Lauf();

    TProgrammStarter FStarter;
    std::mutex FLock; // guards FAuftraege, FEnde and the start of FThread
    std::condition_variable FSignal;
    std::deque<std::pair<QString, QStringList>> FAuftraege;
    bool FEnde = false;
    std::thread FThread; // started with the first start
};

} // namespace corvane

#pragma once

#include "charger/tcpbruecke.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

// Starts the bridges one after the other on a thread of its own. The caller
// only queues a start and goes on; the bridge connects to the port the
// caller already listens on. A start that fails is logged here. Starts
// still queued at the end are dropped (their chargers go with the program);
// the one running is finished first.
//
// By default a bridge is spawned (posix_spawn, in a session of its own, as a
// detached start would put it): unlike a fork it copies nothing of this
// process. A hundred forks of the window at start took 0.6 s and stalled its
// UI thread on their page-table copies; a bridge launched late also missed
// the first poll cycles of its charger. Spawned bridges are children of
// this process; the starter's thread reaps those that have ended.
class TBrueckenStarter {
public:
    TBrueckenStarter();
    // `starter` runs on the starter's thread instead of the spawn (tests).
    explicit TBrueckenStarter(TProgrammStarter starter);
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

    // Spawned bridges not yet reaped. Any thread.
    int Kinder();

private:
    void Lauf();
    bool Spawne(const QString &programm, const QStringList &argumente);
    void Ernte();

    TProgrammStarter FStarter;
    std::mutex FLock; // guards FAuftraege, FEnde, FKinder and the start of FThread
    std::condition_variable FSignal;
    std::deque<std::pair<QString, QStringList>> FAuftraege;
    std::vector<qint64> FKinder; // process ids of spawned bridges
    bool FEnde = false;
    std::thread FThread; // started with the first start
};

} // namespace corvane

/*
 * Queues bridge starts from any thread and runs them one at a time on one worker thread, created
 * by the first Starte. Starte appends to FAuftraege and signals. Lauf takes the jobs in order and
 * calls FStarter outside the lock, and while spawned children exist it also wakes every second to
 * reap them. Spawne records each child's process id in FKinder, and Ernte removes those that have
 * ended. Beende sets FEnde, drops pending jobs, joins the thread and reaps once more.
 */
#include "charger/brueckenstarter.h"

#include "util/argumentvektor.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;
#endif

namespace corvane {

Q_LOGGING_CATEGORY(lcBrueckenstarter, "corvane.charger.starter")

namespace {
// How often the starter's thread looks for ended bridges to reap.
constexpr auto Erntetakt = std::chrono::seconds(1);
} // namespace

TBrueckenStarter::TBrueckenStarter()
{
    // Only Spawne adds to FKinder, so a starter passed to the other constructor leaves nothing to
    // reap.
    FStarter = [this](const QString &programm, const QStringList &argumente) { return Spawne(programm, argumente); };
}

TBrueckenStarter::TBrueckenStarter(TProgrammStarter starter)
    : FStarter(std::move(starter))
{
}

TBrueckenStarter::~TBrueckenStarter() { Beende(); }

void TBrueckenStarter::Beende()
{
    {
        std::lock_guard lock(FLock);
        FEnde = true;
        FAuftraege.clear();
    }
    FSignal.notify_all();
    if (FThread.joinable())
        FThread.join();
    // Bridges still running become children of the system once this process
    // ends, which reaps them then.
    Ernte();
}

bool TBrueckenStarter::Starte(const QString &programm, const QStringList &argumente)
{
    {
        std::lock_guard lock(FLock);
        if (FEnde)
            return false;
        FAuftraege.emplace_back(programm, argumente);
        // The thread is created under the lock, so two concurrent first calls never both create
        // it.
        if (!FThread.joinable())
            FThread = std::thread([this] { Lauf(); });
    }
    FSignal.notify_one();
    return true;
}

TProgrammStarter TBrueckenStarter::Starter()
{
    return [this](const QString &programm, const QStringList &argumente) { return Starte(programm, argumente); };
}

int TBrueckenStarter::Kinder()
{
    std::lock_guard lock(FLock);
    return int(FKinder.size());
}

void TBrueckenStarter::Lauf()
{
    std::unique_lock lock(FLock);
    while (true) {
        const auto bereit = [this] { return FEnde || !FAuftraege.empty(); };
        // With no children there is nothing to reap, so the wait is untimed; otherwise it times
        // out every Erntetakt so that ended bridges get reaped.
        if (FKinder.empty())
            FSignal.wait(lock, bereit);
        else
            FSignal.wait_for(lock, Erntetakt, bereit);
        if (FEnde)
            return;
        if (FAuftraege.empty()) {
            lock.unlock();
            Ernte();
            lock.lock();
            continue;
        }
        // The job is taken out under the lock and run without it, so Starte and Kinder are not
        // held up by a slow start; FEnde is tested again by the predicate at the next wait.
        const auto [programm, argumente] = std::move(FAuftraege.front());
        FAuftraege.pop_front();
        lock.unlock();
        if (!FStarter(programm, argumente))
            qCWarning(lcBrueckenstarter) << "cannot start" << programm << argumente;
        lock.lock();
    }
}

bool TBrueckenStarter::Spawne(const QString &programm, const QStringList &argumente)
{
#ifdef Q_OS_UNIX
    const TArgumentVektor argv(programm, argumente);

    // As a detached start: a session of its own, no blocked or ignored
    // signals taken over from this process.
    posix_spawnattr_t attribute;
    posix_spawnattr_init(&attribute);
    sigset_t keine;
    sigset_t alle;
    sigemptyset(&keine);
    sigfillset(&alle);
    posix_spawnattr_setsigmask(&attribute, &keine);
    posix_spawnattr_setsigdefault(&attribute, &alle);
    posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t kind = 0;
    const int fehler = posix_spawn(&kind, argv.Programm(), nullptr, &attribute, argv.Zeiger(), environ);
    posix_spawnattr_destroy(&attribute);
    if (fehler != 0)
        return false;
    std::lock_guard lock(FLock);
    FKinder.push_back(kind);
    return true;
#else
    return StarteLosgeloest(programm, argumente);
#endif
}

void TBrueckenStarter::Ernte()
{
#ifdef Q_OS_UNIX
    std::lock_guard lock(FLock);
    std::erase_if(FKinder, [](qint64 kind) {
        // WNOHANG makes this a non-blocking check: a child is dropped once it has been reaped, or
        // when ECHILD says it is no longer this process's child.
        const pid_t ergebnis = waitpid(pid_t(kind), nullptr, WNOHANG);
        return ergebnis == pid_t(kind) || (ergebnis < 0 && errno == ECHILD);
    });
#endif
}

} // namespace corvane

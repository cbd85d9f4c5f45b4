// VurariRO: restarts Corvane after a saved configuration was loaded.
//     VurariRO <pid> <program> [arguments...]
// Waits until process <pid> (the Corvane that started it) has ended, then
// starts <program> with the arguments. If it does not end within a minute,
// nothing is started: two instances would fight over the chargers.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcVurariRO, "corvane.vurariro")

namespace {

constexpr int WartezeitMs = 60'000;

#ifdef Q_OS_WIN
bool WarteAufEnde(qint64 pid)
{
    HANDLE prozess = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!prozess)
        return true; // already gone
    const DWORD ergebnis = WaitForSingleObject(prozess, WartezeitMs);
    CloseHandle(prozess);
    return ergebnis == WAIT_OBJECT_0;
}
#else
bool Laeuft(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool WarteAufEnde(qint64 pid)
{
#ifdef SYS_pidfd_open
    // Linux: a process descriptor becomes readable when the process ends.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd >= 0) {
        pollfd eintrag{fd, POLLIN, 0};
        int ergebnis;
        do
            ergebnis = ::poll(&eintrag, 1, WartezeitMs);
        while (ergebnis < 0 && errno == EINTR);
        ::close(fd);
        return ergebnis > 0;
    }
    if (errno == ESRCH)
        return true;
#endif
    // Elsewhere, or on kernels without process descriptors: look every 50 ms.
    QElapsedTimer uhr;
    uhr.start();
    while (Laeuft(pid)) {
        if (uhr.elapsed() > WartezeitMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList argumente = QCoreApplication::arguments();
    bool ok = false;
    const qint64 pid = argumente.size() >= 3 ? argumente[1].toLongLong(&ok) : 0;
    if (!ok || pid <= 0) {
        std::fprintf(stderr, "usage: VurariRO <pid> <program> [arguments...]\n");
        return 1;
    }
    std::printf("waiting for %lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    if (!WarteAufEnde(pid)) {
        qCWarning(lcVurariRO) << "process" << pid << "did not end; not restarting";
        return 2;
    }
    if (!QProcess::startDetached(argumente[2], argumente.mid(3))) {
        qCWarning(lcVurariRO) << "cannot start" << argumente[2];
        return 3;
    }
    return 0;
}

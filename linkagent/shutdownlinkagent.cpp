// shutdownlinkagent: ends the bridges a crashed Corvane of this user left
// behind. Only real Linkagent processes whose owner is gone; nothing else.

#include "prozesse.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace linkagent;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QList<qint64> verwaist =
        VerwaisteBruecken(LeseProzesse(QStringLiteral("/proc")), ::getuid(), ::getpid(), ProzessLebt);
    const auto nochVerwaist = [](qint64 pid) {
        // The pid may have ended and been handed out again since the sweep began.
        const auto p = LeseProzess(QStringLiteral("/proc"), pid);
        return p && !VerwaisteBruecken({*p}, ::getuid(), ::getpid(), ProzessLebt).isEmpty();
    };
    for (qint64 pid : verwaist)
        if (nochVerwaist(pid))
            ::kill(pid_t(pid), SIGTERM);
    // Give them two seconds, then no more choice.
    QDeadlineTimer frist(2000);
    for (qint64 pid : verwaist) {
        while (ProzessLebt(pid) && !frist.hasExpired())
            QThread::msleep(20);
        if (ProzessLebt(pid) && nochVerwaist(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    return 0;
}

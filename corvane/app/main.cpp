#include "headlesslauf.h"
#include "verlaufexport.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM reach the event loop through a socket pair, so the
// shutdown runs in order on the main thread.
int SignalPaar[2] = {-1, -1};

void BeiSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(SignalPaar[0], &c, 1);
}

void FangeSignale(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPaar) != 0)
        return;
    auto *notifier = new QSocketNotifier(SignalPaar[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char c;
        [[maybe_unused]] const auto n = ::read(SignalPaar[1], &c, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction aktion = {};
    aktion.sa_handler = BeiSignal;
    sigemptyset(&aktion.sa_mask);
    aktion.sa_flags = SA_RESTART;
    sigaction(SIGINT, &aktion, nullptr);
    sigaction(SIGTERM, &aktion, nullptr);
}

// Ends the bridges a crashed Corvane left behind, then gives them time to go.
void Failsafe()
{
    QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shutdownlinkagent")),
                            {});
    QThread::msleep(2250);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any application object: the export needs no display.
    if (argc > 1 && QByteArray(argv[1]).toLower() == "history")
        return corvane::VerlaufBefehl(argc, argv);

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern GmbH&Co.KG"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));

    if (corvane::ParameterVorhanden(QStringLiteral("failsafe"), false, true))
        Failsafe();

    if (!corvane::ParameterVorhanden(QStringLiteral("headless"), false, true)) {
        QTextStream(stderr) << "corvane: the window is not built yet; start with the switch \"headless\"\n";
        return 2;
    }

    FangeSignale(app);
    corvane::THeadlessLauf lauf;
    QTimer::singleShot(0, &lauf, [&lauf] { lauf.Starte(); });
    const int ergebnis = app.exec();
    lauf.Beende();
    return ergebnis;
}

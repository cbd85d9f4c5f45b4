/*
 * Picks one of three modes: a history export with no display, a headless run, or the window run.
 * It checks the command line in that order. Both the headless and the window mode may first end
 * bridges left by an earlier run, then route SIGINT and SIGTERM into the event loop. After the
 * loop returns, each mode runs its own shutdown: Beende for the headless object, destruction for
 * the window.
 */
#include "headlesslauf.h"
#include "signale.h"
#include "verlaufexport.h"
#include "util/utils.h"

#ifdef CORVANE_MIT_FENSTER
#include "shell/mainformcorvane.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

void SetzeAnwendungsnamen()
{
    // Organisation and application name decide where QSettings and the standard settings paths
    // point, so they are set before anything reads settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern GmbH&Co.KG"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
}

// Ends the bridges a crashed Corvane left behind, then gives them time to go.
void Failsafe()
{
    // The helper runs detached, so Corvane does not wait for it. The fixed 2.25 s sleep is the
    // only time the bridges get before new ones may start.
    QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shutdownlinkagent")),
                            {});
    QThread::msleep(2250);
}

int Headless(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SetzeAnwendungsnamen();
    if (corvane::ParameterVorhanden(QStringLiteral("failsafe"), false, true))
        Failsafe();
    // A signal only ends the event loop. The orderly shutdown happens in Beende below, after exec
    // returns.
    corvane::FangeSignale(&app, [] { QCoreApplication::quit(); });
    corvane::THeadlessLauf lauf;
    // A zero-length timer defers Starte until the event loop runs, so its start steps can already
    // use queued events and timers.
    QTimer::singleShot(0, &lauf, [&lauf] { lauf.Starte(); });
    const int ergebnis = app.exec();
    // Runs on every path out of exec, whether that is a signal or a quit from the application
    // itself.
    lauf.Beende();
    return ergebnis;
}

#ifdef CORVANE_MIT_FENSTER
int MitFenster(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SetzeAnwendungsnamen();
    if (corvane::ParameterVorhanden(QStringLiteral("failsafe"), false, true))
        Failsafe();
    auto fenster = std::make_unique<corvane::Tmainformcorvane>();
    // The QPointer goes null once the window is destroyed, so a late signal or session request
    // does not close a deleted window.
    QPointer<corvane::Tmainformcorvane> zeiger(fenster.get());
    // A signal, or the desktop session ending, runs the window's normal close;
    // the destroy steps follow when the window goes below.
    const auto schliessen = [zeiger] {
        if (zeiger)
            zeiger->close();
        QCoreApplication::quit();
    };
    corvane::FangeSignale(&app, schliessen);
    // When the desktop session ends, the window gets the same close as a signal, but the event
    // loop is not quit here.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [zeiger](QSessionManager &) {
        if (zeiger)
            zeiger->close();
    });
    fenster->show();
    const int ergebnis = app.exec();
    // Destroying the window explicitly while the QApplication still exists runs the window's
    // destroy steps before the application object goes away.
    fenster.reset();
    return ergebnis;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // Before any application object: the export needs no display.
    if (argc > 1 && QByteArray(argv[1]).toLower() == "history")
        return corvane::VerlaufBefehl(argc, argv);

    QStringList argumente;
    for (int i = 0; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    if (corvane::ParameterVorhanden(argumente, QStringLiteral("headless"), false, true))
        return Headless(argc, argv);
#ifdef CORVANE_MIT_FENSTER
#ifdef Q_OS_LINUX
    // On Linux with no X11 display, Wayland display or explicit Qt platform, creating a
    // QApplication would fail. The program exits with code 2 and a hint instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QTextStream(stderr) << "corvane: no display to show the window on; start with the switch \"headless\"\n";
        return 2;
    }
#endif
    return MitFenster(argc, argv);
#else
    QTextStream(stderr) << "corvane: built without windows; start with the switch \"headless\"\n";
    return 2;
#endif
}

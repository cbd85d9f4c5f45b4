#include "konsolenlauf.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> StopAngefordert{false};
void BeiSignal(int) { StopAngefordert = true; }

bool SchalterVorhanden(const QStringList &argumente, const QString &schalter)
{
    for (const QString &a : argumente)
        for (const QString &form : {schalter, QStringLiteral("-") + schalter, QStringLiteral("/") + schalter})
            if (a.compare(form, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern GmbH&Co.KG"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));

    if (!SchalterVorhanden(app.arguments(), QStringLiteral("headless"))) {
        QTextStream(stderr) << "corvane: the window comes later; start with the switch \"headless\"\n";
        return 2;
    }

    corvane::TKonsolenlauf lauf;
    if (!lauf.Starte()) {
        QTextStream(stderr) << "corvane: no simulated bus to run on (set CORVANE_SIMULATION)\n";
        return 1;
    }
    std::signal(SIGINT, BeiSignal);
    std::signal(SIGTERM, BeiSignal);
    QTimer waechter;
    QObject::connect(&waechter, &QTimer::timeout, &app, [] {
        if (StopAngefordert)
            QCoreApplication::quit();
    });
    waechter.start(100);
    return app.exec();
}

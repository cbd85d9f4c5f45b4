// simtty <tty> <description> [<bus entry JSON>]
// Serves the charger simulator on a tty, as a charger would on its serial
// line. Lines it cannot take as a request get "*Daneben", so a test sees
// anything that should not have reached the charger.

#include "ladegeraetsimulator.h"
#include "util/zeilenpuffer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSerialPort>

#include <cstdio>

using namespace linkagent;
using corvane::TZeilenpuffer;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: simtty <tty> <description> [<json>]\n");
        return 2;
    }
    const QJsonObject extra = QJsonDocument::fromJson(args.value(3).toUtf8()).object();
    QElapsedTimer uhr;
    uhr.start();
    TLadegeraetSimulator simulator(LeseSimulatorEinstellungen(QStringLiteral("TTY"), args[2], extra), 0);
    QSerialPort port(args[1]);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "simtty: cannot open %s\n", qPrintable(args[1]));
        return 1;
    }
    TZeilenpuffer puffer;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        for (const QByteArray &zeile : puffer.Anhaengen(port.readAll())) {
            const auto antwort = simulator.Beantworte(QString::fromLatin1(zeile), uhr.elapsed());
            if (antwort)
                port.write(antwort->Zeile);
            else if (!zeile.startsWith('?'))
                port.write("*Daneben\r\n");
        }
    });
    return app.exec();
}

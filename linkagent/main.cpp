// Linkagent Corvane <serial> <handle> <port>
//
// The bridge between one charger and Corvane's worker for it. <handle> is the
// pid of the Corvane that started it; the bridge ends with it.

#include "bruecke.h"
#include "discovery/simulationsbus.h"
#include "protokollierung.h"
#include "seriellegegenstelle.h"
#include "simulatorgegenstelle.h"
#include "ttysuche.h"

#include <QCoreApplication>

#include <cstdio>

using namespace linkagent;

namespace {

constexpr int BesitzerPruefungMs = 1000;

QString OhneAnfuehrungszeichen(QString text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// The charger side: the simulator for a serial on the simulated bus, a fixed
// tty when one is given, otherwise the FTDI adapter found through udev.
TGegenstelle *WaehleGegenstelle(const QString &seriennummer)
{
    const auto leitung = LeseLeitungseinstellungen(qEnvironmentVariable("LINKAGENT_SERIAL_SETTINGS"));
    if (!leitung)
        qCWarning(lcSeriell) << "LINKAGENT_SERIAL_SETTINGS malformed, using 19200,8,N,1";
    const TLeitungseinstellungen l = leitung.value_or(TLeitungseinstellungen{});
    const QString festerTty = qEnvironmentVariable("LINKAGENT_TTY");
    if (!festerTty.isEmpty())
        return new TSerielleGegenstelle(seriennummer, festerTty, l, FindeTty);
    const QString bus = corvane::SimulationsbusDatei();
    if (const auto adapter = corvane::FindeSimuliertenAdapter(bus, seriennummer)) {
        const QString tty = adapter->Daten.value(QLatin1String("tty")).toString();
        if (!tty.isEmpty())
            return new TSerielleGegenstelle(seriennummer, tty, l, FindeTty);
        return new TSimulatorGegenstelle(
            bus, LeseSimulatorEinstellungen(adapter->Seriennummer, adapter->Beschreibung, adapter->Daten));
    }
    return new TSerielleGegenstelle(seriennummer, QString(), l, FindeTty);
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's own event dispatcher: the bridge needs no glib main loop, and every
    // request pays for the dispatcher's turn.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool portOk = false, besitzerOk = false;
    const uint port = args.value(4).toUInt(&portOk);
    const qint64 besitzer = args.value(3).toLongLong(&besitzerOk);
    if (args.size() != 5 || args[1] != QLatin1String("Corvane") || !portOk || port == 0 || port > 65535
        || !besitzerOk) {
        std::fprintf(stderr, "usage: Linkagent Corvane <serial> <owner pid> <port>\n");
        return 2;
    }
    const QString seriennummer = OhneAnfuehrungszeichen(args[2]);
    bool pruefungOk = false;
    int pruefungMs = qEnvironmentVariableIntValue("LINKAGENT_OWNER_CHECK_MS", &pruefungOk);
    if (!pruefungOk || pruefungMs < 0)
        pruefungMs = BesitzerPruefungMs;

    TBruecke bruecke(quint16(port), besitzer, pruefungMs, WaehleGegenstelle(seriennummer));
    QObject::connect(&bruecke, &TBruecke::Beenden, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    bruecke.Start();
    return app.exec();
}

/*
 * Runs chargers from the simulated bus without a window and prints their decoded state. Starte
 * reads the bus file and builds one TUSBDevice per adapter on a shared context, which holds the
 * clock and the TCP bridge factory. The records poll on their own every 750 ms. A one-second timer
 * drives DruckeZustand, which prints one line per record. The destructor flags the context as
 * ended before it drops the records.
 */
#include "konsolenlauf.h"

#include "charger/kontext.h"
#include "charger/ladezustand.h"
#include "charger/tcpbruecke.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "discovery/simulationsbus.h"

#include <QCoreApplication>
#include <QTextStream>

namespace corvane {

namespace {
// Turns the lamp set for the device's kind, software version and light state into text. With red
// and green lit it gives "red+green". With no lamp lit it gives "off", and "-" when AmpelLampen
// has no answer for that combination.
QString Lampentext(const TUSBDevice &geraet)
{
    const auto lampen = AmpelLampen(geraet.Art(), geraet.SoftwareversionInt(), geraet.AktuellerZustand().Ampelzustand);
    if (!lampen)
        return QStringLiteral("-");
    QStringList an;
    if (lampen->Rot) an << QStringLiteral("red");
    if (lampen->Gelb) an << QStringLiteral("yellow");
    if (lampen->Gruen) an << QStringLiteral("green");
    if (lampen->Orange) an << QStringLiteral("orange");
    if (lampen->Wartungsfrei) an << QStringLiteral("maintenance-free");
    return an.isEmpty() ? QStringLiteral("off") : an.join(QLatin1Char('+'));
}
} // namespace

// FKontext takes references to *FUhr and *FBruecken, so it depends on those two members being
// declared, and therefore built, before it.
TKonsolenlauf::TKonsolenlauf(QObject *parent)
    : QObject(parent)
    , FUhr(std::make_unique<TSystemUhr>())
    , FBruecken(std::make_unique<TTcpBrueckenFabrik>(QCoreApplication::applicationDirPath()))
    , FKontext(std::make_unique<TLadegeraetKontext>(*FUhr, *FBruecken))
{
    FKontext->PollIntervallMs = 750;
    connect(&FTakt, &QTimer::timeout, this, &TKonsolenlauf::DruckeZustand);
}

TKonsolenlauf::~TKonsolenlauf()
{
    // The flag is set before the records go, so that work still running on their threads can see
    // that the context is ending.
    FKontext->Beendet = true;
    FGeraete.clear(); // each record stops its worker and ends its bridge
}

bool TKonsolenlauf::Starte()
{
    // A bus that cannot be read starts nothing, and the print timer never runs.
    const auto adapter = LeseSimulationsbus(SimulationsbusDatei());
    if (!adapter)
        return false;
    for (const TSimulierterAdapter &a : *adapter) {
        auto geraet = std::make_unique<TUSBDevice>(a.Beschreibung, *FKontext);
        geraet->SetzeSerienNummer(a.Seriennummer);
        FGeraete.push_back(std::move(geraet));
    }
    // Printing starts only after every record exists, because DruckeZustand walks FGeraete without
    // a lock.
    FTakt.start(1000);
    return true;
}

void TKonsolenlauf::DruckeZustand()
{
    QTextStream aus(stdout);
    // Every line of one tick gets the same timestamp.
    const QString zeit = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    for (const auto &g : FGeraete) {
        const TZustandsinformationen z = g->AktuellerZustand();
        // The serial, model and state columns are padded to fixed widths. The version is cut to
        // six characters and padded to seven, so the measured values line up across records.
        aus << zeit << "  " << qSetFieldWidth(10) << Qt::left << g->SerienNummer() << qSetFieldWidth(0)
            << (g->DevicePresent() ? "present " : "absent  ") << qSetFieldWidth(18) << g->Bezeichnung()
            << qSetFieldWidth(0) << g->SoftwareversionAsString().left(6).leftJustified(7)
            << qSetFieldWidth(22) << g->GetZustandsBezeichnung() << qSetFieldWidth(0)
            << QString::asprintf("%7.3f V %7.2f A %5.1f C %9.2f h  ", z.IstSpannung, z.IstStrom, z.IstTemperatur,
                                 z.BetriebsStunden)
            << "light " << Lampentext(*g) << (z.Elektrolytmangel ? "  ELECTROLYTE LOW" : "") << '\n';
    }
    // Qt::endl adds a blank line after each tick's block and flushes stdout, so output that goes
    // to a pipe appears every second.
    aus << Qt::endl;
}

} // namespace corvane

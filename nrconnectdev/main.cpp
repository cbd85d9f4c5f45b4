/*
 * Parses the command line and opens the device driver, then runs one TConnectDev inside a Qt event
 * loop whose exit code is the run's result code.
 */
#include "befehlszeile.h"
#include "ergebnis.h"
#include "lauf.h"
#include "listenverarbeitung.h"
#include "netz.h"
#include "speicher.h"
#include "treiber.h"

#include <QCoreApplication>
#include <QMetaObject>

using namespace nrc;

int main(int argc, char **argv)
{
    TLaufKonfiguration konfig;
    if (!LiesBefehlszeile(Befehlszeile(argc, argv), konfig))
        return BefehlszeileUngueltig;
    if (konfig.Modus == TModus::Keiner)
        return KeinModus;

    QCoreApplication app(argc, argv);
    TGeraetetreiber treiber;
    if (!treiber.Oeffne())
        return TreiberNichtGeoeffnet;

    const TNetzEinstellungen netz = TNetzEinstellungen::AusUmgebung();
    TSystemuhr uhr;
    // Each list gets a fresh command path, aimed at the server address in the configuration it is
    // handed, while the driver and the clock are shared through the switching environment.
    const auto verarbeite = [&](std::span<const std::uint8_t> daten, const TLaufKonfiguration &aktuell) {
        TUdpBefehlsweg befehle(AlsQHostAddress(aktuell.Serveradresse), netz.Befehlsport);
        TSchaltumgebung schalten{treiber, befehle, uhr, LokaleAdresseFuer};
        TListenumgebung umgebung{SchreibeInGemeinsamenSpeicher, &schalten};
        return VerarbeiteListe(daten, aktuell, umgebung);
    };
    TConnectDev lauf(konfig, netz, verarbeite);
    QObject::connect(&lauf, &TConnectDev::Beendet, &app, [](int ergebnis) { QCoreApplication::exit(ergebnis); });
    // Queued, so Starte runs only after app.exec() has started the event loop, which TConnectDev
    // requires.
    QMetaObject::invokeMethod(&lauf, &TConnectDev::Starte, Qt::QueuedConnection);
    return app.exec();
}

/*
 * Drives one run as a chain of Qt slots. Starte either goes straight to the list request or first
 * sends a search and waits for the answer whose address text matches the configured one. A
 * TGeraetelistenKanal then fetches the list, and the blocking processing callback turns it into
 * the result code. One single-shot guard timer is restarted for each awaited answer. Its timeout
 * and the list's completion both end in Beende, which sets FBeendet so later signals are dropped,
 * schedules the children for deletion and emits Beendet.
 */
#include "lauf.h"

#include "ergebnis.h"

#include <QLoggingCategory>

#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcLauf, "nrconnectdev.lauf", QtWarningMsg)

namespace nrc {

TConnectDev::TConnectDev(const TLaufKonfiguration &konfig, const TNetzEinstellungen &netz, TListenverarbeitung verarbeitung,
                         std::chrono::milliseconds waechterzeit, QObject *parent)
    : QObject(parent)
    , FKonfig(konfig)
    , FNetz(netz)
    , FVerarbeitung(std::move(verarbeitung))
{
    FWaechter.setSingleShot(true);
    FWaechter.setInterval(waechterzeit);
    connect(&FWaechter, &QTimer::timeout, this, &TConnectDev::Zeitueberschreitung);
}

void TConnectDev::Starte()
{
    // Until Beende stores the real code, Ergebnis() reports TreiberNichtGeoeffnet.
    FErgebnis = TreiberNichtGeoeffnet;
    if (FKonfig.HardwareadresseBekannt)
        FordereListeAn();
    else
        StarteSuche();
}

void TConnectDev::StarteSuche()
{
    FSuche = new TSuche(this);
    connect(FSuche, &TSuche::Antwort, this, &TConnectDev::Suchantwort);
    if (!FSuche->Starte(FNetz.Suchziel, FNetz.Suchport))
        qCWarning(lcLauf) << "search not sent";
    FWaechter.start();
}

void TConnectDev::Suchantwort(const TSuchantwort &antwort)
{
    if (FBeendet || FKonfig.HardwareadresseBekannt)
        return;
    // Addresses are compared as dotted text. The matching answer's hardware address goes into
    // FKonfig, so the processing callback receives it with the configuration.
    if (AdresseAlsText(antwort.Adresse) != FKonfig.Adresstext)
        return;
    FKonfig.Hardwareadresse = antwort.Hardwareadresse;
    FKonfig.HardwareadresseBekannt = true;
    FWaechter.stop();
    FordereListeAn();
}

void TConnectDev::FordereListeAn()
{
    FKanal = new TGeraetelistenKanal(AlsQHostAddress(FKonfig.Serveradresse), FNetz.Befehlsport, this);
    connect(FKanal, &TGeraetelistenKanal::Vollstaendig, this, &TConnectDev::ListeVollstaendig);
    FKanal->FordereListeAn();
    FWaechter.start();
}

void TConnectDev::ListeVollstaendig()
{
    if (FBeendet)
        return;
    FWaechter.stop();
    const auto daten = FKanal->Daten();
    const std::vector<std::uint8_t> kopie(daten.begin(), daten.end());
    // Without a processing callback the run ends as KeineAntwort.
    Beende(FVerarbeitung ? FVerarbeitung(kopie, FKonfig) : KeineAntwort);
}

void TConnectDev::Zeitueberschreitung()
{
    if (!FBeendet)
        Beende(KeineAntwort);
}

void TConnectDev::Beende(int ergebnis)
{
    // FBeendet is set first, so a search answer or timeout that arrives during teardown is ignored
    // by the guards in Suchantwort, ListeVollstaendig and Zeitueberschreitung.
    FBeendet = true;
    FWaechter.stop();
    FErgebnis = ergebnis;
    // The channel may be the sender of the signal that got us here.
    if (FKanal)
        std::exchange(FKanal, nullptr)->deleteLater();
    if (FSuche)
        std::exchange(FSuche, nullptr)->deleteLater();
    emit Beendet(ergebnis);
}

} // namespace nrc

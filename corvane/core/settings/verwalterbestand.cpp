#include "settings/verwalterbestand.h"

#include "charger/usbdevice.h"
#include "settings/ladegeraetabbild.h"

namespace corvane {

TVerwalterBestand::TVerwalterBestand(TUSBDeviceVerwalter &verwalter, TLadegeraetKontext &kontext,
                                     TUSBDeviceVerwalter::TEreignis ereignis, std::function<void()> abgeschlossen)
    : FVerwalter(verwalter)
    , FKontext(kontext)
    , FEreignis(std::move(ereignis))
    , FAbgeschlossen(std::move(abgeschlossen))
{
}

QList<TLadegeraetDaten> TVerwalterBestand::Ladegeraete() const
{
    QList<TLadegeraetDaten> liste;
    liste.reserve(static_cast<qsizetype>(FVerwalter.USBListe().size()));
    for (const std::unique_ptr<TUSBDevice> &geraet : FVerwalter.USBListe())
        liste << DatenVon(*geraet);
    return liste;
}

void TVerwalterBestand::GespeichertesLadegeraetAnlegen(const TLadegeraetDaten &daten)
{
    auto geraet = std::make_unique<TUSBDevice>(daten.Bezeichnung, FKontext);
    // Events first: the record starts its worker when it gets its serial.
    geraet->OnDevicePresentChange = FEreignis;
    geraet->OnStaticDataChanged = FEreignis;
    geraet->OnStateChanged = FEreignis;
    geraet->SetzeSerienNummer(daten.SerienNummer);
    UebertrageAuf(daten, *geraet);
    // Present, so that the usual presence path creates its tiles; but no mail
    // goes out for it until the charger itself has answered.
    geraet->SetzeDevicePresent(true);
    geraet->SetzeZeitpunktLetzteAktiveVerbindung(0);
    FVerwalter.Uebernimm(std::move(geraet));
}

void TVerwalterBestand::LadenAbgeschlossen()
{
    if (FAbgeschlossen)
        FAbgeschlossen();
}

} // namespace corvane

/*
 * Copies one charger's design to every charger in the same user group, in a single pass over the
 * list. Each match gets both picture paths. The panel, picture and label entries go into either
 * its group or its overview layout, and the frame flag goes into both. Each layout is read, edited
 * and written back whole, and the changed chargers are collected for the caller.
 */
#include "display/designuebertragung.h"

#include "charger/usbdevice.h"

namespace corvane {

namespace {

// What a design carries besides the label entries; the tile's position does
// not travel.
constexpr TAnzeigeInformationen TAngezeigteWerte::*Flaechen[] = {&TAngezeigteWerte::Panel, &TAngezeigteWerte::Image};

// Assigns each listed member from von to nach; members not listed, such as the tile position, keep
// nach's value.
void KopiereEintraege(const TAngezeigteWerte &von, TAngezeigteWerte &nach)
{
    for (const auto eintrag : Flaechen)
        nach.*eintrag = von.*eintrag;
    for (const auto eintrag : Beschriftungen)
        nach.*eintrag = von.*eintrag;
}

} // namespace

QList<TUSBDevice *> Apply2All(const TAngezeigteWerte &AngezeigteWerte, const TUSBDevice &AUSBDevice, bool Trotzdem,
                              bool uebersichtAktiv, const std::vector<std::unique_ptr<TUSBDevice>> &liste)
{
    // A copy: the design may be the layout of one of the chargers changed here.
    const TAngezeigteWerte design = AngezeigteWerte;
    const QString gruppe = AUSBDevice.UserGruppe();
    const QString bild = AUSBDevice.UserBild();
    const QString gruppenbild = AUSBDevice.UserbildGruppe();
    // Trotzdem forces the group layouts even while the overview page is active.
    const bool inGruppe = Trotzdem || !uebersichtAktiv;
    QList<TUSBDevice *> geaendert;
    for (const auto &geraet : liste) {
        if (geraet->UserGruppe() != gruppe)
            continue;
        geraet->SetzeUserBild(bild);
        geraet->SetzeUserbildGruppe(gruppenbild);
        TAngezeigteWerte uebersicht = geraet->AngezeigteWerte();
        TAngezeigteWerte gruppenwerte = geraet->AngezeigteWerteInGruppe();
        // Only the chosen layout gets the entries; the other keeps its own.
        KopiereEintraege(design, inGruppe ? gruppenwerte : uebersicht);
        uebersicht.ShowAsRahmen = design.ShowAsRahmen;
        gruppenwerte.ShowAsRahmen = design.ShowAsRahmen;
        // The picture size goes to the group layout only.
        gruppenwerte.Bildgroesse = design.Bildgroesse;
        geraet->SetzeAngezeigteWerte(uebersicht);
        geraet->SetzeAngezeigteWerteInGruppe(gruppenwerte);
        geaendert.append(geraet.get());
    }
    return geaendert;
}

} // namespace corvane

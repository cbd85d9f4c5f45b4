#include "charger/ampelanzeige.h"

#include "charger/benachrichtigung.h"
#include "charger/ladezustand.h"
#include "charger/usbdevice.h"

namespace corvane {

namespace {
struct TFarbcode {
    int Wert;
    TAmpelfarbe Farbe;
};
constexpr TFarbcode HF302[] = {{2, TAmpelfarbe::Gruen}, {4, TAmpelfarbe::Gelb}, {6, TAmpelfarbe::Silber},
                               {7, TAmpelfarbe::Rot}, {12, TAmpelfarbe::Orange}};
constexpr TFarbcode HFSonst[] = {{3, TAmpelfarbe::Gruen}, {4, TAmpelfarbe::Orange}, {5, TAmpelfarbe::Gelb},
                                 {6, TAmpelfarbe::Rot}, {7, TAmpelfarbe::Silber}};

template <std::size_t N>
std::optional<TAmpelfarbe> Suche(const TFarbcode (&tabelle)[N], int wert)
{
    for (const TFarbcode &eintrag : tabelle)
        if (eintrag.Wert == wert)
            return eintrag.Farbe;
    return std::nullopt;
}
} // namespace

std::optional<TAmpelfarbe> AmpelFarbe(TUSBKind art, int softwareversion, int wert)
{
    if (wert == -1)
        return TAmpelfarbe::Silber;
    if (art == TVolmarHF)
        return softwareversion == 302 ? Suche(HF302, wert) : Suche(HFSonst, wert);
    // Bit set: the last matching rule wins, so green beats yellow beats red.
    std::optional<TAmpelfarbe> farbe;
    if (wert == 0 || (wert & 8))
        farbe = TAmpelfarbe::Silber;
    if (wert & 1)
        farbe = TAmpelfarbe::Rot;
    if (wert & 2)
        farbe = TAmpelfarbe::Gelb;
    if (wert & 4)
        farbe = TAmpelfarbe::Gruen;
    return farbe;
}

std::optional<TAmpelfarbe> TAmpelanzeige::SetzeAmpelzustand(int Value, TUSBDevice *geraet,
                                                            TLadegeraetBenachrichtigung *post)
{
    const int vorher = fAmpelzustand;
    fAmpelzustand = Value;
    if (!geraet)
        return AmpelFarbe(TUnknown, 0, Value);
    if (FUebersicht && AmpelimaktivenZustandgesetzt && Value != vorher && post)
        post->SendAmpelzustandsEmail(*geraet);
    if (geraet->DatenEinmalEmpfangen())
        AmpelimaktivenZustandgesetzt = true;
    if (Value == -1)
        return TAmpelfarbe::Silber;
    const TUSBKind art = geraet->Art();
    const int version = geraet->SoftwareversionInt();
    geraet->SetzeAmpelgreen(AmpelIstGruen(art, version, Value));
    return AmpelFarbe(art, version, Value);
}

} // namespace corvane

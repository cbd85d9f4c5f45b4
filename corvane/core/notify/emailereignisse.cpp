/*
 * Maps a charger's phase code or traffic-light code to the member of TMoeglicherEmailereignisse
 * whose settings choose the recipients. A phase code indexes one of two tables chosen by charger
 * type, with anything outside the table or without an entry turned into the unknown-state event. A
 * traffic-light code is run against a rule list chosen by type and, for the Volmar HF, by software
 * version; every matching rule adds a translated lamp line.
 */
#include "notify/emailereignisse.h"

#include "util/uebersetzung.h"

#include <iterator>

namespace corvane {

namespace {

using E = TMoeglicherEmailereignisse;

// Index = phase code; nullptr = unknown.
constexpr TEreignisFeld ZustaendeHFX[] = {
    &E::Event_WarteaufBatterie, &E::Event_Einschaltverzoegerung, &E::Event_Anfangsblinken,
    &E::Event_Sulfatationszeit, &E::Event_Hauptladung, &E::Event_Nachladung, &E::Event_PulsPause,
    &E::Event_PulsPhase, &E::Event_Ladeende, &E::Event_Konservierungsladung, &E::Event_Geraetestoerung,
    &E::Event_Ladeunterbrechung, &E::Event_Testbetrieb, &E::Event_Kalibriermodus, &E::Event_Nichtinitialisiert,
    &E::Event_LadeunterbrechungFunk, &E::Event_Ausgleichsladenpause, &E::Event_Ausgleichsladen,
    &E::Event_QuickchargePauseHauptladung, &E::Event_QuickchargePauseNachladen, nullptr,
    &E::Event_SucheAkkulink, &E::Event_SucheAkkulinkEnde,
};

constexpr TEreignisFeld ZustaendeAndere[] = {
    &E::Event_WarteaufBatterie, &E::Event_Einschaltverzoegerung, &E::Event_Anfangsblinken,
    &E::Event_Sulfatationszeit, &E::Event_Hauptladung, &E::Event_Nachladung, &E::Event_PulsPause,
    &E::Event_PulsPhase, &E::Event_Ladeende, &E::Event_Konservierungsladung, &E::Event_Ausgleichsladen,
    &E::Event_Ausgleichsladenpause, &E::Event_Geraetestoerung, &E::Event_Ladeunterbrechung,
    &E::Event_Testbetrieb, &E::Event_Kalibriermodus, &E::Event_Nichtinitialisiert,
};

// One reading rule: a bit of the code (Bit) or the whole code equal to Wert.
struct TAmpelRegel {
    int Wert;
    bool Bit;
    const char *Farbe;
    TEreignisFeld Ereignis;
};

// All types but the Volmar HF; in this order, so the last match decides.
constexpr TAmpelRegel AmpelBits[] = {
    {1, true, N_("rot"), &E::Ampel_Rot},     {2, true, N_("gelb"), &E::Ampel_Gelb},
    {4, true, N_("gruen"), &E::Ampel_Gruen}, {0, false, N_("rot"), &E::Ampel_Rot},
    {8, true, N_("wartungsfrei"), &E::Ampel_Wartungsfrei},
};

constexpr TAmpelRegel AmpelHF302[] = {
    {2, false, N_("gruen"), &E::Ampel_Gruen}, {4, false, N_("gelb"), &E::Ampel_Gelb},
    {6, false, N_("aus"), &E::Ampel_Aus},     {7, false, N_("rot"), &E::Ampel_Rot},
    {12, false, N_("orange"), &E::Ampel_Orange},
};

constexpr TAmpelRegel AmpelHFSonst[] = {
    {3, false, N_("gruen"), &E::Ampel_Gruen}, {4, false, N_("orange"), &E::Ampel_Orange},
    {5, false, N_("gelb"), &E::Ampel_Gelb},   {6, false, N_("rot"), &E::Ampel_Rot},
    {7, false, N_("aus"), &E::Ampel_Aus},
};

template <std::size_t N>
TAmpelMeldung Lesen(const TAmpelRegel (&regeln)[N], int code)
{
    TAmpelMeldung meldung;
    for (const TAmpelRegel &regel : regeln) {
        // Example with AmpelBits and code 5: bit 1 gives "rot", bit 4 gives "gruen", the equality
        // rule for 0 fails, so there are two lines and Ampel_Gruen decides. Code 0 matches only
        // the equality rule, giving red.
        if (regel.Bit ? (code & regel.Wert) != 0 : code == regel.Wert) {
            meldung.Zeilen << Uebersetze("Ampel") + QLatin1Char(' ') + Uebersetze(regel.Farbe);
            meldung.Ereignis = regel.Ereignis;
        }
    }
    return meldung;
}

template <std::size_t N>
TEreignisFeld Nachschlagen(const TEreignisFeld (&tabelle)[N], int code)
{
    // A negative code or one past the end gives nullptr, as does the empty slot at HFX index 20.
    return code >= 0 && static_cast<std::size_t>(code) < N ? tabelle[code] : nullptr;
}

} // namespace

TEreignisFeld ZustandsEreignis(TUSBKind art, int zustand)
{
    const TEreignisFeld feld =
        art == TVolmarHFX ? Nachschlagen(ZustaendeHFX, zustand) : Nachschlagen(ZustaendeAndere, zustand);
    // Example: code 20 on an HFX, or code 17 on another type (whose table ends at 16), selects
    // Event_UnbekannterZustand.
    return feld ? feld : &E::Event_UnbekannterZustand;
}

TAmpelMeldung AmpelMeldung(TUSBKind art, int softwareversion, int ampelzustand)
{
    // A negative code means there is no reading, so no lines and no event.
    if (ampelzustand < 0)
        return {};
    if (art != TVolmarHF)
        return Lesen(AmpelBits, ampelzustand);
    // The same code reads differently by version: 7 is red on an HF with version 302 and off on
    // any other HF version.
    return softwareversion == 302 ? Lesen(AmpelHF302, ampelzustand) : Lesen(AmpelHFSonst, ampelzustand);
}

} // namespace corvane

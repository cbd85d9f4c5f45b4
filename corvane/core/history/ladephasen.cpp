/*
 * Translates raw charger phase codes and event values into what the history needs: a cycle
 * meaning, a colour group and a display text. A phase code is an index into one of two tables,
 * chosen by charger type. Any code outside the chosen table falls back to a neutral entry. Each
 * text function returns either the catalogue translation or the German catalogue key itself, which
 * is the form exported files keep. Verlaufsumfang decides, per type and software version, which
 * reported values the history follows at all.
 */
#include "history/ladephasen.h"

#include "charger/ladezustand.h"
#include "history/verlaufsdaten.h"
#include "util/uebersetzung.h"

#include <QStringList>

namespace corvane {

namespace {

// Pairs a phase's cycle meaning with its colour group, so one lookup answers both Phasenklasse and
// Phasengruppe.
struct TPhase {
    TPhasenklasse Klasse;
    TPhasengruppe Gruppe;
};

using K = TPhasenklasse;
using G = TPhasengruppe;

// Index = phase code, in the numbering of ladezustand.cpp.
constexpr TPhase PhasenHFX[] = {
    {K::Warten, G::Warten},         {K::Laden, G::Vorbereitung},   {K::Laden, G::Vorbereitung},
    {K::Laden, G::Vorbereitung},    {K::Laden, G::Hauptladung},    {K::Laden, G::Nachladung},
    {K::Laden, G::Nachladung},      {K::Laden, G::Nachladung},     {K::Fertig, G::Ladeende},
    {K::Fertig, G::Erhaltung},      {K::Fertig, G::Erhaltung},     {K::Fertig, G::Erhaltung},
    {K::Unterbrochen, G::Stoerung}, {K::Unterbrochen, G::Stoerung}, {K::Unterbrochen, G::Sonstiges},
    {K::Unterbrochen, G::Sonstiges}, {K::Unterbrochen, G::Sonstiges}, {K::Unterbrochen, G::Sonstiges},
};

// Table for every type except the one Phase singles out. It has 23 entries against 18 and diverges
// from index 10 on: code 10 is Erhaltung there but Stoerung here, and codes 18 to 22 exist only
// here.
constexpr TPhase PhasenAndere[] = {
    {K::Warten, G::Warten},          {K::Laden, G::Vorbereitung},     {K::Laden, G::Vorbereitung},
    {K::Laden, G::Vorbereitung},     {K::Laden, G::Hauptladung},      {K::Laden, G::Nachladung},
    {K::Laden, G::Nachladung},       {K::Laden, G::Nachladung},       {K::Fertig, G::Ladeende},
    {K::Fertig, G::Erhaltung},       {K::Unterbrochen, G::Stoerung},  {K::Unterbrochen, G::Stoerung},
    {K::Unterbrochen, G::Sonstiges}, {K::Unterbrochen, G::Sonstiges}, {K::Unterbrochen, G::Sonstiges},
    {K::Unterbrochen, G::Stoerung},  {K::Fertig, G::Erhaltung},       {K::Fertig, G::Erhaltung},
    {K::Laden, G::Hauptladung},      {K::Laden, G::Nachladung},       {K::Neutral, G::Sonstiges},
    {K::Neutral, G::Sonstiges},      {K::Neutral, G::Sonstiges},
};

// Neutral and Sonstiges, so an unknown code neither starts nor ends a cycle and gets the catch-all
// colour.
constexpr TPhase Unbekannt{K::Neutral, G::Sonstiges};

// N is deduced from the array, so the bound always follows the table's length.
template <std::size_t N>
TPhase Nachschlagen(const TPhase (&tabelle)[N], int code)
{
    // Negative codes and codes at or past the end give Unbekannt; for example, code 18 is past the
    // 18-entry table but a valid Laden entry in the 23-entry one.
    return code >= 0 && static_cast<std::size_t>(code) < N ? tabelle[code] : Unbekannt;
}

// One type has its own table; every other type, including unknown ones, uses PhasenAndere.
TPhase Phase(TUSBKind art, int zustand)
{
    return art == TVolmarHFX ? Nachschlagen(PhasenHFX, zustand) : Nachschlagen(PhasenAndere, zustand);
}

// Indexed by the enum's int value, so the order must match TPhasengruppe's declaration, and the
// size is tied to AnzahlPhasengruppen.
constexpr const char *Gruppennamen[AnzahlPhasengruppen] = {
    N_("Warten"),  N_("Vorbereitung"), N_("Hauptladung"), N_("Nachladung"),
    N_("Ladeende"), N_("Erhaltung"),   N_("Stoerung"),    N_("Sonstiges"),
};

// The single switch between the catalogue translation and the raw German key, used by every text
// function below.
QString Text(const char *deutsch, bool uebersetzt)
{
    return uebersetzt ? Uebersetze(deutsch) : QString::fromUtf8(deutsch);
}

} // namespace

// The four flags are, in order, Phase, Ampel, Elektrolyt and Messwerte.
TVerlaufsumfang Verlaufsumfang(TUSBKind art, int softwareversion)
{
    switch (art) {
    case TVolmarCompact:
    case TVolmarHFX:
        return {true, true, true, true};
    // Only the light is followed; measurements depend on the version, so 201 gets samples and 200
    // does not.
    case TVolmarHF:
        // Older HF chargers report only their light.
        return {false, true, false, softwareversion > 200};
    // All four flags are false, so the evaluator records presence and identity only.
    default:
        return {};
    }
}

TPhasenklasse Phasenklasse(TUSBKind art, int zustand) { return Phase(art, zustand).Klasse; }
TPhasengruppe Phasengruppe(TUSBKind art, int zustand) { return Phase(art, zustand).Gruppe; }
// Indexes without a bound check and relies on the enum's values 0 to 7.
const char *PhasengruppenName(TPhasengruppe gruppe) { return Gruppennamen[int(gruppe)]; }

// Translated names come from ZustandsBezeichnung. Untranslated ones use the state key, and a code
// without a key becomes, for example, "Unbekannter Zustand: 42".
QString Phasenname(TUSBKind art, int zustand, bool uebersetzt)
{
    if (uebersetzt)
        return ZustandsBezeichnung(art, zustand);
    if (const char *name = ZustandsSchluessel(art, zustand))
        return QString::fromUtf8(name);
    return QStringLiteral("Unbekannter Zustand: ") + QString::number(zustand);
}

// AmpelLampen says which lamps a code lights for this type and version. Without an answer, the
// text is "Code" and the number. Lit lamps are joined in a fixed order (red, yellow, green,
// orange, maintenance-free), so red with yellow gives "rot+gelb" and none lit gives "aus".
QString Ampeltext(TUSBKind art, int softwareversion, int code, bool uebersetzt)
{
    const auto lampen = AmpelLampen(art, softwareversion, code);
    if (!lampen)
        return Text(N_("Code"), uebersetzt) + QLatin1Char(' ') + QString::number(code);
    QStringList an;
    if (lampen->Rot)
        an << Text(N_("rot"), uebersetzt);
    if (lampen->Gelb)
        an << Text(N_("gelb"), uebersetzt);
    if (lampen->Gruen)
        an << Text(N_("gruen"), uebersetzt);
    if (lampen->Orange)
        an << Text(N_("orange"), uebersetzt);
    if (lampen->Wartungsfrei)
        an << Text(N_("wartungsfrei"), uebersetzt);
    return an.isEmpty() ? Text(N_("aus"), uebersetzt) : an.join(QLatin1Char('+'));
}

// The switch names every enumerator. The return after it catches an integer read back from storage
// that matches none of them, and gives its number.
QString EreignisartName(TEreignisArt art, bool uebersetzt)
{
    switch (art) {
    case TEreignisArt::Anwesenheit:
        return Text(N_("Anwesenheit"), uebersetzt);
    case TEreignisArt::Ladephase:
        return Text(N_("Ladephase"), uebersetzt);
    case TEreignisArt::Ampel:
        return Text(N_("Ampel"), uebersetzt);
    case TEreignisArt::Elektrolyt:
        return Text(N_("Elektrolyt"), uebersetzt);
    case TEreignisArt::Seriennummer:
        return Text(N_("Seriennummer"), uebersetzt);
    }
    return QString::number(int(art));
}

// Serial-change events carry their meaning in Text, not Wert; an unlisted kind falls back to the
// raw number.
QString EreignisWert(const TVerlaufsEreignis &e, TUSBKind art, int softwareversion, bool uebersetzt)
{
    switch (e.Art) {
    case TEreignisArt::Anwesenheit:
        return e.Wert ? Text(N_("anwesend"), uebersetzt) : Text(N_("verloren"), uebersetzt);
    case TEreignisArt::Ladephase:
        return Phasenname(art, e.Wert, uebersetzt);
    case TEreignisArt::Ampel:
        return Ampeltext(art, softwareversion, e.Wert, uebersetzt);
    case TEreignisArt::Elektrolyt:
        return e.Wert ? Text(N_("Mangel"), uebersetzt) : Text(N_("in Ordnung"), uebersetzt);
    case TEreignisArt::Seriennummer:
        return e.Text;
    }
    return QString::number(e.Wert);
}

// Laeuft breaks out so that the final return covers both a running cycle and any value outside the
// enum.
QString ZyklusErgebnisName(TZyklusErgebnis ergebnis, bool uebersetzt)
{
    switch (ergebnis) {
    case TZyklusErgebnis::Fertig:
        return Text(N_("fertig"), uebersetzt);
    case TZyklusErgebnis::Unterbrochen:
        return Text(N_("unterbrochen"), uebersetzt);
    case TZyklusErgebnis::Laeuft:
        break;
    }
    return Text(N_("laeuft"), uebersetzt);
}

} // namespace corvane

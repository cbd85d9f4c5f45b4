/*
 * Maps raw charger codes to phase names and traffic-light lamps and colours. Phase names come from
 * one of two index tables, chosen by whether the type is the HFX. An out-of-range or null entry
 * yields null, and ZustandsBezeichnung then shows the number instead. The Volmar HF reads lamps
 * and colours from two small code tables, chosen by software version 302. Every other type reads
 * the code as a bit field: 1 red, 2 yellow, 4 green, 8 maintenance-free.
 */
#include "charger/ladezustand.h"

#include "util/uebersetzung.h"

#include <iterator>

namespace corvane {

namespace {

// Index = phase code. The HFX line numbers its phases differently from 10 on.
constexpr const char *PhasenHFX[] = {
    N_("Warte auf Batterie"), N_("Einschaltverzoegerung"), N_("Anfangsblinken"), N_("Sulfatationszeit"),
    N_("Hauptladung"), N_("Nachladung"), N_("Puls-Pause"), N_("Puls-Phase"), N_("Ladeende"),
    N_("Konservierungsladung"), N_("Ausgleichsladen"), N_("Ausgleichsladenpause"), N_("Geraetestoerung"),
    N_("Ladeunterbrechung"), N_("Testbetrieb"), N_("Kalibriermodus"), N_("Nicht initialisiert"),
    N_("Messebetrieb"),
};

// Index 20 is null, so code 20 counts as unknown, just like a code past the end.
constexpr const char *PhasenAndere[] = {
    N_("Warte auf Batterie"), N_("Einschaltverzoegerung"), N_("Anfangsblinken"), N_("Sulfatationszeit"),
    N_("Hauptladung"), N_("Nachladung"), N_("Puls-Pause"), N_("Puls-Phase"), N_("Ladeende"),
    N_("Konservierungsladung"), N_("Geraetestoerung"), N_("Ladeunterbrechung"), N_("Testbetrieb"),
    N_("Kalibriermodus"), N_("Nicht initialisiert"), N_("Ladeunterbrechung Funk"), N_("Ausgleichsladenpause"),
    N_("Ausgleichsladen"), N_("Quickcharge Pause Hauptladung"), N_("Quickcharge Pause Nachladen"), nullptr,
    N_("Suche Akkulink"), N_("Suche Akkulink Ende"),
};

template <std::size_t N>
const char *Nachschlagen(const char *const (&tabelle)[N], int code)
{
    // Negative codes and codes at or beyond N give null. E.g. PhasenAndere has N = 23, so code 23
    // is unknown.
    return code >= 0 && static_cast<std::size_t>(code) < N ? tabelle[code] : nullptr;
}

// The single-code lights of the Volmar HF; codes not listed change nothing.
struct TEinzelcode {
    int Code;
    TAmpelLampen Lampen;
    TAmpelfarbe Farbe;
};

constexpr TAmpelLampen Aus{};
constexpr TAmpelLampen NurRot{.Rot = true};
constexpr TAmpelLampen NurGelb{.Gelb = true};
constexpr TAmpelLampen NurGruen{.Gruen = true};
constexpr TAmpelLampen NurOrange{.Orange = true};

constexpr TEinzelcode HFVersion302[] = {
    {2, NurGruen, TAmpelfarbe::Gruen}, {4, NurGelb, TAmpelfarbe::Gelb},       {6, Aus, TAmpelfarbe::Silber},
    {7, NurRot, TAmpelfarbe::Rot},     {12, NurOrange, TAmpelfarbe::Orange},
};
constexpr TEinzelcode HFSonst[] = {
    {3, NurGruen, TAmpelfarbe::Gruen}, {4, NurOrange, TAmpelfarbe::Orange}, {5, NurGelb, TAmpelfarbe::Gelb},
    {6, NurRot, TAmpelfarbe::Rot},     {7, Aus, TAmpelfarbe::Silber},
};

const TEinzelcode *HFCode(int softwareversion, int code)
{
    const auto suche = [code](const auto &tabelle) -> const TEinzelcode * {
        for (const TEinzelcode &eintrag : tabelle)
            if (eintrag.Code == code)
                return &eintrag;
        return nullptr;
    };
    // Only version 302 has its own table; any other version uses HFSonst.
    return softwareversion == 302 ? suche(HFVersion302) : suche(HFSonst);
}

} // namespace

const char *ZustandsSchluessel(TUSBKind art, int zustand)
{
    return art == TVolmarHFX ? Nachschlagen(PhasenHFX, zustand) : Nachschlagen(PhasenAndere, zustand);
}

QString ZustandsBezeichnung(TUSBKind art, int zustand)
{
    if (const char *name = ZustandsSchluessel(art, zustand))
        return Uebersetze(name);
    return Uebersetze("Unbekannter Zustand") + QStringLiteral(": ") + QString::number(zustand);
}

std::optional<TAmpelLampen> AmpelLampen(TUSBKind art, int softwareversion, int code)
{
    if (art == TVolmarHF) {
        const TEinzelcode *eintrag = HFCode(softwareversion, code);
        // A code absent from the chosen table gives nullopt, so the lamps shown stay as they were.
        return eintrag ? std::optional(eintrag->Lampen) : std::nullopt;
    }
    // Each of the low four bits lights one lamp, e.g. code 5 lights red and green. Orange is never
    // set on this path, and higher bits are ignored.
    TAmpelLampen lampen;
    lampen.Rot = code & 1;
    lampen.Gelb = code & 2;
    lampen.Gruen = code & 4;
    lampen.Wartungsfrei = code & 8;
    return lampen;
}

std::optional<TAmpelfarbe> AmpelFarbe(TUSBKind art, int softwareversion, int wert)
{
    // Checked first, so -1 is silver even on the Volmar HF, whose tables do not list it.
    if (wert == -1)
        return TAmpelfarbe::Silber;
    if (art == TVolmarHF) {
        const TEinzelcode *eintrag = HFCode(softwareversion, wert);
        return eintrag ? std::optional(eintrag->Farbe) : std::nullopt;
    }
    // Bit set: the last matching rule wins, so green beats yellow beats red.
    std::optional<TAmpelfarbe> farbe;
    // Zero or the maintenance-free bit gives silver unless a colour bit follows. E.g. 9 gives red,
    // 6 gives green, and 16 sets no handled bit and gives nullopt.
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

bool AmpelIstGruen(TUSBKind art, int softwareversion, int code)
{
    // Agrees with the green entries of the tables: code 2 for version 302, code 3 otherwise.
    if (art == TVolmarHF)
        return code == (softwareversion == 302 ? 2 : 3);
    // The green bit counts whatever other bits are set, e.g. 12 is green.
    return code & 4;
}

} // namespace corvane

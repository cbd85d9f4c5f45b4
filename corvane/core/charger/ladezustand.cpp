#include "charger/ladezustand.h"

#include "util/uebersetzung.h"

#include <iterator>

namespace corvane {

namespace {

// Index = phase code. The HFX line numbers its phases differently from 10 on.
constexpr const char *PhasenHFX[] = {
    "Warte auf Batterie", "Einschaltverzoegerung", "Anfangsblinken", "Sulfatationszeit",
    "Hauptladung", "Nachladung", "Puls-Pause", "Puls-Phase", "Ladeende", "Konservierungsladung",
    "Ausgleichsladen", "Ausgleichsladenpause", "Geraetestoerung", "Ladeunterbrechung",
    "Testbetrieb", "Kalibriermodus", "Nicht initialisiert", "Messebetrieb",
};

constexpr const char *PhasenAndere[] = {
    "Warte auf Batterie", "Einschaltverzoegerung", "Anfangsblinken", "Sulfatationszeit",
    "Hauptladung", "Nachladung", "Puls-Pause", "Puls-Phase", "Ladeende", "Konservierungsladung",
    "Geraetestoerung", "Ladeunterbrechung", "Testbetrieb", "Kalibriermodus", "Nicht initialisiert",
    "Ladeunterbrechung Funk", "Ausgleichsladenpause", "Ausgleichsladen",
    "Quickcharge Pause Hauptladung", "Quickcharge Pause Nachladen", nullptr, "Suche Akkulink",
    "Suche Akkulink Ende",
};

template <std::size_t N>
const char *Nachschlagen(const char *const (&tabelle)[N], int code)
{
    return code >= 0 && static_cast<std::size_t>(code) < N ? tabelle[code] : nullptr;
}

// The single-code lights of the Volmar HF; codes not listed change nothing.
struct TEinzelcode {
    int Code;
    TAmpelLampen Lampen;
};

constexpr TAmpelLampen Aus{};
constexpr TAmpelLampen NurRot{.Rot = true};
constexpr TAmpelLampen NurGelb{.Gelb = true};
constexpr TAmpelLampen NurGruen{.Gruen = true};
constexpr TAmpelLampen NurOrange{.Orange = true};

constexpr TEinzelcode HFVersion302[] = {{2, NurGruen}, {4, NurGelb}, {6, Aus}, {7, NurRot}, {12, NurOrange}};
constexpr TEinzelcode HFSonst[] = {{3, NurGruen}, {4, NurOrange}, {5, NurGelb}, {6, NurRot}, {7, Aus}};

template <std::size_t N>
std::optional<TAmpelLampen> Einzelcode(const TEinzelcode (&tabelle)[N], int code)
{
    for (const TEinzelcode &eintrag : tabelle)
        if (eintrag.Code == code)
            return eintrag.Lampen;
    return std::nullopt;
}

} // namespace

QString ZustandsBezeichnung(TUSBKind art, int zustand)
{
    const char *name = art == TVolmarHFX ? Nachschlagen(PhasenHFX, zustand) : Nachschlagen(PhasenAndere, zustand);
    if (name)
        return Uebersetze(name);
    return Uebersetze("Unbekannter Zustand") + QStringLiteral(": ") + QString::number(zustand);
}

std::optional<TAmpelLampen> AmpelLampen(TUSBKind art, int softwareversion, int code)
{
    if (art == TVolmarHF)
        return softwareversion == 302 ? Einzelcode(HFVersion302, code) : Einzelcode(HFSonst, code);
    TAmpelLampen lampen;
    lampen.Rot = code & 1;
    lampen.Gelb = code & 2;
    lampen.Gruen = code & 4;
    lampen.Wartungsfrei = code & 8;
    return lampen;
}

bool AmpelIstGruen(TUSBKind art, int softwareversion, int code)
{
    if (art == TVolmarHF)
        return code == (softwareversion == 302 ? 2 : 3);
    return code & 4;
}

} // namespace corvane

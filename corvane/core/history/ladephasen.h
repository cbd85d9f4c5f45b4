#pragma once

#include "charger/datentypen.h"

#include <QString>

namespace corvane {

// What a charger type reports that the history can follow.
struct TVerlaufsumfang {
    bool Phase = false;
    bool Ampel = false;
    bool Elektrolyt = false;
    bool Messwerte = false;
};
TVerlaufsumfang Verlaufsumfang(TUSBKind art, int softwareversion);

// What a charge phase means for a charge cycle.
enum class TPhasenklasse {
    Warten,       // no battery: ends a running cycle as interrupted
    Laden,        // starts a cycle, or continues one
    Fertig,       // ends a running cycle as ready
    Unterbrochen, // ends a running cycle as interrupted
    Neutral,      // neither starts nor ends one
};

// How the history window colours a phase.
enum class TPhasengruppe {
    Warten,
    Vorbereitung,
    Hauptladung,
    Nachladung,
    Ladeende,
    Erhaltung,
    Stoerung,
    Sonstiges,
};
inline constexpr int AnzahlPhasengruppen = 8;

TPhasenklasse Phasenklasse(TUSBKind art, int zustand);
TPhasengruppe Phasengruppe(TUSBKind art, int zustand);
// German name of a group, untranslated (catalogue key).
const char *PhasengruppenName(TPhasengruppe gruppe);

// Name of a charge phase; `uebersetzt` false gives the German text itself,
// the form files exported for other programs keep.
QString Phasenname(TUSBKind art, int zustand, bool uebersetzt);

// The lamps a traffic-light code lights, e.g. "rot+gelb", "aus", or
// "Code 9" for a code without meaning on this type.
QString Ampeltext(TUSBKind art, int softwareversion, int code, bool uebersetzt);

// Texts of the recorded events and cycles, for the window (translated) and
// for exported files (`uebersetzt` false: German).
enum class TEreignisArt : int;
struct TVerlaufsEreignis;
enum class TZyklusErgebnis : int;
QString EreignisartName(TEreignisArt art, bool uebersetzt);
// What the event's value means: "anwesend", a phase name, "rot+gelb" ...
QString EreignisWert(const TVerlaufsEreignis &e, TUSBKind art, int softwareversion, bool uebersetzt);
QString ZyklusErgebnisName(TZyklusErgebnis ergebnis, bool uebersetzt);

} // namespace corvane

#pragma once

#include "charger/datentypen.h"

#include <QString>

#include <optional>

// Meaning of the raw codes a charger reports: charge phase names and the
// traffic light, per charger type.
namespace corvane {

// German name of charge phase `zustand`, through the catalogue.
QString ZustandsBezeichnung(TUSBKind art, int zustand);
// The same name untranslated (the catalogue key); null for an unknown code.
const char *ZustandsSchluessel(TUSBKind art, int zustand);

// Which lamps a traffic-light code lights. All false means no lamp lit.
struct TAmpelLampen {
    bool Rot = false;
    bool Gelb = false;
    bool Gruen = false;
    bool Orange = false;
    bool Wartungsfrei = false;
    friend bool operator==(const TAmpelLampen &, const TAmpelLampen &) = default;
};

// nullopt for a code that, on this type, changes nothing shown.
std::optional<TAmpelLampen> AmpelLampen(TUSBKind art, int softwareversion, int code);

enum class TAmpelfarbe { Silber, Rot, Gelb, Gruen, Orange };

// The colour a tile shows for traffic-light value `wert`; nullopt leaves the
// colour as it is. -1 (no state) is silver.
std::optional<TAmpelfarbe> AmpelFarbe(TUSBKind art, int softwareversion, int wert);

// Whether the code counts as green for the battery-group page.
bool AmpelIstGruen(TUSBKind art, int softwareversion, int code);

} // namespace corvane

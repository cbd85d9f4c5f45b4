#pragma once

#include "util/zeit.h"

namespace corvane {

enum TUSBKind : int {
    TFunkModul = 0,
    TKelvor = 1,
    TVolmarHF = 2,
    TVolmarCompact = 3,
    TVolmarHFX = 4,
    TUnknown = 5,
};

enum TVolmarCompactart : int {
    CA_BC_US = 0,
    CA_BC_STD = 1,
    CA_BC_CH = 2,
    CA_BC_3KW = 3,
    CA_BC_2KW = 4,
    CA_BC_HFX_HALVERN = 5,
    CA_BC_HFX_IA = 6,
};

enum TAmpeltestFarbe : int {
    AT_Rot = 0,
    AT_Gelb = 1,
    AT_Gruen = 2,
    AT_Wartungsfrei = 3,
    AT_AllesAus = 4,
    AT_Orange = 5,
};

// Live measurements of one charger, written by its poll cycle.
struct TZustandsinformationen {
    int Ampelzustand = 0;         // raw traffic-light code, meaning per type
    double IstStrom = 0.0;        // A
    double IstSpannung = 0.0;     // V
    double IstTemperatur = 0.0;   // degrees Celsius
    double BetriebsStunden = 0.0; // h
    int Zustand = 0;              // charge phase code
    TDateTime Ladezeit = 0.0;     // duration of the charge as a time of day
    bool Elektrolytmangelread = false;
    bool Elektrolytmangel = false;

    friend bool operator==(const TZustandsinformationen &, const TZustandsinformationen &) = default;
};

} // namespace corvane

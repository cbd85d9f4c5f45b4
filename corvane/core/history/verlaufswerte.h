#pragma once

namespace corvane {

// The history's own settings, kept in the per-user store beside
// TBenutzerwerte (group "Verlauf"), not in the settings file. A missing or
// unreadable value gives its default. Each call opens the store afresh; call
// from the main thread.
class TVerlaufswerte {
public:
    static bool Aufzeichnen();            // "Aufzeichnen", default true
    static int Abtastintervall();         // "Abtastintervall" in seconds, default 60, at least 1
    static int Aufbewahrungstage();       // "Aufbewahrungstage", default 400, at least 1
};

} // namespace corvane

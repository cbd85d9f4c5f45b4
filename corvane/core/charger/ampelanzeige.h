#pragma once

#include "charger/ladezustand.h"

#include <optional>

namespace corvane {

class TUSBDevice;
class TLadegeraetBenachrichtigung;

// What showing a traffic-light value means apart from painting: the green
// flag of the charger (battery-group readiness) and the traffic-light mail on
// a changed value once the charger has delivered data. One per tile; the
// headless runner keeps one per charger. Main thread.
class TAmpelanzeige {
public:
    // Only the overview tile mails; the group tile shows the same charger again.
    explicit TAmpelanzeige(bool uebersicht)
        : FUebersicht(uebersicht)
    {
    }

    // Applies `Value` (-1 = nothing to show) for `geraet` (may be null) and
    // returns the colour to paint, nullopt to leave the colour unchanged.
    std::optional<TAmpelfarbe> SetzeAmpelzustand(int Value, TUSBDevice *geraet, TLadegeraetBenachrichtigung *post);

    int Ampelzustand() const { return fAmpelzustand; }

private:
    bool FUebersicht;
    int fAmpelzustand = 0;
    bool AmpelimaktivenZustandgesetzt = false;
};

} // namespace corvane

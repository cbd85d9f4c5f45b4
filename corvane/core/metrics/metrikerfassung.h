#pragma once

#include "metrics/metriktext.h"
#include "util/zeit.h"

#include <memory>
#include <vector>

namespace corvane {

class TUSBDevice;
struct TLadegeraetKontext;

// Copies of what the metrics page shows, taken from the live objects. The
// record hands out each field under its own lock; the caller keeps the record
// alive (the device manager's list lock, TUSBDeviceVerwalter::MitListe).
// Any thread; nothing here waits on a charger.
struct TMetrikStand {
    TProgrammMetrik Programm;
    std::vector<TLadegeraetMetrik> Ladegeraete;
};

TLadegeraetMetrik ErfasseLadegeraet(TUSBDevice &geraet, TDateTime jetzt);
// The program and every record of `liste`, at the kontext's time.
TMetrikStand ErfasseStand(const std::vector<std::unique_ptr<TUSBDevice>> &liste, const TLadegeraetKontext &kontext);

} // namespace corvane

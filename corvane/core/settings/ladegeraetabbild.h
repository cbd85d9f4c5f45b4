#pragma once

#include "settings/einstellungsdatei.h"

namespace corvane {

class TUSBDevice;

// Between a charger record and what the settings file keeps of it. Both run
// on the UI thread; the record's own lock makes each field read consistent.

// Everything the file stores, as the record holds it now.
TLadegeraetDaten DatenVon(const TUSBDevice &geraet);

// Applies the stored fields to a record created from `daten.Bezeichnung`:
// everything except the identity (description, type, serial) and the
// presence, which the device manager sets when it adopts the record.
void UebertrageAuf(const TLadegeraetDaten &daten, TUSBDevice &geraet);

} // namespace corvane

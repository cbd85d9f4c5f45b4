#pragma once

#include "charger/datentypen.h"
#include "settings/anwendungsoptionen.h"

#include <QStringList>

// Which mail event a charger's state selects. Constant tables, pure
// functions, callable from any thread.
namespace corvane {

using TEreignisFeld = TEMailEreignis TMoeglicherEmailereignisse::*;

// The event of charge phase `zustand`. Note that its pairing of codes to
// events is the opposite of the phase names: the HFX table follows the names
// of the other types, and the other types follow the HFX names.
TEreignisFeld ZustandsEreignis(TUSBKind art, int zustand);

// The lamp lines of a traffic-light mail and the event that decides its
// recipients. Every matching rule adds its line and selects its event, so
// the last match wins; no match (or a negative code, "no data") gives no
// lines and no event.
struct TAmpelMeldung {
    QStringList Zeilen; // "Ampel <Farbe>", translated
    TEreignisFeld Ereignis = nullptr;
};
TAmpelMeldung AmpelMeldung(TUSBKind art, int softwareversion, int ampelzustand);

} // namespace corvane

#pragma once

#include "charger/datentypen.h"

#include <QString>

#include <optional>

// The commands of the single-charger actions: lamp test, test mode and the
// programming of the adapter's serial. Constant tables, pure functions,
// callable from any thread. The actions themselves are TUSBDevice's
// MakeAmpeltest, MakeTest and SchreibeSeriennummer.
namespace corvane {

// The lamp-test command for a charger of type `art` with software version
// `softwareversion` (as FSoftwareversionInt), without its checksum; nullopt
// where the type has no command for the colour.
std::optional<QString> AmpeltestBefehl(TUSBKind art, int softwareversion, TAmpeltestFarbe farbe);

// Whether the menus offer the colour for the type. Red, yellow and green are
// offered for every type, even where there is no command; maintenance-free
// and all off only for a Compact, orange only for an HF.
bool AmpeltestAngeboten(TUSBKind art, TAmpeltestFarbe farbe);

// The test-mode command: electrolyte message on or off, for every type.
QString TestBefehl(bool elektroan);

// The control line that gives the adapter a new serial: ":PIPE:PROGSERIAL:",
// TAB, the serial, TAB and three flag digits (Kelvor, HF, any other type).
QString ProgSerialZeile(TUSBKind art, const QString &NeueSeriennummer);

// Time limits of the actions, in ms.
inline constexpr int AktionZeitlimit = 1000;
inline constexpr int ProgrammierZeitlimit = 4000;
// An HF charger lights the lamp for a while and is not polled meanwhile.
inline constexpr int AmpeltestPauseHF = 5000;

} // namespace corvane

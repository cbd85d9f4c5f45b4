#pragma once

#include "charger/datentypen.h"

#include <QString>
#include <QStringView>

#include <optional>

// The serial numbers a user may give a charger, and how an HFX charger is
// given one. Pure functions apart from SchreibeHFXSeriennummer.
namespace corvane {

class TUSBDeviceThread;

// An adapter's serial has at most 8 characters; an HFX charger keeps a serial
// of 12 of its own.
inline constexpr int AdapterSeriennummerLaenge = 8;
inline constexpr int HFXSeriennummerLaenge = 12;
int GroessteSeriennummerLaenge(TUSBKind art);

// Not empty, at most GroessteSeriennummerLaenge(art) characters, printable
// ASCII without blanks: the serial goes into TAB-separated bridge lines and
// live-server lines and is the record's key, so a blank, a TAB or a line end
// in it would cut those lines apart.
bool IstGueltigeSeriennummer(QStringView serial, TUSBKind art);

// The serial as an HFX charger stores it: padded on the left with "0" to 12.
QString HFXSeriennummer(const QString &serial);
// "?194" and the padded serial, without checksum.
QString HFXSeriennummerBefehl(const QString &serial);
// The serial the charger reports as stored: characters 5-16 of its accepted
// answer to "?194"; nullopt when they are no valid HFX serial.
std::optional<QString> HFXSeriennummerAusAntwort(QStringView antwort);

// Gives an HFX charger the serial `serial` ("?194", 1000 ms). The serial it
// now stores, or nullopt when no accepted answer came (silence, a bridge
// failure line, an answer without a serial). Blocks for up to a running
// exchange plus 1000 ms: run it as a job, never on the UI thread.
std::optional<QString> SchreibeHFXSeriennummer(TUSBDeviceThread &verbindung, const QString &serial);

} // namespace corvane

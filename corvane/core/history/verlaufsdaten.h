#pragma once

#include "charger/datentypen.h"

#include <QString>

#include <variant>

// The values of the charge history. Times are milliseconds since 1970 UTC,
// so that a change of daylight saving time neither repeats nor skips an hour.
namespace corvane {

// One state report of a charger as the recorder takes it; cheap to copy.
struct TVerlaufsSchnappschuss {
    QString Seriennummer;
    QString Bezeichnung; // USB product description
    QString Name;        // the user's name for the charger
    TUSBKind Art = TUnknown;
    int Softwareversion = 0;
    bool Verfuegbar = false; // present and has answered since it was created
    TZustandsinformationen Zustand;
    qint64 Zeit = 0;    // wall clock, ms UTC
    qint64 Monoton = 0; // ms of a steady clock: durations and intervals
};

enum class TEreignisArt : int {
    Anwesenheit = 1,  // Wert 1 answering, 0 lost
    Ladephase = 2,    // Wert = phase code
    Ampel = 3,        // Wert = raw traffic-light code
    Elektrolyt = 4,   // Wert 1 lacking, 0 in order
    Seriennummer = 5, // Text "old -> new"
};

enum class TZyklusErgebnis : int { Laeuft = 0, Fertig = 1, Unterbrochen = 2 };

struct TVerlaufsEreignis {
    qint64 Zeit = 0;
    TEreignisArt Art = TEreignisArt::Anwesenheit;
    int Wert = 0;
    QString Text;
    friend bool operator==(const TVerlaufsEreignis &, const TVerlaufsEreignis &) = default;
};

struct TVerlaufsMesswert {
    qint64 Zeit = 0;
    int Phase = 0;
    double Spannung = 0;   // V
    double Strom = 0;      // A
    double Temperatur = 0; // degrees Celsius
};

// A charge from the phase that starts it to its end.
struct TVerlaufsZyklus {
    qint64 Beginn = 0;
    qint64 Ende = 0;     // 0 while it runs
    qint64 Dauer = 0;    // ms on the steady clock, so a clock set back does not shorten it
    double Energie = 0;  // Wh, the integral of voltage x current
    TZyklusErgebnis Ergebnis = TZyklusErgebnis::Laeuft;
    qint64 Zuletzt = 0;  // last time the recorder saw it running
};

struct TLadegeraetEintrag {
    qint64 Id = 0; // stable across serial changes
    QString Seriennummer;
    QString Bezeichnung;
    QString Name;
    TUSBKind Art = TUnknown;
    int Softwareversion = 0;
};

// Rows the recorder writes; each names its charger by the serial it has now.
namespace zeile {
struct Ladegeraet {
    QString Seriennummer;
    QString Bezeichnung;
    QString Name;
    TUSBKind Art = TUnknown;
    int Softwareversion = 0;
};
struct Ereignis {
    QString Seriennummer;
    TVerlaufsEreignis Wert;
};
struct Messwert {
    QString Seriennummer;
    TVerlaufsMesswert Wert;
};
// Inserted on its first write, updated by later ones (key: charger and Beginn).
struct Zyklus {
    QString Seriennummer;
    TVerlaufsZyklus Wert;
};
struct Serienwechsel {
    QString Alt;
    QString Neu;
    qint64 Zeit = 0;
};
} // namespace zeile

using TVerlaufsZeile = std::variant<zeile::Ladegeraet, zeile::Ereignis, zeile::Messwert, zeile::Zyklus,
                                    zeile::Serienwechsel>;

} // namespace corvane

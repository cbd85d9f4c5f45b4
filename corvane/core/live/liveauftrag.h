#pragma once

#include "charger/datentypen.h"

#include <QString>

// The analysis software's request lines and what goes to the bridge for them.
// Pure functions of their arguments.
namespace corvane {

// One request line, CR and LF already removed.
struct TLiveZeile {
    bool MitSeriennummer = false; // the line held a TAB
    QString Seriennummer;         // text before the first TAB
    QString Anfrage;              // text after the first TAB, or the whole line
};
TLiveZeile ZerlegeLiveZeile(const QString &zeile);

// A request the live server refuses to pass on: control lines belong to us,
// not to a client (they would end the bridge or rewrite the adapter's serial).
bool IstSteuerzeile(const QString &anfrage);

// What goes through fuehrebefelaus for a request to a charger of type `art`.
struct TLiveBefehl {
    QString Befehl;  // the whole text handed to the worker
    int Zeitlimit;   // ms
};
TLiveBefehl LiveBefehl(TUSBKind art, const QString &anfrage);

} // namespace corvane

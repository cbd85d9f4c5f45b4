#pragma once

#include "charger/tcpbruecke.h"

#include <QStringList>

#include <optional>

namespace corvane {

class TLiveserver;
class TUSBDevice;
struct TAnwendungsOptionen;

// Logged out, the start mode "do not start" keeps the analysis software shut.
bool MeridexStartErlaubt(const TAnwendungsOptionen &optionen, bool angemeldet);

// The analysis software's arguments for one charger: "Corvanemode", the live
// server's address and port, description and serial, then the extras of the
// start mode. Nothing when it must not start (logged out, mode "do not
// start"). The extra parameters are split like a command line (quotes group
// blanks) and never pass through a shell.
std::optional<QStringList> MeridexArgumente(const TAnwendungsOptionen &optionen, bool angemeldet, quint16 port,
                                            const QString &Bezeichnung, const QString &Seriennummer);

// Starts the analysis software for a charger (the tile's double click).
// Main thread.
class TMeridexStart {
public:
    TMeridexStart(TLiveserver &server, TProgrammStarter starter = StarteLosgeloest);

    // Nothing happens unless the charger is present, the start mode allows it
    // and MeridexDateiPfad is a file. Otherwise the live server listens (from
    // now on), the program is started and the charger is selected, which holds
    // polling until a client disconnects. A start that fails, or a server that
    // cannot listen, selects nothing. True when the program was started.
    bool StelleVerbindungzumMeridexHer(TUSBDevice &geraet, const TAnwendungsOptionen &optionen, bool angemeldet);

private:
    TLiveserver &FServer;
    TProgrammStarter FStarter;
};

} // namespace corvane

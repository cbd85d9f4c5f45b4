#pragma once

#include "util/zeit.h"

#include <QString>

namespace corvane {

// The per-user values kept outside the settings file, in the section
// "Allgemein" of the user's "Halvern GmbH&Co.KG/Corvane" store (the registry
// on Windows, an INI file in the config folder elsewhere). The default
// password and the cipher's pass phrase live here too, so that neither is
// fixed in the program; both default to their former built-in values.
// Each call opens the store afresh; call from the UI thread.
class TBenutzerwerte {
public:
    static QString Sprache();               // default: StandardSprache()
    static void SetzeSprache(const QString &code);
    static TDateTime LetzteUpdatesuche();   // default 0
    static void SetzeLetzteUpdatesuche(TDateTime zeit);
    static bool USBDurchNerimerlaubt();     // default false; never written by the program
    static QString StandardPasswort();      // default "Quorbel"
    static QString Passphrase();            // default: the cipher's former built-in phrase
    // Base URL of the maker's update server ("UpdateServer"); never written by
    // the program, kept out of the settings file so that file stays as it was.
    static QString UpdateServer();          // default "http://update.halvern.example"

    // Where the store lives outside Windows.
    static QString Ablage();
};

} // namespace corvane

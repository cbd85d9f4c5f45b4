#pragma once

#include "util/zeit.h"

#include <QStringList>

namespace corvane {

class TUhr;

// The administrator's login state without a window: the access codes that
// keep it on, the time of the last activity, and when the automatic logout is
// due. Main thread.
class TAnmeldung {
public:
    // `argumente`: the command line (index 0 the program); the access codes are
    // the per-user values Zugangscode1/Zugangscode2, compared as switches are:
    // case-insensitive, bare or after "-" or "/".
    TAnmeldung(const TUhr &uhr, const QStringList &argumente);

    bool ZugangscodeVorhanden() const { return FZugangscode; }

    // Sets the state and returns what it became: an access code forces true.
    // Logging in stamps the activity time.
    bool Setze(bool angemeldet);
    bool Angemeldet() const { return fAngemeldet; }

    // A key press or mouse move of any window: counts only while logged in.
    void Aktivitaet();
    TDateTime Anmeldungszeitpunkt() const { return FAnmeldungszeitpunkt; }

    // Whether the idle time has passed: allowed, and the last activity plus
    // `minuten` lies before now.
    bool AbmeldungFaellig(bool erlaubt, int minuten) const;

private:
    const TUhr &FUhr;
    bool FZugangscode = false;
    bool fAngemeldet = false;
    TDateTime FAnmeldungszeitpunkt = 0;
};

} // namespace corvane

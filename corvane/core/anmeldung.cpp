/*
 * Keeps the administrator's login state. An access code given on the command line forces login on.
 * Setze and Aktivitaet stamp the time from the injected clock, and AbmeldungFaellig compares that
 * stamp with the clock.
 */
#include "anmeldung.h"

#include "charger/uhr.h"
#include "settings/benutzerwerte.h"
#include "util/utils.h"

namespace corvane {

TAnmeldung::TAnmeldung(const TUhr &uhr, const QStringList &argumente)
    : FUhr(uhr)
{
    // An empty per-user code is skipped, so a user without a code set cannot match it.
    for (const QString &code : {TBenutzerwerte::Zugangscode1(), TBenutzerwerte::Zugangscode2()})
        if (!code.isEmpty() && ParameterVorhanden(argumente, code, false, true))
            FZugangscode = true;
}

bool TAnmeldung::Setze(bool angemeldet)
{
    // Logging out with an access code present leaves the state logged in and refreshes the stamp.
    fAngemeldet = angemeldet || FZugangscode;
    if (fAngemeldet)
        FAnmeldungszeitpunkt = FUhr.Jetzt();
    return fAngemeldet;
}

void TAnmeldung::Aktivitaet()
{
    if (fAngemeldet)
        FAnmeldungszeitpunkt = FUhr.Jetzt();
}

bool TAnmeldung::AbmeldungFaellig(bool erlaubt, int minuten) const
{
    // TDateTime counts in days, so the minutes are divided by 1440. For example, 15 minutes gives
    // about 0.0104 days. The check does not look at the login state itself.
    return erlaubt && FAnmeldungszeitpunkt + minuten / (24.0 * 60.0) < FUhr.Jetzt();
}

} // namespace corvane

/*
 * Turns the mail sender's verdict on an address text into a message for the user; AdressMeldung
 * names the refused entry, and AbsenderMeldung adds the one-address rule for the sender field.
 */
#include "notify/adressmeldung.h"

#include "notify/emailnachricht.h"
#include "util/uebersetzung.h"

namespace corvane {

namespace {

// A line break in the entry would break the message box's text.
QString Sichtbar(QString eintrag)
{
    // Each control character below 0x20, and DEL, becomes '?'. For example, "a\nb" is shown as
    // "a?b".
    for (QChar &c : eintrag)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return eintrag;
}

} // namespace

QString AdressMeldung(const QString &Empfaenger)
{
    const QString abgelehnt = AbgelehnteAdresse(Empfaenger);
    // An empty result from AbgelehnteAdresse means the sender takes the whole text, so there is
    // nothing to report.
    if (abgelehnt.isEmpty())
        return QString();
    return Uebersetze("Der Mailversand nimmt \"%1\" nicht an. Eine Adresse enthaelt keine Leerzeichen und keine "
                      "spitzen Klammern, ausser in der Form Name <adresse>; mehrere Adressen werden durch Kommas "
                      "getrennt.")
        .arg(Sichtbar(abgelehnt));
}

QString AbsenderMeldung(const QString &Absender)
{
    const QString meldung = AdressMeldung(Absender);
    if (!meldung.isEmpty())
        return meldung;
    // Reached only when the text is accepted. A list such as "a@x, b@y" yields two addresses and
    // is refused here.
    const auto adressen = EmpfaengerAdressen(Absender);
    if (adressen && adressen->size() > 1)
        return Uebersetze("Bitte geben Sie nur eine Absenderadresse an.");
    return QString();
}

} // namespace corvane

#pragma once

#include <QString>

// What the mail dialogs tell the user about an address the mail sender would
// refuse. The check itself is the sender's (EmpfaengerAdressen). Main thread.
namespace corvane {

// For a recipient text (one address or several separated by commas): the
// message naming the first entry the sender refuses; empty when it takes the
// whole text (an empty text included).
QString AdressMeldung(const QString &Empfaenger);

// For the sender address: as above, and one address at most.
QString AbsenderMeldung(const QString &Absender);

} // namespace corvane

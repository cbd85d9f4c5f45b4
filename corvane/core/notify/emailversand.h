#pragma once

#include "notify/emailnachricht.h"

#include <QString>

// One SMTP session through libcurl. Blocking, bounded by the time limits;
// callable from any thread (each call owns its curl handle).
namespace corvane {

struct TEmailServer {
    QString Host;
    int Port = 0;     // only the low 16 bits are used
    QString Passwort; // clear text; empty = no authentication, no TLS
    QString Zertifikatsdatei; // CA bundle for STARTTLS; empty = the system's store
    int VerbindenMs = 5000;   // connect time-out
    int GesamtMs = 15000;     // time-out of the whole session
};

struct TVersandErgebnis {
    bool Erfolg = false;
    QString Grund; // why it failed; empty on success
};

// Sends `nachricht` to every address of its recipient text in one session.
// With a password the session must switch to TLS (STARTTLS, certificate and
// host name checked) before it logs in with the sender address as user name;
// a server that does not offer STARTTLS gets neither the password nor the
// mail. Never throws.
TVersandErgebnis SendeUeberSmtp(const TEmailServer &server, const TEmailNachricht &nachricht);

} // namespace corvane

#pragma once

#include "notify/emailnachricht.h"

#include <QList>
#include <QString>

#include <mutex>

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

// Lets another thread cut sessions off at once, wherever they wait (connect,
// an answer, the closing QUIT): Abbrechen() shuts the sockets of the running
// sessions down, and later sessions fail before they connect. Any thread;
// FLock guards both fields and keeps a socket from being closed while it is
// shut down.
class TSitzungsabbruch {
public:
    void Abbrechen();
    bool Abgebrochen() const;

    // For the session's socket callbacks only.
    int Oeffne(int familie, int typ, int protokoll);
    void Schliesse(int socket);

private:
    mutable std::mutex FLock;
    bool FAbgebrochen = false;
    QList<int> FSockets;
};

// Sends `nachricht` to every address of its recipient text in one session.
// With a password the session must switch to TLS (STARTTLS, certificate and
// host name checked) before it logs in with the sender address as user name;
// a server that does not offer STARTTLS gets neither the password nor the
// mail. `abbruch` (may be null) can end the session early, as a failure.
// Never throws.
TVersandErgebnis SendeUeberSmtp(const TEmailServer &server, const TEmailNachricht &nachricht,
                                TSitzungsabbruch *abbruch = nullptr);

} // namespace corvane

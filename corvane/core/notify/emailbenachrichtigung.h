#pragma once

#include "charger/datentypen.h"
#include "notify/emailereignisse.h"
#include "notify/emailversand.h"
#include "settings/anwendungsoptionen.h"
#include "util/zeit.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace corvane {

class TUhr;
class TUSBDevice;

// What a charger mail needs of its record, taken as one snapshot.
struct TLadegeraetMailStand {
    TUSBKind Art = TUnknown;
    int SoftwareversionInt = 0;
    QString SerienNummer;
    QString UserBezeichnung;
    QString UserGruppe;
    bool DevicePresent = false;
    TDateTime ZeitpunktLetzteAktiveVerbindung = 0;
    TZustandsinformationen AktuellerZustand;

    static TLadegeraetMailStand Von(const TUSBDevice &geraet);
};

// The outcome of one SMTP session, for whoever logs it.
struct TEmailBericht {
    QString Betreff;
    QString Empfaenger; // the recipient text of the session
    bool Erfolg = false;
    QString Grund; // why it failed
};

// The common head of a charger mail (clears `text` first).
void BildeEmailKopf(const TLadegeraetMailStand &geraet, QStringList &text);

// The program's mails: composes them from the event table and sends each to
// the default recipient, then to the event's two recipients, one SMTP
// session per recipient text. Errors never leave this class; each session's
// outcome goes to the observer.
//
// Threads: every function may be called from any thread (composers run on
// the UI thread and on charger worker threads). FOptionenLock guards the
// copy of the options; FSendeLock serialises the sessions. A composer takes
// a copy of the options and then sends without FOptionenLock held, so a
// slow server never holds up SetzeOptionen. A send blocks its caller for at
// most the time limits per session.
class TEmailBenachrichtigung {
public:
    explicit TEmailBenachrichtigung(const TUhr &uhr);

    // Copies the events and the mail server (password deciphered). Called by
    // the application after loading the settings and after the options dialogs.
    void SetzeOptionen(const TAnwendungsOptionen &optionen);
    // The application is shutting down: charger mails stop.
    void SetzeBeendet(bool beendet) { FBeendet = beendet; }
    // Called on the sending thread after each session, without a lock of
    // this class held; it must not block for long.
    void SetzeBeobachter(std::function<void(const TEmailBericht &)> beobachter);
    // Tests: shorter limits, a CA bundle of their own.
    void SetzeZeitlimits(int verbindenMs, int gesamtMs);
    void SetzeZertifikatsdatei(const QString &datei);

    // One session to `Empfaenger`; nothing when it is empty. Never throws.
    void SendEmail(const QString &Betreff, const QStringList &Inhalt, const QString &Empfaenger);

    // Program mails.
    void SendeStartEmail();
    void SendeEndeEmail();
    // `angemeldet`: the login state that was just set.
    void SendeAnmeldeEmail(bool angemeldet);

    // Charger mails; nothing for a charger that has not answered since the
    // start, or while shutting down. The record overloads take a snapshot.
    void SendeVerbindungsEmail(TUSBDevice &geraet);
    void SendeZustandsEmail(TUSBDevice &geraet);
    void SendeElektrolytEmail(TUSBDevice &geraet);
    // `Ampelzustand`: the traffic-light reading the tile has just shown.
    void SendAmpelzustandsEmail(TUSBDevice &geraet, int Ampelzustand);

    void SendeVerbindungsEmail(const TLadegeraetMailStand &geraet);
    void SendeZustandsEmail(const TLadegeraetMailStand &geraet);
    void SendeElektrolytEmail(const TLadegeraetMailStand &geraet);
    void SendAmpelzustandsEmail(const TLadegeraetMailStand &geraet, int Ampelzustand);

private:
    struct TKopie {
        TMoeglicherEmailereignisse Ereignisse;
        TEmailServer Server;
        QString AbsenderAdresse;
        QString AbsenderName;
        QString DefaultEmpfaenger;
        std::function<void(const TEmailBericht &)> Beobachter;
    };
    TKopie Kopie() const;
    void Sende(const TKopie &kopie, const QString &Betreff, const QStringList &Inhalt, const QString &Empfaenger);
    void SendeEreignis(TEreignisFeld ereignis, const QString &Betreff, const QStringList &Inhalt);
    void SendeProgrammEmail(TEreignisFeld ereignis, const char *meldung);
    void SendeLadegeraetEmail(const TLadegeraetMailStand &geraet, TEreignisFeld ereignis, const QString &Betreff,
                              const QStringList &statuszeilen);
    bool DarfSenden(const TLadegeraetMailStand &geraet) const;

    const TUhr &FUhr;
    std::atomic<bool> FBeendet{false};

    mutable std::mutex FOptionenLock; // guards FKopie
    TKopie FKopie;

    std::mutex FSendeLock; // one SMTP session at a time
};

} // namespace corvane

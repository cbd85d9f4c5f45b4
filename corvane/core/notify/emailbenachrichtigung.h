#pragma once

#include "charger/datentypen.h"
#include "notify/emailereignisse.h"
#include "notify/emailversand.h"
#include "settings/anwendungsoptionen.h"
#include "util/zeit.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

// The program's mails: composes them from the event table and hands them to
// one sending thread owned by this object, which sends each to the default
// recipient, then to the event's two recipients, one SMTP session per
// recipient text. Errors never leave this class; each session's outcome goes
// to the observer.
//
// Composing never waits for a mail server: a composer builds the whole mail
// at once (texts, time stamps, the charger's state, the recipients and the
// server settings as they are at that moment), queues its sessions and
// returns. Sessions go out one at a time in the order they were queued, so
// mails keep the order in which they were composed, and within a mail default
// recipient, recipient 1, recipient 2. At most GroessteWarteschlange sessions
// wait; a session beyond that is dropped with a warning (a dead server must
// not eat the memory).
//
// Destruction sends what is already queued (the end mail above all), for at
// most the closing bound (AbschlussfristMs, 20 s by default: enough for the
// three sessions of an end mail to a server that answers or refuses, while a
// hanging server cannot hold the program's end for the full session limits of
// every queued mail). At the bound the running session is cut off and what is
// left is dropped with one warning; the callback of a dropped test mail is
// told so.
//
// Threads: every function may be called from any thread (composers run on
// the UI thread and on charger worker threads), except the destructor, which
// must not run on the sending thread (an observer must not destroy it).
// FOptionenLock guards FKopie and FBeobachter; FWarteschlangeLock guards the
// queue and the closing state; FAbbruch locks itself. The observer and the
// test mail callback run on the sending thread without a lock of this class
// held.
class TEmailBenachrichtigung {
public:
    explicit TEmailBenachrichtigung(const TUhr &uhr);
    ~TEmailBenachrichtigung();

    TEmailBenachrichtigung(const TEmailBenachrichtigung &) = delete;
    TEmailBenachrichtigung &operator=(const TEmailBenachrichtigung &) = delete;

    static constexpr int AbschlussfristMs = 20000;
    static constexpr int GroessteWarteschlange = 1000;

    // Copies the events and the mail server. The password (`ID`) is in clear
    // text, as the options record holds it once the settings are read. Called
    // by the application after loading the settings and after the options
    // dialogs; mails composed afterwards use the new values.
    void SetzeOptionen(const TAnwendungsOptionen &optionen);
    // The application is shutting down: charger mails stop.
    void SetzeBeendet(bool beendet) { FBeendet = beendet; }
    // Called on the sending thread after each session; it must not block for
    // long, nor destroy this object, and what it uses must outlive this object.
    void SetzeBeobachter(std::function<void(const TEmailBericht &)> beobachter);
    // Tests: shorter limits, a CA bundle of their own, a shorter closing bound.
    // They apply to mails composed afterwards (the bound: to the destruction).
    void SetzeZeitlimits(int verbindenMs, int gesamtMs);
    void SetzeZertifikatsdatei(const QString &datei);
    void SetzeAbschlussfrist(int ms);

    // Queues one session to `Empfaenger`; nothing when it is empty. Never throws.
    void SendEmail(const QString &Betreff, const QStringList &Inhalt, const QString &Empfaenger);

    // The mail server dialog's test: one short mail to `empfaenger` with
    // exactly the values `werte` (host, port, sender, password in clear text
    // as the dialog holds it) and the current time limits, queued after the
    // mails composed before it. `fertig` gets the server's outcome on the
    // sending thread, or a failure when the mail was dropped at the end; it
    // must not block for long. Never throws.
    void SendeTestmail(const TEmailEinstellungen &werte, const QString &empfaenger,
                       std::function<void(const TVersandErgebnis &)> fertig);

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
    };
    // One queued SMTP session.
    struct TSitzung {
        TEmailServer Server;
        TEmailNachricht Nachricht;
        std::function<void(const TVersandErgebnis &)> Fertig; // test mail only
    };

    TKopie Kopie() const;
    static TSitzung Sitzung(const TKopie &kopie, const QString &Betreff, const QStringList &Inhalt,
                            const QString &Empfaenger, const QDateTime &datum);
    void Reihe(std::vector<TSitzung> sitzungen);
    void SendeEreignis(TEreignisFeld ereignis, const QString &Betreff, const QStringList &Inhalt);
    void SendeProgrammEmail(TEreignisFeld ereignis, const char *meldung);
    void SendeLadegeraetEmail(const TLadegeraetMailStand &geraet, TEreignisFeld ereignis, const QString &Betreff,
                              const QStringList &statuszeilen);
    bool DarfSenden(const TLadegeraetMailStand &geraet) const;
    void Versende();
    void Melde(const TSitzung &sitzung, const TVersandErgebnis &ergebnis);

    const TUhr &FUhr;
    std::atomic<bool> FBeendet{false};

    mutable std::mutex FOptionenLock; // guards FKopie, FBeobachter
    TKopie FKopie;
    std::function<void(const TEmailBericht &)> FBeobachter;

    std::mutex FWarteschlangeLock; // guards the five fields below
    std::condition_variable FWarteschlangeSignal; // new session, closing, sender done
    std::deque<TSitzung> FWarteschlange;
    bool FSchliessen = false;
    bool FSenderFertig = false;
    int FAbschlussfristMs = AbschlussfristMs;
    bool FUeberlaufGemeldet = false;

    TSitzungsabbruch FAbbruch; // the closing bound has passed

    std::thread FSender; // declared last: started when everything else exists
};

} // namespace corvane

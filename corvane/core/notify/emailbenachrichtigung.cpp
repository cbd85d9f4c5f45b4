/*
 * Composes the program's and the chargers' notification mails and sends them on one thread of
 * their own. Each composer takes a snapshot of the options with Kopie, builds one TSitzung per
 * non-empty recipient and passes them to Reihe, which appends them to the bounded queue and wakes
 * the sender. Versende takes the sessions off one at a time, sends each over SMTP without holding
 * the queue lock, and Melde passes each outcome to the observer and to a test mail's callback. The
 * destructor raises the closing flag, waits up to the closing bound for the sender to finish the
 * queue, cuts off the running session if the bound passes, then joins the thread.
 */
#include "notify/emailbenachrichtigung.h"

#include "charger/ladezustand.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "notify/notifylog.h"
#include "util/uebersetzung.h"
#include "util/utils.h"


#include <chrono>

namespace corvane {

namespace {

using E = TMoeglicherEmailereignisse;

// The charger mail subjects are not translated.
const QString BetreffStatus = QStringLiteral("Der Status Ihres Ladegeraetes hat sich geaendert");
const QString BetreffHergestellt = QStringLiteral("Die Verbindung zum Ladegeraet wurde hergestellt");
const QString BetreffGetrennt = QStringLiteral("Die Verbindung zum Ladegeraet wurde getrennt");

// Replaces each "%s" in turn; a value that itself holds "%s" stays as it is.
QString FuelleMuster(const QString &muster, const QStringList &werte)
{
    // Example: muster "A %s B %s" with werte {"x", "y"}: the first "%s" is at 2, so ergebnis is "A
    // x" and pos 4; the next is at 7, so ergebnis is "A x B y" and pos 9; the tail from 9 is
    // empty. The search runs in the pattern, never in the result, so a value is not searched
    // again. Surplus values are ignored by the break, and a placeholder without a value stays in
    // the tail.
    QString ergebnis;
    qsizetype pos = 0;
    for (const QString &wert : werte) {
        const qsizetype stelle = muster.indexOf(QLatin1String("%s"), pos);
        if (stelle < 0)
            break;
        ergebnis += muster.mid(pos, stelle - pos) + wert;
        pos = stelle + 2;
    }
    return ergebnis + muster.mid(pos);
}

QString Statuszeile(const QString &text) { return Uebersetze("Status:") + QLatin1Char(' ') + text; }

} // namespace

// Copies every field the charger composers read, so the whole mail is built from one moment of the
// record.
TLadegeraetMailStand TLadegeraetMailStand::Von(const TUSBDevice &geraet)
{
    TLadegeraetMailStand stand;
    stand.Art = geraet.Art();
    stand.SoftwareversionInt = geraet.SoftwareversionInt();
    stand.SerienNummer = geraet.SerienNummer();
    stand.UserBezeichnung = geraet.UserBezeichnung();
    stand.UserGruppe = geraet.UserGruppe();
    stand.DevicePresent = geraet.DevicePresent();
    stand.ZeitpunktLetzteAktiveVerbindung = geraet.ZeitpunktLetzteAktiveVerbindung();
    stand.AktuellerZustand = geraet.AktuellerZustand();
    return stand;
}

void BildeEmailKopf(const TLadegeraetMailStand &geraet, QStringList &text)
{
    text.clear();
    // Two empty lines follow the greeting; the group is named only when it is set.
    text << Uebersetze("Sehr geehrter Empfaenger,") << QString() << QString();
    if (!geraet.UserGruppe.isEmpty())
        text << FuelleMuster(Uebersetze("Der Status Ihres Ladegeraetes \"%s\" mit der Seriennummer %s aus der "
                                        "Gruppe \"%s\" hat sich geaendert."),
                             {geraet.UserBezeichnung, geraet.SerienNummer, geraet.UserGruppe});
    else
        text << FuelleMuster(Uebersetze("Der Status Ihres Ladegeraetes \"%s\" mit der Seriennummer %s hat sich "
                                        "geaendert."),
                             {geraet.UserBezeichnung, geraet.SerienNummer});
}

TEmailBenachrichtigung::TEmailBenachrichtigung(const TUhr &uhr)
    : FUhr(uhr)
    , FSender([this] { Versende(); })
{
}

TEmailBenachrichtigung::~TEmailBenachrichtigung()
{
    {
        std::unique_lock lock(FWarteschlangeLock);
        // Setting FSchliessen lets the sender leave its wait once the queue is empty; the
        // predicate wait gives it up to FAbschlussfristMs to send what is queued, and on timeout
        // FAbbruch cuts off the running session, so Versende drops the rest.
        FSchliessen = true;
        FWarteschlangeSignal.notify_all();
        const auto frist = std::chrono::steady_clock::now() + std::chrono::milliseconds(FAbschlussfristMs);
        if (!FWarteschlangeSignal.wait_until(lock, frist, [this] { return FSenderFertig; }))
            FAbbruch.Abbrechen();
    }
    // The join comes after the lock is released, as the sender needs that lock to take sessions
    // and to finish.
    FSender.join();
}

void TEmailBenachrichtigung::SetzeOptionen(const TAnwendungsOptionen &optionen)
{
    const TEmailEinstellungen &mail = optionen.Emaileinstellungen;
    std::lock_guard lock(FOptionenLock);
    FKopie.Ereignisse = optionen.EmailEreignisse;
    FKopie.Server.Host = mail.Host;
    FKopie.Server.Port = mail.Port;
    // The password is taken from the ID field of the mail settings.
    FKopie.Server.Passwort = mail.ID;
    FKopie.AbsenderAdresse = mail.AbsenderAdresse;
    FKopie.AbsenderName = mail.AbsenderName;
    FKopie.DefaultEmpfaenger = mail.DefaultEmpfaenger;
}

void TEmailBenachrichtigung::SetzeBeobachter(std::function<void(const TEmailBericht &)> beobachter)
{
    std::lock_guard lock(FOptionenLock);
    FBeobachter = std::move(beobachter);
}

void TEmailBenachrichtigung::SetzeZeitlimits(int verbindenMs, int gesamtMs)
{
    std::lock_guard lock(FOptionenLock);
    FKopie.Server.VerbindenMs = verbindenMs;
    FKopie.Server.GesamtMs = gesamtMs;
}

void TEmailBenachrichtigung::SetzeZertifikatsdatei(const QString &datei)
{
    std::lock_guard lock(FOptionenLock);
    FKopie.Server.Zertifikatsdatei = datei;
}

void TEmailBenachrichtigung::SetzeAbschlussfrist(int ms)
{
    std::lock_guard lock(FWarteschlangeLock);
    // A negative bound is clamped to 0, which makes the destructor cut off the sender unless it
    // has already finished.
    FAbschlussfristMs = std::max(0, ms);
}

TEmailBenachrichtigung::TKopie TEmailBenachrichtigung::Kopie() const
{
    std::lock_guard lock(FOptionenLock);
    // Returns a copy made under the lock, so one mail uses one consistent set of settings even
    // while SetzeOptionen runs on another thread.
    return FKopie;
}

TEmailBenachrichtigung::TSitzung TEmailBenachrichtigung::Sitzung(const TKopie &kopie, const QString &Betreff,
                                                                 const QStringList &Inhalt,
                                                                 const QString &Empfaenger, const QDateTime &datum)
{
    // Fertig stays empty; only SendeTestmail sets it.
    return {kopie.Server, {kopie.AbsenderAdresse, kopie.AbsenderName, Empfaenger, Betreff, Inhalt, datum}, {}};
}

void TEmailBenachrichtigung::Reihe(std::vector<TSitzung> sitzungen)
{
    if (sitzungen.empty())
        return;
    int verworfen = 0;
    {
        std::lock_guard lock(FWarteschlangeLock);
        for (TSitzung &sitzung : sitzungen) {
            // A session is dropped once the queue holds GroessteWarteschlange: with 999 waiting
            // and three arriving, the first is queued and two are dropped.
            if (FWarteschlange.size() >= size_t(GroessteWarteschlange)) {
                ++verworfen;
                continue;
            }
            FWarteschlange.push_back(std::move(sitzung));
        }
        // FUeberlaufGemeldet keeps a warning to the first overflow; Versende clears it when the
        // queue runs empty, so a later overflow warns again.
        if (verworfen > 0 && FUeberlaufGemeldet)
            verworfen = 0;
        else if (verworfen > 0)
            FUeberlaufGemeldet = true;
    }
    // Notifying and logging happen after the lock is released.
    FWarteschlangeSignal.notify_all();
    if (verworfen > 0)
        qCWarning(lcNotify) << "mail queue full: mails are dropped until the server takes them again";
}

void TEmailBenachrichtigung::SendEmail(const QString &Betreff, const QStringList &Inhalt, const QString &Empfaenger)
{
    if (Empfaenger.isEmpty())
        return;
    try {
        std::vector<TSitzung> sitzungen;
        sitzungen.push_back(Sitzung(Kopie(), Betreff, Inhalt, Empfaenger, QDateTime::currentDateTime()));
        Reihe(std::move(sitzungen));
    } catch (...) {
        qCWarning(lcNotify) << "mail not sent: unexpected error";
    }
}

void TEmailBenachrichtigung::SendeTestmail(const TEmailEinstellungen &werte, const QString &empfaenger,
                                           std::function<void(const TVersandErgebnis &)> fertig)
{
    try {
        // The dialog's values replace host, port, password and sender, while time limits and
        // certificate file come from the current copy; the default recipient is not used.
        TKopie kopie = Kopie();
        kopie.Server.Host = werte.Host;
        kopie.Server.Port = werte.Port;
        kopie.Server.Passwort = werte.ID;
        kopie.AbsenderAdresse = werte.AbsenderAdresse;
        kopie.AbsenderName = werte.AbsenderName;
        const QString betreff = Uebersetze("Corvane: Testnachricht");
        QStringList text{Uebersetze("Sehr geehrter Empfaenger."), QString(),
                         Uebersetze("Dies ist eine Testnachricht. Die E-Mail-Einstellungen von Corvane sind in "
                                    "Ordnung.")};
        EmailFusszeileAnhaengen(text);
        std::vector<TSitzung> sitzungen;
        sitzungen.push_back(Sitzung(kopie, betreff, text, empfaenger, QDateTime::currentDateTime()));
        // Only this session carries a callback, so the sender can tell its caller the outcome or
        // that it was dropped.
        sitzungen.back().Fertig = std::move(fertig);
        Reihe(std::move(sitzungen));
    } catch (...) {
        qCWarning(lcNotify) << "test mail not sent: unexpected error";
    }
}

void TEmailBenachrichtigung::Versende()
{
    // Collects the sessions that are still queued when sending ends.
    std::deque<TSitzung> rest;
    for (;;) {
        TSitzung sitzung;
        {
            std::unique_lock lock(FWarteschlangeLock);
            FWarteschlangeSignal.wait(lock, [this] { return !FWarteschlange.empty() || FSchliessen; });
            // After the wait an empty queue means closing has begun; once FAbbruch is set, the
            // queued sessions are dropped rather than sent. FSenderFertig is set under the lock,
            // so the destructor's wait sees it.
            if (FWarteschlange.empty() || FAbbruch.Abgebrochen()) {
                rest.swap(FWarteschlange);
                FSenderFertig = true;
                break;
            }
            sitzung = std::move(FWarteschlange.front());
            FWarteschlange.pop_front();
            if (FWarteschlange.empty())
                FUeberlaufGemeldet = false;
        }
        // Sending runs without a lock, so composers can queue meanwhile; FAbbruch lets the
        // destructor interrupt it.
        TVersandErgebnis ergebnis = SendeUeberSmtp(sitzung.Server, sitzung.Nachricht, &FAbbruch);
        // A failure after the cut-off gets this reason in place of the server's error.
        if (!ergebnis.Erfolg && FAbbruch.Abgebrochen())
            ergebnis.Grund = QStringLiteral("cut off: the program ended before the mail server finished");
        Melde(sitzung, ergebnis);
    }
    // Wakes the destructor, which waits for FSenderFertig.
    FWarteschlangeSignal.notify_all();
    if (rest.empty())
        return;
    qCWarning(lcNotify) << rest.size() << "mail sessions dropped: the program ends and the mail server took too long";
    // Every dropped test mail's callback is told it was not sent; other dropped sessions are only
    // counted in the warning.
    for (const TSitzung &sitzung : rest)
        if (sitzung.Fertig)
            sitzung.Fertig({false, QStringLiteral("not sent: the program ended first")});
}

void TEmailBenachrichtigung::Melde(const TSitzung &sitzung, const TVersandErgebnis &ergebnis)
{
    const TEmailNachricht &n = sitzung.Nachricht;
    if (ergebnis.Erfolg)
        qCDebug(lcNotify) << "mail sent to" << n.Empfaenger;
    else
        qCDebug(lcNotify) << "mail to" << n.Empfaenger << "failed:" << ergebnis.Grund;
    // The observer is copied under FOptionenLock and called without it, so the observer runs with
    // no lock of this class held and a concurrent SetzeBeobachter does not swap it during the
    // call.
    std::function<void(const TEmailBericht &)> beobachter;
    {
        std::lock_guard lock(FOptionenLock);
        beobachter = FBeobachter;
    }
    // An exception from the observer or the callback is logged here, so it cannot end the sending
    // thread.
    try {
        if (beobachter)
            beobachter({n.Betreff, n.Empfaenger, ergebnis.Erfolg, ergebnis.Grund});
        if (sitzung.Fertig)
            sitzung.Fertig(ergebnis);
    } catch (...) {
        qCWarning(lcNotify) << "a mail report failed";
    }
}

void TEmailBenachrichtigung::SendeEreignis(TEreignisFeld ereignis, const QString &Betreff, const QStringList &Inhalt)
{
    try {
        const TKopie kopie = Kopie();
        // The member pointer picks this event's settings out of the snapshot.
        const TEMailEreignis &e = kopie.Ereignisse.*ereignis;
        if (!e.Aktiv)
            return;
        const QDateTime jetzt = QDateTime::currentDateTime();
        std::vector<TSitzung> sitzungen;
        // Order is default recipient, recipient 1, recipient 2, all stamped with the same time;
        // empty ones are skipped, and an address given twice gets two sessions.
        for (const QString &empfaenger : {kopie.DefaultEmpfaenger, e.Empfaenger1, e.Empfaenger2})
            if (!empfaenger.isEmpty())
                sitzungen.push_back(Sitzung(kopie, Betreff, Inhalt, empfaenger, jetzt));
        Reihe(std::move(sitzungen));
    } catch (...) {
        qCWarning(lcNotify) << "mail not sent: unexpected error";
    }
}

void TEmailBenachrichtigung::SendeProgrammEmail(TEreignisFeld ereignis, const char *meldung)
{
    // The message line also serves as the subject.
    const QString zeile = Uebersetze(meldung);
    QStringList text{Uebersetze("Sehr geehrter Empfaenger."), QString(), zeile};
    EmailFusszeileAnhaengen(text);
    SendeEreignis(ereignis, zeile, text);
}

void TEmailBenachrichtigung::SendeStartEmail()
{
    SendeProgrammEmail(&E::Corvane_Start, N_("Corvane wurde gestartet."));
}

void TEmailBenachrichtigung::SendeEndeEmail() { SendeProgrammEmail(&E::Corvane_Ende, N_("Corvane wird beendet.")); }

void TEmailBenachrichtigung::SendeAnmeldeEmail(bool angemeldet)
{
    if (angemeldet)
        SendeProgrammEmail(&E::Corvane_Login, N_("Der Administrator hat sich angemeldet."));
    else
        SendeProgrammEmail(&E::Corvane_Logout, N_("Der Administrator hat sich abgemeldet."));
}

bool TEmailBenachrichtigung::DarfSenden(const TLadegeraetMailStand &geraet) const
{
    // A charger whose ZeitpunktLetzteAktiveVerbindung is still 0 has never been connected;
    // FBeendet is set through SetzeBeendet at shutdown.
    return geraet.ZeitpunktLetzteAktiveVerbindung != 0 && !FBeendet;
}

void TEmailBenachrichtigung::SendeLadegeraetEmail(const TLadegeraetMailStand &geraet, TEreignisFeld ereignis,
                                                  const QString &Betreff, const QStringList &statuszeilen)
{
    QStringList text;
    BildeEmailKopf(geraet, text);
    text << statuszeilen;
    EmailFusszeileAnhaengen(text);
    SendeEreignis(ereignis, Betreff, text);
}

void TEmailBenachrichtigung::SendeVerbindungsEmail(const TLadegeraetMailStand &geraet)
{
    if (!DarfSenden(geraet))
        return;
    // DevicePresent chooses both the subject and the event; the status line repeats the subject,
    // followed by the time from FUhr.
    const QString &betreff = geraet.DevicePresent ? BetreffHergestellt : BetreffGetrennt;
    SendeLadegeraetEmail(geraet, geraet.DevicePresent ? &E::VerbindungHergestellt : &E::VerbindungVerloren, betreff,
                         {Statuszeile(betreff), DatumUndZeitText(FUhr.Jetzt())});
}

void TEmailBenachrichtigung::SendeZustandsEmail(const TLadegeraetMailStand &geraet)
{
    if (!DarfSenden(geraet))
        return;
    // An unknown phase code still sends mail, under Event_UnbekannterZustand.
    const int zustand = geraet.AktuellerZustand.Zustand;
    SendeLadegeraetEmail(geraet, ZustandsEreignis(geraet.Art, zustand), BetreffStatus,
                         {Statuszeile(ZustandsBezeichnung(geraet.Art, zustand))});
}

void TEmailBenachrichtigung::SendeElektrolytEmail(const TLadegeraetMailStand &geraet)
{
    if (!DarfSenden(geraet))
        return;
    // Both states go to the same event, so the recipients also learn when the level is in order
    // again.
    const QString status = geraet.AktuellerZustand.Elektrolytmangel ? Uebersetze("Elektrolytstand nicht in Ordnung")
                                                                    : Uebersetze("Elektrolytstand in Ordnung");
    SendeLadegeraetEmail(geraet, &E::Event_Elektrolytfehler, BetreffStatus, {Statuszeile(status)});
}

void TEmailBenachrichtigung::SendAmpelzustandsEmail(const TLadegeraetMailStand &geraet, int Ampelzustand)
{
    if (!DarfSenden(geraet))
        return;
    const TAmpelMeldung meldung = AmpelMeldung(geraet.Art, geraet.SoftwareversionInt, Ampelzustand);
    // A code that matches no rule yields no event, so no mail is sent.
    if (!meldung.Ereignis)
        return;
    QStringList zeilen;
    for (const QString &lampe : meldung.Zeilen)
        zeilen << Statuszeile(lampe);
    SendeLadegeraetEmail(geraet, meldung.Ereignis, BetreffStatus, zeilen);
}

// Each record overload takes a snapshot and passes it to its snapshot counterpart.
void TEmailBenachrichtigung::SendeVerbindungsEmail(TUSBDevice &geraet)
{
    SendeVerbindungsEmail(TLadegeraetMailStand::Von(geraet));
}

void TEmailBenachrichtigung::SendeZustandsEmail(TUSBDevice &geraet)
{
    SendeZustandsEmail(TLadegeraetMailStand::Von(geraet));
}

void TEmailBenachrichtigung::SendeElektrolytEmail(TUSBDevice &geraet)
{
    SendeElektrolytEmail(TLadegeraetMailStand::Von(geraet));
}

void TEmailBenachrichtigung::SendAmpelzustandsEmail(TUSBDevice &geraet, int Ampelzustand)
{
    SendAmpelzustandsEmail(TLadegeraetMailStand::Von(geraet), Ampelzustand);
}

} // namespace corvane

#include "notify/emailbenachrichtigung.h"

#include "charger/ladezustand.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "notify/notifylog.h"
#include "util/uebersetzung.h"
#include "util/utils.h"
#include "util/verschluesselung.h"

#include <QLocale>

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

// Short date and long time of the locale; the time zone a long time format
// may carry is left out.
QString DatumUndZeit(const QDateTime &zeitpunkt)
{
    const QLocale locale;
    QString zeitformat = locale.timeFormat(QLocale::LongFormat);
    zeitformat.remove(QLatin1Char('t'));
    return locale.toString(zeitpunkt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + zeitpunkt.time().toString(zeitformat.trimmed());
}

} // namespace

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
{
}

void TEmailBenachrichtigung::SetzeOptionen(const TAnwendungsOptionen &optionen)
{
    const TEmailEinstellungen &mail = optionen.Emaileinstellungen;
    const QString passwort = mail.ID.isEmpty() ? QString() : Entschluesseln(mail.ID);
    std::lock_guard lock(FOptionenLock);
    FKopie.Ereignisse = optionen.EmailEreignisse;
    FKopie.Server.Host = mail.Host;
    FKopie.Server.Port = mail.Port;
    FKopie.Server.Passwort = passwort;
    FKopie.AbsenderAdresse = mail.AbsenderAdresse;
    FKopie.AbsenderName = mail.AbsenderName;
    FKopie.DefaultEmpfaenger = mail.DefaultEmpfaenger;
}

void TEmailBenachrichtigung::SetzeBeobachter(std::function<void(const TEmailBericht &)> beobachter)
{
    std::lock_guard lock(FOptionenLock);
    FKopie.Beobachter = std::move(beobachter);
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

TEmailBenachrichtigung::TKopie TEmailBenachrichtigung::Kopie() const
{
    std::lock_guard lock(FOptionenLock);
    return FKopie;
}

void TEmailBenachrichtigung::SendEmail(const QString &Betreff, const QStringList &Inhalt, const QString &Empfaenger)
{
    if (Empfaenger.isEmpty())
        return;
    try {
        Sende(Kopie(), Betreff, Inhalt, Empfaenger);
    } catch (...) {
        qCWarning(lcNotify) << "mail not sent: unexpected error";
    }
}

void TEmailBenachrichtigung::Sende(const TKopie &kopie, const QString &Betreff, const QStringList &Inhalt,
                                   const QString &Empfaenger)
{
    if (Empfaenger.isEmpty())
        return;
    const TEmailNachricht nachricht{kopie.AbsenderAdresse, kopie.AbsenderName, Empfaenger, Betreff, Inhalt};
    TVersandErgebnis ergebnis;
    {
        std::lock_guard lock(FSendeLock);
        ergebnis = SendeUeberSmtp(kopie.Server, nachricht);
    }
    if (ergebnis.Erfolg)
        qCDebug(lcNotify) << "mail sent to" << Empfaenger;
    else
        qCDebug(lcNotify) << "mail to" << Empfaenger << "failed:" << ergebnis.Grund;
    if (kopie.Beobachter)
        kopie.Beobachter({Betreff, Empfaenger, ergebnis.Erfolg, ergebnis.Grund});
}

void TEmailBenachrichtigung::SendeEreignis(TEreignisFeld ereignis, const QString &Betreff, const QStringList &Inhalt)
{
    try {
        const TKopie kopie = Kopie();
        const TEMailEreignis &e = kopie.Ereignisse.*ereignis;
        if (!e.Aktiv)
            return;
        Sende(kopie, Betreff, Inhalt, kopie.DefaultEmpfaenger);
        Sende(kopie, Betreff, Inhalt, e.Empfaenger1);
        Sende(kopie, Betreff, Inhalt, e.Empfaenger2);
    } catch (...) {
        qCWarning(lcNotify) << "mail not sent: unexpected error";
    }
}

void TEmailBenachrichtigung::SendeProgrammEmail(TEreignisFeld ereignis, const char *meldung)
{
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
    const QString &betreff = geraet.DevicePresent ? BetreffHergestellt : BetreffGetrennt;
    SendeLadegeraetEmail(geraet, geraet.DevicePresent ? &E::VerbindungHergestellt : &E::VerbindungVerloren, betreff,
                         {Statuszeile(betreff), DatumUndZeit(QDateTimeAusZeit(FUhr.Jetzt()))});
}

void TEmailBenachrichtigung::SendeZustandsEmail(const TLadegeraetMailStand &geraet)
{
    if (!DarfSenden(geraet))
        return;
    const int zustand = geraet.AktuellerZustand.Zustand;
    SendeLadegeraetEmail(geraet, ZustandsEreignis(geraet.Art, zustand), BetreffStatus,
                         {Statuszeile(ZustandsBezeichnung(geraet.Art, zustand))});
}

void TEmailBenachrichtigung::SendeElektrolytEmail(const TLadegeraetMailStand &geraet)
{
    if (!DarfSenden(geraet))
        return;
    const QString status = geraet.AktuellerZustand.Elektrolytmangel ? Uebersetze("Elektrolytstand nicht in Ordnung")
                                                                    : Uebersetze("Elektrolytstand in Ordnung");
    SendeLadegeraetEmail(geraet, &E::Event_Elektrolytfehler, BetreffStatus, {Statuszeile(status)});
}

void TEmailBenachrichtigung::SendAmpelzustandsEmail(const TLadegeraetMailStand &geraet, int Ampelzustand)
{
    if (!DarfSenden(geraet))
        return;
    const TAmpelMeldung meldung = AmpelMeldung(geraet.Art, geraet.SoftwareversionInt, Ampelzustand);
    if (!meldung.Ereignis)
        return;
    QStringList zeilen;
    for (const QString &lampe : meldung.Zeilen)
        zeilen << Statuszeile(lampe);
    SendeLadegeraetEmail(geraet, meldung.Ereignis, BetreffStatus, zeilen);
}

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

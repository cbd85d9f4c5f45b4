#include "settings/einstellungsdatei.h"

#include "charger/usbdevice.h"
#include "settings/anzeigewertespeicher.h"
#include "settings/benutzerwerte.h"
#include "util/uebersetzung.h"
#include "util/utils.h"
#include "util/verschluesselung.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <set>

Q_DECLARE_LOGGING_CATEGORY(lcEinstellungen)

namespace corvane {

namespace {

const QString Allgemein = QStringLiteral("Allgemein");
const QString Auflistung = QStringLiteral("Seriennummerauflistung");
const QString SeriennummerPraefix = QStringLiteral("Seriennummer");
const QString GruppenAnsicht = QStringLiteral("GruppenAnsicht");

constexpr quint32 Weiss = 0xFFFFFF;
constexpr quint32 ClWindow = 0xFF000005;
constexpr int VorgabeTimeout = 750;
// A count in the file never makes more empty address entries than this.
constexpr int HoechsteAdressenOhneEintrag = 1000;

QString Schluessel(const QString &praefix, qint64 i) { return praefix + QString::number(i); }

// Indices i < anzahl for which some section `abschnitt` holds praefix + i
// (decimal, as the writer makes it), ascending. Bounded by what is present,
// however large the stored count.
std::set<qint64> VorhandeneIndizes(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &praefix,
                                   qint64 anzahl)
{
    std::set<qint64> indizes;
    for (const TEinstellungsAbschnitt &a : xml.Abschnitte()) {
        if (a.Name() != abschnitt)
            continue;
        for (const TEinstellungsAbschnitt::TEintrag &e : a.Eintraege()) {
            if (!e.Schluessel.startsWith(praefix))
                continue;
            const QStringView zahl = QStringView(e.Schluessel).mid(praefix.size());
            bool ok = false;
            const qint64 i = zahl.toLongLong(&ok);
            if (ok && i >= 0 && i < anzahl && QString::number(i) == zahl)
                indizes.insert(i);
        }
    }
    return indizes;
}

// Stored relative to the program folder; absolute paths (pictures elsewhere)
// and empty values stay as they are.
QString MitProgrammordner(const QString &gespeichert, const QString &programmordner)
{
    if (gespeichert.isEmpty() || QDir::isAbsolutePath(gespeichert))
        return gespeichert;
    return programmordner + gespeichert;
}

template <typename Enum>
Enum AlsAufzaehlung(int wert, int hoechster, Enum vorgabe)
{
    return (wert >= 0 && wert <= hoechster) ? static_cast<Enum>(wert) : vorgabe;
}

bool KopiereDatei(const QString &quelle, const QString &ziel)
{
    QFile ein(quelle);
    if (!ein.open(QIODevice::ReadOnly)) {
        qCWarning(lcEinstellungen) << "cannot read" << quelle << ein.errorString();
        return false;
    }
    const QByteArray inhalt = ein.readAll();
    QSaveFile aus(ziel);
    if (!aus.open(QIODevice::WriteOnly) || aus.write(inhalt) != inhalt.size() || !aus.commit()) {
        qCWarning(lcEinstellungen) << "cannot write" << ziel << aus.errorString();
        return false;
    }
    return true;
}

} // namespace

TEinstellungsdatei::TEinstellungsdatei(QString Settingsdatei, TAnwendungsOptionen &optionen,
                                       std::atomic<int> *pollIntervallMs)
    : FSettingsdatei(std::move(Settingsdatei))
    , FOptionen(optionen)
    , FPollIntervallMs(pollIntervallMs)
{
}

QString TEinstellungsdatei::StandardSettingsdatei()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Halvern Gmbh & Co. KG/Corvane/Corvane.settings"));
}

void TEinstellungsdatei::SetzeGeheimnisse(QString passphrase, QString standardPasswort)
{
    FPassphrase = std::move(passphrase);
    FStandardPasswort = std::move(standardPasswort);
    FGeheimnisseGesetzt = true;
}

void TEinstellungsdatei::GeheimnisseBereitstellen()
{
    if (!FGeheimnisseGesetzt)
        SetzeGeheimnisse(TBenutzerwerte::Passphrase(), TBenutzerwerte::StandardPasswort());
}

QString TEinstellungsdatei::Abschnittsname(const QString &serie)
{
    return QStringLiteral("Ladegeraet_") + SeriennummerAlsElementname(XmlTauglich(serie));
}

quint32 TEinstellungsdatei::Seitenfarbe(int seite) const
{
    return static_cast<quint32>(
        LeseEinstellungInteger(FDokument, Allgemein, QStringLiteral("Farbe_") + QString::number(seite), Weiss));
}

void TEinstellungsdatei::LadeLadegeraeteEinstellungen()
{
    if (!QFileInfo::exists(FSettingsdatei)) {
        GeheimnisseBereitstellen();
        FOptionen.Passwort = FStandardPasswort;
        FErsterStart = true;
        return;
    }
    TEinstellungsDokument dokument = TEinstellungsDokument::AusDatei(FSettingsdatei);
    if (!dokument.Fehlerfrei()) {
        // The next save rebuilds the file from what could be read; keep the
        // original for whoever wants to recover the rest by hand.
        const QString kopie = FSettingsdatei + QStringLiteral(".unlesbar");
        qCWarning(lcEinstellungen) << "settings file damaged:" << dokument.Fehlertext() << "- kept as" << kopie;
        QFile::remove(kopie);
        QFile::copy(FSettingsdatei, kopie);
    }
    LadeAusDokument(std::move(dokument));
}

void TEinstellungsdatei::LadeAusDokument(TEinstellungsDokument dokument)
{
    GeheimnisseBereitstellen();
    FOptionen.Passwort = FStandardPasswort;
    FDokument = std::move(dokument);
    LeseAllgemein();

    if (FOberflaeche)
        FOberflaeche->SetzeUebersichtsfarbe(Seitenfarbe(0));
    FGeleseneSeitenfarben.clear();
    for (int p = 0;; ++p) {
        QString text;
        if (!SucheEinstellung(FDokument, Allgemein, QStringLiteral("Farbe_") + QString::number(p), text))
            break;
        FGeleseneSeitenfarben << Seitenfarbe(p);
    }

    const int anzahl = LeseEinstellungInteger(FDokument, Allgemein, QStringLiteral("AnzahlGeraete"), 0);
    if (anzahl <= 0 || !FBestand)
        return;
    const QString programmordner = ProgrammOrdner();
    // Entries the list does not hold (a count larger than the list, a lost
    // line) are skipped: a charger without a serial cannot be reached.
    for (const qint64 i : VorhandeneIndizes(FDokument, Auflistung, SeriennummerPraefix, anzahl)) {
        const QString serie = LeseEinstellungString(FDokument, Auflistung, Schluessel(SeriennummerPraefix, i), QString());
        if (serie.isEmpty())
            continue;
        FBestand->GespeichertesLadegeraetAnlegen(LeseLadegeraet(FDokument, serie, programmordner));
    }
    FBestand->LadenAbgeschlossen();
}

void TEinstellungsdatei::LeseAllgemein()
{
    const TEinstellungsDokument &x = FDokument;
    const auto text = [&](const char *s, const QString &v = QString()) {
        return LeseEinstellungString(x, Allgemein, QLatin1String(s), v);
    };
    const auto zahl = [&](const char *s, int v) { return LeseEinstellungInteger(x, Allgemein, QLatin1String(s), v); };
    const auto schalter = [&](const char *s, bool v) {
        return LeseEinstellungBoolean(x, Allgemein, QLatin1String(s), v);
    };
    // A missing secret gives its default; a damaged one the empty text.
    const auto geheim = [&](const char *s, const QString &v) {
        QString gespeichert;
        return SucheEinstellung(x, Allgemein, QLatin1String(s), gespeichert)
                   ? EntschluesselnMitPasswort(gespeichert, FPassphrase)
                   : v;
    };
    TAnwendungsOptionen &o = FOptionen;

    FErsterStart = schalter("ErsterStart", false);
    o.MeridexDateiPfad = text("MeridexPfad");
    o.MeridexParameter = geheim("MeridexParameter", QString());
    o.Passwort = geheim("Passwort", FStandardPasswort);
    for (int g = 1; g <= AnzahlBatteriegruppen; ++g) {
        o.GruppenBeschreibungen[g - 1] = LeseEinstellungString(
            x, Allgemein, Schluessel(QStringLiteral("GruppenBeschreibungen"), g),
            Uebersetze("Gruppe") + QLatin1Char(' ') + QString::number(g));
        o.GruppenFarben[g - 1] = static_cast<quint32>(LeseEinstellungInteger(
            x, Allgemein, Schluessel(QStringLiteral("GruppenFarben"), g), static_cast<int>(ClWindow)));
    }
    o.Emaileinstellungen.Host = text("EmailHost");
    o.Emaileinstellungen.Port = zahl("EmailPort", 47);
    o.Emaileinstellungen.ID = geheim("EmailID", QString());
    o.Emaileinstellungen.AbsenderAdresse = text("EmailAbsenderAdresse");
    o.Emaileinstellungen.AbsenderName = text("EmailAbsenderName");
    o.Emaileinstellungen.DefaultEmpfaenger = text("EmailDefaultEmpfaenger");
    o.Timeout = zahl("Timeout", VorgabeTimeout);
    if (FPollIntervallMs)
        FPollIntervallMs->store(o.Timeout > 0 ? o.Timeout : VorgabeTimeout); // 0 or less would poll without pause
    o.AutomatischeAbmeldungErlaubt = schalter("AutomatischeAbmeldungErlaubt", false);
    o.ZeitAutomatischeAbmeldung = zahl("ZeitAutomatischeAbmeldung", 10);
    o.UpdateCheckAllowed = schalter("UpdateCheckAllowed", false);
    o.MeridexNichtstarten = schalter("MeridexNichtstarten", true);
    o.MeridexReadonly = schalter("MeridexReadonly", false);
    o.MeridexOhneParameter = schalter("MeridexOhneParameter", false);
    o.MeridexMitParameter = schalter("MeridexMitParameter", false);
    o.USBDurchNerim = schalter("USBDurchNerim", true);

    o.USBDeviceListe.clear();
    const int adressen = zahl("AnzahlDevices", 0);
    if (adressen > 0) {
        const QString praefix = QStringLiteral("USBDeviceAddress");
        const std::set<qint64> vorhanden = VorhandeneIndizes(x, Allgemein, praefix, adressen);
        const qint64 grenze = std::min<qint64>(
            adressen, std::max<qint64>(vorhanden.empty() ? 0 : *vorhanden.rbegin() + 1, HoechsteAdressenOhneEintrag));
        for (qint64 i = 0; i < grenze; ++i)
            o.USBDeviceListe << LeseEinstellungString(x, Allgemein, Schluessel(praefix, i), QString());
    }

    for (const TEmailEreignisFeld &e : EmailEreignisFelder) {
        TEMailEreignis &ereignis = o.EmailEreignisse.*e.Feld;
        const QString name = QLatin1String(e.Name);
        ereignis.Aktiv = LeseEinstellungBoolean(x, Allgemein, name + QStringLiteral(".Aktiv"), false);
        ereignis.Empfaenger1 = LeseEinstellungString(x, Allgemein, name + QStringLiteral(".Empfaenger1"), QString());
        ereignis.Empfaenger2 = LeseEinstellungString(x, Allgemein, name + QStringLiteral(".Empfaenger2"), QString());
    }
}

TLadegeraetDaten TEinstellungsdatei::LeseLadegeraet(const TEinstellungsDokument &xml, const QString &serie,
                                                    const QString &programmordner)
{
    const QString abschnitt = Abschnittsname(serie);
    const auto text = [&](const QString &s) { return LeseEinstellungString(xml, abschnitt, s, QString()); };
    const auto zahl = [&](const QString &s, int v) { return LeseEinstellungInteger(xml, abschnitt, s, v); };
    const auto kommazahl = [&](const QString &s) { return LeseEinstellungFloat(xml, abschnitt, s, 0.0); };

    TLadegeraetDaten d;
    d.Bezeichnung = text(QStringLiteral("Bezeichnung"));
    d.Art = ArtAusBezeichnung(d.Bezeichnung);
    d.SerienNummer = serie;
    d.AngezeigteWerte = InitialeAnzeigewerte(d.Art);
    d.AngezeigteWerteInGruppe = d.AngezeigteWerte;
    // Out-of-range codes would index the type tables: take the default.
    d.Compactart = AlsAufzaehlung(zahl(QStringLiteral("Compactart"), 0), CA_BC_HFX_IA, CA_BC_US);
    d.AktuellerZustand.Ampelzustand = zahl(QStringLiteral("AktuellerZustandAmpelzustand"), 0);
    d.AktuellerZustand.IstStrom = kommazahl(QStringLiteral("AktuellerZustandIstStrom"));
    d.AktuellerZustand.IstSpannung = kommazahl(QStringLiteral("AktuellerZustandIstSpannung"));
    d.AktuellerZustand.IstTemperatur = kommazahl(QStringLiteral("AktuellerZustandIstTemperatur"));
    d.AktuellerZustand.BetriebsStunden = kommazahl(QStringLiteral("AktuellerZustandBetriebsStunden"));
    d.AktuellerZustand.Ladezeit = kommazahl(QStringLiteral("AktuellerZustandLadezeit"));
    const int gruppe = zahl(QStringLiteral("Batteriegruppe"), 0);
    d.Batteriegruppe = (gruppe >= 0 && gruppe <= AnzahlBatteriegruppen) ? gruppe : 0;
    d.NennDaten = text(QStringLiteral("NennDaten"));
    d.SoftwareversionAsString = text(QStringLiteral("SoftwareversionAsString"));
    d.UserBezeichnung = text(QStringLiteral("UserBezeichnung"));
    d.UserBezeichnung2 = text(QStringLiteral("UserBezeichnung2"));
    d.UserGruppe = text(QStringLiteral("UserGruppe"));
    d.UserKommentar = text(QStringLiteral("UserKommentar"));
    d.UserBild = MitProgrammordner(text(QStringLiteral("UserBild")), programmordner);
    // Stored relative to the program like "UserBild", so completed the same way:
    // left relative it would depend on the working folder.
    d.UserbildGruppe = MitProgrammordner(text(QStringLiteral("UserBildGruppe")), programmordner);
    if (d.UserbildGruppe.isEmpty())
        d.UserbildGruppe = d.UserBild;
    LadeAngezeigteWerte(d.AngezeigteWerte, xml, abschnitt);
    LadeAngezeigteWerte(d.AngezeigteWerteInGruppe, xml, abschnitt + GruppenAnsicht);
    d.AktuellerZustand.Zustand = zahl(QStringLiteral("AktuellerZustandZustand"), 0);
    d.InUserListe = LeseEinstellungBoolean(xml, abschnitt, QStringLiteral("InUserListe"), true);
    d.DevicePresent = true; // a stored charger starts as present
    return d;
}

bool TEinstellungsdatei::SpeicherLadegeraeteeinstellungen()
{
    if (FRebootCorvane)
        return true;
    ErzeugeDokument();
    QDir().mkpath(QFileInfo(FSettingsdatei).absolutePath());
    return FDokument.Speichern(FSettingsdatei);
}

void TEinstellungsdatei::ErzeugeDokument()
{
    GeheimnisseBereitstellen();
    if (FOberflaeche)
        FOberflaeche->FensterpositionenUebernehmen();
    const QList<TLadegeraetDaten> geraete = FBestand ? FBestand->Ladegeraete() : QList<TLadegeraetDaten>();

    FDokument.Leeren();
    FDokument.Wurzelname = QStringLiteral("CorvaneSetting");
    SchreibeAllgemein(FDokument.NeuerAbschnitt(Allgemein), geraete);
    TEinstellungsAbschnitt &liste = FDokument.NeuerAbschnitt(Auflistung);
    for (qsizetype i = 0; i < geraete.size(); ++i)
        liste.Schreibe(Schluessel(SeriennummerPraefix, i), geraete[i].SerienNummer);
    const QString programmordner = ProgrammOrdner();
    for (const TLadegeraetDaten &d : geraete)
        SchreibeLadegeraet(FDokument, d, programmordner);
}

void TEinstellungsdatei::SchreibeAllgemein(TEinstellungsAbschnitt &a, const QList<TLadegeraetDaten> &geraete) const
{
    const TAnwendungsOptionen &o = FOptionen;
    const auto s = [](const char *name) { return QLatin1String(name); };
    a.Schreibe(s("SoftwareversionPC"), VersionAlsZahl());
    a.Schreibe(s("Mindestversion"), 0);
    a.SchreibeBoolean(s("ErsterStart"), false);
    a.Schreibe(s("AnzahlGeraete"), static_cast<int>(geraete.size()));
    a.Schreibe(s("Timeout"), o.Timeout);
    a.Schreibe(s("AnzahlAktiveGeraete"),
               static_cast<int>(std::count_if(geraete.cbegin(), geraete.cend(),
                                              [](const TLadegeraetDaten &d) { return d.DevicePresent; })));
    a.Schreibe(s("MeridexPfad"), o.MeridexDateiPfad);
    a.Schreibe(s("MeridexParameter"), VerschluesselnMitPasswort(o.MeridexParameter, FPassphrase));
    a.Schreibe(s("Passwort"), VerschluesselnMitPasswort(o.Passwort, FPassphrase));
    a.SchreibeBoolean(s("AutomatischeAbmeldungErlaubt"), o.AutomatischeAbmeldungErlaubt);
    a.Schreibe(s("ZeitAutomatischeAbmeldung"), o.ZeitAutomatischeAbmeldung);
    a.SchreibeBoolean(s("UpdateCheckAllowed"), o.UpdateCheckAllowed);
    a.SchreibeBoolean(s("MeridexNichtstarten"), o.MeridexNichtstarten);
    a.SchreibeBoolean(s("MeridexReadonly"), o.MeridexReadonly);
    a.SchreibeBoolean(s("MeridexOhneParameter"), o.MeridexOhneParameter);
    a.SchreibeBoolean(s("MeridexMitParameter"), o.MeridexMitParameter);
    a.SchreibeBoolean(s("USBDurchNerim"), o.USBDurchNerim);
    a.Schreibe(s("AnzahlDevices"), static_cast<int>(o.USBDeviceListe.size()));
    for (qsizetype i = 0; i < o.USBDeviceListe.size(); ++i)
        a.Schreibe(Schluessel(QStringLiteral("USBDeviceAddress"), i), o.USBDeviceListe[i]);
    const QList<quint32> farben = FOberflaeche ? FOberflaeche->Seitenfarben() : FGeleseneSeitenfarben;
    for (qsizetype p = 0; p < farben.size(); ++p)
        a.Schreibe(Schluessel(QStringLiteral("Farbe_"), p), static_cast<int>(farben[p]));
    for (int g = 1; g <= AnzahlBatteriegruppen; ++g) {
        a.Schreibe(Schluessel(QStringLiteral("GruppenBeschreibungen"), g), o.GruppenBeschreibungen[g - 1]);
        a.Schreibe(Schluessel(QStringLiteral("GruppenFarben"), g), static_cast<int>(o.GruppenFarben[g - 1]));
    }
    const TEmailEinstellungen &m = o.Emaileinstellungen;
    a.Schreibe(s("EmailHost"), m.Host);
    a.Schreibe(s("EmailPort"), m.Port);
    a.Schreibe(s("EmailID"), VerschluesselnMitPasswort(m.ID, FPassphrase));
    a.Schreibe(s("EmailAbsenderAdresse"), m.AbsenderAdresse);
    a.Schreibe(s("EmailAbsenderName"), m.AbsenderName);
    a.Schreibe(s("EmailDefaultEmpfaenger"), m.DefaultEmpfaenger);
    for (const TEmailEreignisFeld &e : EmailEreignisFelder) {
        const TEMailEreignis &ereignis = o.EmailEreignisse.*e.Feld;
        const QString name = QLatin1String(e.Name);
        a.SchreibeBoolean(name + QStringLiteral(".Aktiv"), ereignis.Aktiv);
        a.Schreibe(name + QStringLiteral(".Empfaenger1"), ereignis.Empfaenger1);
        a.Schreibe(name + QStringLiteral(".Empfaenger2"), ereignis.Empfaenger2);
    }
}

void TEinstellungsdatei::SchreibeLadegeraet(TEinstellungsDokument &xml, const TLadegeraetDaten &d,
                                            const QString &programmordner)
{
    const QString abschnitt = Abschnittsname(d.SerienNummer);
    TEinstellungsAbschnitt &a = xml.NeuerAbschnitt(abschnitt);
    const auto s = [](const char *name) { return QLatin1String(name); };
    a.Schreibe(s("Art"), static_cast<int>(d.Art));
    a.Schreibe(s("Compactart"), static_cast<int>(d.Compactart));
    a.Schreibe(s("AktuellerZustandAmpelzustand"), d.AktuellerZustand.Ampelzustand);
    a.SchreibeFloat(s("AktuellerZustandIstStrom"), d.AktuellerZustand.IstStrom);
    a.SchreibeFloat(s("AktuellerZustandIstSpannung"), d.AktuellerZustand.IstSpannung);
    a.SchreibeFloat(s("AktuellerZustandIstTemperatur"), d.AktuellerZustand.IstTemperatur);
    a.SchreibeFloat(s("AktuellerZustandBetriebsStunden"), d.AktuellerZustand.BetriebsStunden);
    a.Schreibe(s("AktuellerZustandZustand"), d.AktuellerZustand.Zustand);
    a.SchreibeFloat(s("AktuellerZustandLadezeit"), d.AktuellerZustand.Ladezeit);
    a.Schreibe(s("Bezeichnung"), d.Bezeichnung);
    a.Schreibe(s("NennDaten"), d.NennDaten);
    a.Schreibe(s("SerienNummer"), d.SerienNummer);
    a.Schreibe(s("SoftwareversionAsString"), d.SoftwareversionAsString);
    a.SchreibeBoolean(s("DevicePresent"), d.DevicePresent);
    a.SchreibeBoolean(s("InUserListe"), d.InUserListe);
    a.Schreibe(s("UserBezeichnung"), d.UserBezeichnung);
    a.Schreibe(s("UserBezeichnung2"), d.UserBezeichnung2);
    a.Schreibe(s("UserGruppe"), d.UserGruppe);
    a.Schreibe(s("UserKommentar"), d.UserKommentar);
    a.Schreibe(s("UserBild"), PfadRelativZumProgramm(d.UserBild, programmordner));
    a.Schreibe(s("UserBildGruppe"), PfadRelativZumProgramm(d.UserbildGruppe, programmordner));
    a.Schreibe(s("Batteriegruppe"), d.Batteriegruppe);
    SpeicherAngezeigteWerte(d.AngezeigteWerte, a);
    SpeicherAngezeigteWerte(d.AngezeigteWerteInGruppe, xml.NeuerAbschnitt(abschnitt + GruppenAnsicht));
}

bool TEinstellungsdatei::Konfigurationspeichernunter(const QString &ziel)
{
    return KopiereDatei(FSettingsdatei, ziel);
}

bool TEinstellungsdatei::GespeicherteKonfigurationUebernehmen(const QString &quelle)
{
    FRebootCorvane = true;
    QDir().mkpath(QFileInfo(FSettingsdatei).absolutePath());
    return KopiereDatei(quelle, FSettingsdatei);
}

bool TEinstellungsdatei::StarteNeustart()
{
#ifdef Q_OS_WIN
    const QString helfer = ProgrammOrdner() + QStringLiteral("VurariRO.exe");
#else
    const QString helfer = ProgrammOrdner() + QStringLiteral("VurariRO");
#endif
    const QStringList argumente = QStringList{QString::number(QCoreApplication::applicationPid()),
                                              QCoreApplication::applicationFilePath()}
                                  + QCoreApplication::arguments().mid(1);
    const bool gestartet = QProcess::startDetached(helfer, argumente);
    if (!gestartet)
        qCWarning(lcEinstellungen) << "cannot start" << helfer;
    return gestartet;
}

bool TEinstellungsdatei::GespeicherteKonfigurationladen(const QString &quelle, const std::function<void()> &meldeNeustart)
{
    // A failed copy still restarts: the program then reads the old file.
    const bool kopiert = GespeicherteKonfigurationUebernehmen(quelle);
    if (meldeNeustart)
        meldeNeustart();
    StarteNeustart();
    return kopiert;
}

} // namespace corvane

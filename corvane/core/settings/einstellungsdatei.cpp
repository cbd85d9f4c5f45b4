/*
 * Maps the user's settings file to and from memory: general options and page colours in one
 * section, a serial-number list, and two sections per charger. Reading runs
 * LadeLadegeraeteEinstellungen (or LadeAusDokument) into LeseAllgemein through the key table. Each
 * listed serial is then turned into charger data by LeseLadegeraet and handed to the Bestand.
 * Writing runs ErzeugeDokument, then SchreibeSchluessel per table, then
 * TEinstellungsDokument::Speichern. Both directions share FDokument, the key tables, and the pass
 * phrase and default password that GeheimnisseBereitstellen puts in place first; once a saved copy
 * is taken over, FRebootCorvane blocks every later save.
 */
#include "settings/einstellungsdatei.h"

#include "charger/usbdevice.h"
#include "settings/anzeigewertespeicher.h"
#include "settings/benutzerwerte.h"
#include "settings/schluesseltabelle.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <set>

// The category is defined in einstellungsdokument.cpp; both files log under it.
Q_DECLARE_LOGGING_CATEGORY(lcEinstellungen)

namespace corvane {

namespace {

// Section names and the key prefix of the serial list; Abschnittsname builds the per-charger
// section names.
const QString Allgemein = QStringLiteral("Allgemein");
const QString Auflistung = QStringLiteral("Seriennummerauflistung");
const QString SeriennummerPraefix = QStringLiteral("Seriennummer");
const QString GruppenAnsicht = QStringLiteral("GruppenAnsicht");

// Default page colour, used when a Farbe_ key is missing.
constexpr quint32 Weiss = 0xFFFFFF;
constexpr quint32 ClWindow = 0xFF000005;
// Default of the Timeout key, and the poll interval used instead of a stored value of 0 or less.
constexpr int VorgabeTimeout = 750;
// A count in the file never makes more empty address entries than this.
constexpr int HoechsteAdressenOhneEintrag = 1000;

// Key of element i of a numbered run, e.g. Schluessel("Farbe_", 2) gives "Farbe_2".
QString Schluessel(const QString &praefix, qint64 i) { return praefix + QString::number(i); }

// Indices i < anzahl for which some section `abschnitt` holds praefix + i
// (decimal, as the writer makes it), ascending. Bounded by what is present,
// however large the stored count.
std::set<qint64> VorhandeneIndizes(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &praefix,
                                   qint64 anzahl)
{
    // Every section with this name is searched, since a read document may hold the same section
    // more than once.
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
            // The round trip rejects spellings the writer never makes: "USBDeviceAddress07" parses
            // as 7 but "7" differs from "07", so it is ignored, as are negative numbers and
            // indices at or above the count.
            if (ok && i >= 0 && i < anzahl && QString::number(i) == zahl)
                indizes.insert(i);
        }
    }
    return indizes;
}

// Reads the whole source into memory, then writes through QSaveFile, so the target is replaced
// only on a successful commit and stays as it was on any failure.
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

// Section "Allgemein": the options and what the file says about itself and
// the chargers. Filled before writing, taken apart after reading.
struct TAllgemein {
    TAnwendungsOptionen Optionen;
    int Softwareversion = 0;
    int Mindestversion = 0; // always 0
    bool ErsterStart = false;
    // Written from the size of the Bestand's list; on reading it bounds the indices taken from the
    // serial-number list.
    int AnzahlGeraete = 0;
    int AnzahlAktiveGeraete = 0;
    // In page order; written from the front end's list when there is one, otherwise from the list
    // read at load.
    QList<quint32> Seitenfarben;
};

// "AnzahlDevices", then "USBDeviceAddress" + i. A missing entry within the
// count still makes an empty one, but a huge count with nothing behind it
// makes no more than HoechsteAdressenOhneEintrag.
void SchreibeAdressen(TEinstellungsAbschnitt &a, const TAllgemein &w, const TUmfeld &)
{
    // Entries are numbered from 0 and exactly liste.size() of them are written, so a list this
    // code wrote reads back with the same length.
    const QStringList &liste = w.Optionen.USBDeviceListe;
    a.Schreibe(QStringLiteral("AnzahlDevices"), static_cast<int>(liste.size()));
    for (qsizetype i = 0; i < liste.size(); ++i)
        a.Schreibe(Schluessel(QStringLiteral("USBDeviceAddress"), i), liste[i]);
}
void LiesAdressen(const TLesestelle &q, TAllgemein &w)
{
    QStringList &liste = w.Optionen.USBDeviceListe;
    liste.clear();
    // A missing count, or one of 0 or less, gives an empty list.
    const int anzahl = LeseEinstellungInteger(q.Dokument, q.Abschnitt, QStringLiteral("AnzahlDevices"), 0);
    if (anzahl <= 0)
        return;
    const QString praefix = QStringLiteral("USBDeviceAddress");
    const std::set<qint64> vorhanden = VorhandeneIndizes(q.Dokument, q.Abschnitt, praefix, anzahl);
    // The list reaches the last present index, or 1000 entries if that is more, but never past the
    // count: count 5000 with keys 0..2 gives 1000 entries, 997 of them empty; keys up to 1499 give
    // 1500; count 3 gives 3.
    const qint64 grenze = std::min<qint64>(
        anzahl, std::max<qint64>(vorhanden.empty() ? 0 : *vorhanden.rbegin() + 1, HoechsteAdressenOhneEintrag));
    for (qint64 i = 0; i < grenze; ++i)
        liste << LeseEinstellungString(q.Dokument, q.Abschnitt, Schluessel(praefix, i), QString());
}

// "Farbe_" + p for every page; read up to the first page without a key.
void SchreibeSeitenfarben(TEinstellungsAbschnitt &a, const TAllgemein &w, const TUmfeld &umfeld)
{
    for (qsizetype p = 0; p < w.Seitenfarben.size(); ++p)
        SchreibeWert(a, Schluessel(QStringLiteral("Farbe_"), p), TTextform::Farbe, static_cast<int>(w.Seitenfarben[p]),
                     umfeld);
}
void LiesSeitenfarben(const TLesestelle &q, TAllgemein &w)
{
    w.Seitenfarben.clear();
    // Stops at the first gap: with Farbe_0, Farbe_1 and Farbe_3 only two colours are read. The
    // default handed to LiesWert is white.
    for (int p = 0;; ++p) {
        const QString schluessel = Schluessel(QStringLiteral("Farbe_"), p);
        QString text;
        if (!SucheEinstellung(q.Dokument, q.Abschnitt, schluessel, text))
            break;
        w.Seitenfarben << static_cast<quint32>(
            std::get<int>(LiesWert(q, schluessel, TTextform::Farbe, static_cast<int>(Weiss))));
    }
}

// Name and colour of each battery group in pairs (1, 1, 2, 2, ...); the
// default name is translated when read, so it cannot stand in a table.
void SchreibeGruppen(TEinstellungsAbschnitt &a, const TAllgemein &w, const TUmfeld &umfeld)
{
    // Keys count from 1 to AnzahlBatteriegruppen while the option arrays are indexed from 0, hence
    // g - 1.
    for (int g = 1; g <= AnzahlBatteriegruppen; ++g) {
        SchreibeWert(a, Schluessel(QStringLiteral("GruppenBeschreibungen"), g), TTextform::Text,
                     w.Optionen.GruppenBeschreibungen[g - 1], umfeld);
        SchreibeWert(a, Schluessel(QStringLiteral("GruppenFarben"), g), TTextform::Farbe,
                     static_cast<int>(w.Optionen.GruppenFarben[g - 1]), umfeld);
    }
}
void LiesGruppen(const TLesestelle &q, TAllgemein &w)
{
    for (int g = 1; g <= AnzahlBatteriegruppen; ++g) {
        // Built per group at read time, e.g. the translated word plus " 3" for group 3, and passed
        // to LiesWert as the default.
        const QString name = Uebersetze("Gruppe") + QLatin1Char(' ') + QString::number(g);
        w.Optionen.GruppenBeschreibungen[g - 1] = std::get<QString>(
            LiesWert(q, Schluessel(QStringLiteral("GruppenBeschreibungen"), g), TTextform::Text, name));
        w.Optionen.GruppenFarben[g - 1] = static_cast<quint32>(std::get<int>(
            LiesWert(q, Schluessel(QStringLiteral("GruppenFarben"), g), TTextform::Farbe, static_cast<int>(ClWindow))));
    }
}

// The keys of "Allgemein" in the order written, the 36 event triples last.
TSchluesseltabelle<TAllgemein> ErzeugeAllgemein()
{
    using A = TAllgemein;
    using O = TAnwendungsOptionen;
    using M = TEmailEinstellungen;
    using E = TEMailEreignis;
    // Member pointers into the nested option structs; a row follows them to its field, e.g. opt,
    // then mail, then &M::Host for EmailHost.
    constexpr TAnwendungsOptionen TAllgemein::*opt = &A::Optionen;
    constexpr TEmailEinstellungen TAnwendungsOptionen::*mail = &O::Emaileinstellungen;
    TSchluesseltabelle<A> t{
        Ganzzahl("SoftwareversionPC", NurGeschrieben, &A::Softwareversion),
        Ganzzahl("Mindestversion", NurGeschrieben, &A::Mindestversion),
        Schalter("ErsterStart", false, &A::ErsterStart),
        Ganzzahl("AnzahlGeraete", 0, &A::AnzahlGeraete),
        Ganzzahl("Timeout", VorgabeTimeout, opt, &O::Timeout),
        Ganzzahl("AnzahlAktiveGeraete", NurGeschrieben, &A::AnzahlAktiveGeraete),
        Text("MeridexPfad", QString(), opt, &O::MeridexDateiPfad),
        Geheimtext("MeridexParameter", QString(), opt, &O::MeridexParameter),
        // Its default is a per-user value: LeseAllgemein puts it in when the key is missing.
        Geheimtext("Passwort", QString(), opt, &O::Passwort),
        Schalter("AutomatischeAbmeldungErlaubt", false, opt, &O::AutomatischeAbmeldungErlaubt),
        Ganzzahl("ZeitAutomatischeAbmeldung", 10, opt, &O::ZeitAutomatischeAbmeldung),
        Schalter("UpdateCheckAllowed", false, opt, &O::UpdateCheckAllowed),
        Schalter("MeridexNichtstarten", true, opt, &O::MeridexNichtstarten),
        Schalter("MeridexReadonly", false, opt, &O::MeridexReadonly),
        Schalter("MeridexOhneParameter", false, opt, &O::MeridexOhneParameter),
        Schalter("MeridexMitParameter", false, opt, &O::MeridexMitParameter),
        Schalter("USBDurchNerim", true, opt, &O::USBDurchNerim),
        Folge<A>(SchreibeAdressen, LiesAdressen),         // "AnzahlDevices", "USBDeviceAddress" + i
        Folge<A>(SchreibeSeitenfarben, LiesSeitenfarben), // "Farbe_" + p
        Folge<A>(SchreibeGruppen, LiesGruppen),           // "GruppenBeschreibungen" + g, "GruppenFarben" + g
        Text("EmailHost", QString(), opt, mail, &M::Host),
        Ganzzahl("EmailPort", 47, opt, mail, &M::Port), // 47, not 25: the default the file always had
        Geheimtext("EmailID", QString(), opt, mail, &M::ID),
        Text("EmailAbsenderAdresse", QString(), opt, mail, &M::AbsenderAdresse),
        Text("EmailAbsenderName", QString(), opt, mail, &M::AbsenderName),
        Text("EmailDefaultEmpfaenger", QString(), opt, mail, &M::DefaultEmpfaenger),
    };
    constexpr TMoeglicherEmailereignisse TAnwendungsOptionen::*ereignisse = &O::EmailEreignisse;
    // Each entry of EmailEreignisFelder adds three rows, keyed by its name plus ".Aktiv",
    // ".Empfaenger1" and ".Empfaenger2", after all fixed rows.
    for (const TEmailEreignisFeld &e : EmailEreignisFelder) {
        const QString name = QLatin1String(e.Name);
        t.push_back(Schalter(name + QStringLiteral(".Aktiv"), false, opt, ereignisse, e.Feld, &E::Aktiv));
        t.push_back(Text(name + QStringLiteral(".Empfaenger1"), QString(), opt, ereignisse, e.Feld, &E::Empfaenger1));
        t.push_back(Text(name + QStringLiteral(".Empfaenger2"), QString(), opt, ereignisse, e.Feld, &E::Empfaenger2));
    }
    return t;
}

const TSchluesseltabelle<TAllgemein> &AllgemeinSchluessel()
{
    // Built once on first use; C++ runs the initialisation of a function-local static only once,
    // even with concurrent callers.
    static const TSchluesseltabelle<TAllgemein> tabelle = ErzeugeAllgemein();
    return tabelle;
}

// The keys of a charger's section in the order written; its overview layout
// follows them.
const TSchluesseltabelle<TLadegeraetDaten> &LadegeraetSchluessel()
{
    using D = TLadegeraetDaten;
    using Z = TZustandsinformationen;
    constexpr TZustandsinformationen TLadegeraetDaten::*zustand = &D::AktuellerZustand;
    // Built once on first use, like the table of AllgemeinSchluessel.
    static const TSchluesseltabelle<D> tabelle{
        Ganzzahl("Art", NurGeschrieben, &D::Art), // read: the type follows from "Bezeichnung"
        // Codes out of range would index the type tables.
        Ganzzahl("Compactart", CA_BC_US, &D::Compactart).Bereich(CA_BC_US, CA_BC_HFX_IA),
        Ganzzahl("AktuellerZustandAmpelzustand", 0, zustand, &Z::Ampelzustand),
        Kommazahl("AktuellerZustandIstStrom", 0.0, zustand, &Z::IstStrom),
        Kommazahl("AktuellerZustandIstSpannung", 0.0, zustand, &Z::IstSpannung),
        Kommazahl("AktuellerZustandIstTemperatur", 0.0, zustand, &Z::IstTemperatur),
        Kommazahl("AktuellerZustandBetriebsStunden", 0.0, zustand, &Z::BetriebsStunden),
        Ganzzahl("AktuellerZustandZustand", 0, zustand, &Z::Zustand),
        Kommazahl("AktuellerZustandLadezeit", 0.0, zustand, &Z::Ladezeit),
        Text("Bezeichnung", QString(), &D::Bezeichnung),
        Text("NennDaten", QString(), &D::NennDaten),
        Text("SerienNummer", NurGeschrieben, &D::SerienNummer), // read from "Seriennummerauflistung"
        Text("SoftwareversionAsString", QString(), &D::SoftwareversionAsString),
        Schalter("DevicePresent", NurGeschrieben, &D::DevicePresent), // a stored charger starts as present
        Schalter("InUserListe", true, &D::InUserListe),
        Text("UserBezeichnung", QString(), &D::UserBezeichnung),
        Text("UserBezeichnung2", QString(), &D::UserBezeichnung2),
        Text("UserGruppe", QString(), &D::UserGruppe),
        Text("UserKommentar", QString(), &D::UserKommentar),
        Programmpfad("UserBild", QString(), &D::UserBild),
        // Completed like "UserBild": left relative it would depend on the working folder.
        Programmpfad("UserBildGruppe", QString(), &D::UserbildGruppe),
        Ganzzahl("Batteriegruppe", 0, &D::Batteriegruppe).Bereich(0, AnzahlBatteriegruppen),
    };
    return tabelle;
}

} // namespace

// Keeps a reference to the options, which must outlive this object; LeseAllgemein replaces them on
// every read of a file.
TEinstellungsdatei::TEinstellungsdatei(QString Settingsdatei, TAnwendungsOptionen &optionen,
                                       std::atomic<int> *pollIntervallMs)
    : FSettingsdatei(std::move(Settingsdatei))
    , FOptionen(optionen)
    , FPollIntervallMs(pollIntervallMs)
{
}

QString TEinstellungsdatei::StandardSettingsdatei()
{
    // A fixed sub-path under the user's generic configuration folder; the folder itself is created
    // only when saving.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Halvern Gmbh & Co. KG/Corvane/Corvane.settings"));
}

void TEinstellungsdatei::SetzeGeheimnisse(QString passphrase, QString standardPasswort)
{
    FPassphrase = std::move(passphrase);
    FStandardPasswort = std::move(standardPasswort);
    // Marks the secrets as set, so GeheimnisseBereitstellen no longer replaces them with the
    // per-user values.
    FGeheimnisseGesetzt = true;
}

void TEinstellungsdatei::GeheimnisseBereitstellen()
{
    // Called at the start of every read and write path, so either the secrets from
    // SetzeGeheimnisse or the per-user ones are in place before an enciphered key is read or
    // written.
    if (!FGeheimnisseGesetzt)
        SetzeGeheimnisse(TBenutzerwerte::Passphrase(), TBenutzerwerte::StandardPasswort());
}

QString TEinstellungsdatei::Abschnittsname(const QString &serie)
{
    // Characters XML cannot carry are removed first, then the rest is made a valid element name:
    // "AB 12/3" becomes "AB12/3" and then "Ladegeraet_AB12_x002F_3".
    return QStringLiteral("Ladegeraet_") + SeriennummerAlsElementname(XmlTauglich(serie));
}

quint32 TEinstellungsdatei::Seitenfarbe(int seite) const
{
    // Reads FDokument, so after a save it gives the colour just written and after a load the
    // colour from the file.
    return static_cast<quint32>(
        LeseEinstellungInteger(FDokument, Allgemein, QStringLiteral("Farbe_") + QString::number(seite), Weiss));
}

void TEinstellungsdatei::LadeLadegeraeteEinstellungen()
{
    // No file: a first start with the default password; the document is left as it is.
    if (!QFileInfo::exists(FSettingsdatei)) {
        GeheimnisseBereitstellen();
        FOptionen.Passwort = FStandardPasswort;
        FErsterStart = true;
        return;
    }
    // get() takes the pre-read document and leaves the future invalid, so a later load reads the
    // file again.
    TEinstellungsDokument dokument = FVorausgelesen.valid() ? FVorausgelesen.get()
                                                            : TEinstellungsDokument::AusDatei(FSettingsdatei);
    if (!dokument.Fehlerfrei()) {
        // The next save rebuilds the file from what could be read; keep the
        // original for whoever wants to recover the rest by hand.
        const QString kopie = FSettingsdatei + QStringLiteral(".unlesbar");
        qCWarning(lcEinstellungen) << "settings file damaged:" << dokument.Fehlertext() << "- kept as" << kopie;
        // QFile::copy does not overwrite an existing file, so an older copy is removed first.
        QFile::remove(kopie);
        QFile::copy(FSettingsdatei, kopie);
    }
    // A damaged document still holds what was parsed before the error; its missing keys come out
    // as defaults.
    LadeAusDokument(std::move(dokument));
}

void TEinstellungsdatei::LiesVoraus()
{
    // One pre-read at a time, and none for a missing file, where the load takes the first-start
    // path anyway.
    if (FVorausgelesen.valid() || !QFileInfo::exists(FSettingsdatei))
        return;
    // The lambda captures the path by value, so the worker thread touches no member of this
    // object.
    FVorausgelesen = std::async(std::launch::async,
                                [pfad = FSettingsdatei] { return TEinstellungsDokument::AusDatei(pfad); });
}

void TEinstellungsdatei::LadeAusDokument(TEinstellungsDokument dokument)
{
    GeheimnisseBereitstellen();
    FDokument = std::move(dokument);
    // Fills the options first; the result is the stored charger count.
    const int anzahl = LeseAllgemein();

    // Seitenfarbe reads FDokument, so the document must be assigned before this call.
    if (FOberflaeche)
        FOberflaeche->SetzeUebersichtsfarbe(Seitenfarbe(0));
    // Without a count or a Bestand, no charger is created and LadenAbgeschlossen is not called.
    if (anzahl <= 0 || !FBestand)
        return;
    const QString programmordner = ProgrammOrdner();
    // Entries the list does not hold (a count larger than the list, a lost
    // line) are skipped: a charger without a serial cannot be reached.
    for (const qint64 i : VorhandeneIndizes(FDokument, Auflistung, SeriennummerPraefix, anzahl)) {
        const QString serie = LeseEinstellungString(FDokument, Auflistung, Schluessel(SeriennummerPraefix, i), QString());
        if (serie.isEmpty())
            continue;
        // Chargers are appended in ascending index order, the order ErzeugeDokument wrote them in.
        FBestand->GespeichertesLadegeraetAnlegen(LeseLadegeraet(FDokument, serie, programmordner));
    }
    // Called once after the last charger, not after each one.
    FBestand->LadenAbgeschlossen();
}

int TEinstellungsdatei::LeseAllgemein()
{
    TAllgemein a;
    // Starting from the current options keeps any field the table has no row for.
    a.Optionen = FOptionen;
    const TUmfeld umfeld{FPassphrase, QString()};
    LiesSchluessel({FDokument, Allgemein, umfeld}, AllgemeinSchluessel(), a);
    // The default password is a per-user value, so no constant of the table;
    // a damaged key still reads as the empty text.
    QString gespeichert;
    // Only a missing key gives the per-user default; a present key keeps what the table read, even
    // when that is empty.
    if (!SucheEinstellung(FDokument, Allgemein, QStringLiteral("Passwort"), gespeichert))
        a.Optionen.Passwort = FStandardPasswort;
    if (FPollIntervallMs) // 0 or less would poll without pause
        FPollIntervallMs->store(a.Optionen.Timeout > 0 ? a.Optionen.Timeout : VorgabeTimeout);
    FOptionen = std::move(a.Optionen);
    FErsterStart = a.ErsterStart;
    FGeleseneSeitenfarben = std::move(a.Seitenfarben);
    // LadeAusDokument hands this count to VorhandeneIndizes as the bound of the serial list.
    return a.AnzahlGeraete;
}

TLadegeraetDaten TEinstellungsdatei::LeseLadegeraet(const TEinstellungsDokument &xml, const QString &serie,
                                                    const QString &programmordner)
{
    const QString abschnitt = Abschnittsname(serie);
    // Charger sections carry no enciphered keys, so the pass phrase stays empty; the program
    // folder lets the Programmpfad rows turn stored relative paths into full ones.
    const TUmfeld umfeld{QString(), programmordner};
    TLadegeraetDaten d;
    LiesSchluessel({xml, abschnitt, umfeld}, LadegeraetSchluessel(), d);
    // What the written-only keys stand for, and the fallback of one key on
    // another, which a row of its own cannot express.
    d.Art = ArtAusBezeichnung(d.Bezeichnung);
    d.SerienNummer = serie;
    d.DevicePresent = true;
    // An empty group picture falls back to the single picture.
    if (d.UserbildGruppe.isEmpty())
        d.UserbildGruppe = d.UserBild;
    // The stored layout keys overwrite the initial layout of the type.
    d.AngezeigteWerte = InitialeAnzeigewerte(d.Art);
    // Copied before the plain layout is loaded, so the group layout starts from the type's initial
    // layout, not from the stored plain one.
    d.AngezeigteWerteInGruppe = d.AngezeigteWerte;
    LadeAngezeigteWerte(d.AngezeigteWerte, xml, abschnitt);
    LadeAngezeigteWerte(d.AngezeigteWerteInGruppe, xml, abschnitt + GruppenAnsicht);
    return d;
}

bool TEinstellungsdatei::SpeicherLadegeraeteeinstellungen()
{
    // After a saved copy was put in place, writing would overwrite it before the restart; true
    // tells callers that nothing failed.
    if (FRebootCorvane)
        return true;
    ErzeugeDokument();
    // Creates the folder on a first start, when only the default path is known.
    QDir().mkpath(QFileInfo(FSettingsdatei).absolutePath());
    return FDokument.Speichern(FSettingsdatei);
}

void TEinstellungsdatei::ErzeugeDokument()
{
    GeheimnisseBereitstellen();
    // Tile positions must reach the chargers before Ladegeraete() is called below.
    if (FOberflaeche)
        FOberflaeche->FensterpositionenUebernehmen();
    const QList<TLadegeraetDaten> geraete = FBestand ? FBestand->Ladegeraete() : QList<TLadegeraetDaten>();

    // The document is rebuilt from scratch each time, so the sections of removed chargers vanish
    // from the file.
    FDokument.Leeren();
    FDokument.Wurzelname = QStringLiteral("CorvaneSetting");
    TAllgemein a;
    a.Optionen = FOptionen;
    a.Softwareversion = VersionAlsZahl();
    a.AnzahlGeraete = static_cast<int>(geraete.size());
    a.AnzahlAktiveGeraete = static_cast<int>(
        std::count_if(geraete.cbegin(), geraete.cend(), [](const TLadegeraetDaten &d) { return d.DevicePresent; }));
    // Without a front end, the colours read at load are written back.
    a.Seitenfarben = FOberflaeche ? FOberflaeche->Seitenfarben() : FGeleseneSeitenfarben;
    SchreibeSchluessel(FDokument.NeuerAbschnitt(Allgemein), AllgemeinSchluessel(), a, TUmfeld{FPassphrase, QString()});

    TEinstellungsAbschnitt &liste = FDokument.NeuerAbschnitt(Auflistung);
    // Serial i belongs to the i-th charger and AnzahlGeraete equals the list size, so a load finds
    // every index.
    for (qsizetype i = 0; i < geraete.size(); ++i)
        liste.Schreibe(Schluessel(SeriennummerPraefix, i), geraete[i].SerienNummer);
    const QString programmordner = ProgrammOrdner();
    for (const TLadegeraetDaten &d : geraete)
        SchreibeLadegeraet(FDokument, d, programmordner);
}

void TEinstellungsdatei::SchreibeLadegeraet(TEinstellungsDokument &xml, const TLadegeraetDaten &d,
                                            const QString &programmordner)
{
    const QString abschnitt = Abschnittsname(d.SerienNummer);
    TEinstellungsAbschnitt &a = xml.NeuerAbschnitt(abschnitt);
    SchreibeSchluessel(a, LadegeraetSchluessel(), d, TUmfeld{QString(), programmordner});
    SpeicherAngezeigteWerte(d.AngezeigteWerte, a);
    // The group layout lives in a section of its own, named after the charger section plus
    // GruppenAnsicht.
    SpeicherAngezeigteWerte(d.AngezeigteWerteInGruppe, xml.NeuerAbschnitt(abschnitt + GruppenAnsicht));
}

bool TEinstellungsdatei::Konfigurationspeichernunter(const QString &ziel)
{
    // Copies the disk file, so changes not yet saved are not in the copy.
    return KopiereDatei(FSettingsdatei, ziel);
}

bool TEinstellungsdatei::GespeicherteKonfigurationUebernehmen(const QString &quelle)
{
    // Set before the copy and kept even when the copy fails, so no save can overwrite the file
    // from now on.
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
    // E.g. started as "prog -x" with process id 1234, the helper gets "1234", the program path and
    // "-x"; the first entry of arguments() is dropped.
    const QStringList argumente = QStringList{QString::number(QCoreApplication::applicationPid()),
                                              QCoreApplication::applicationFilePath()}
                                  + QCoreApplication::arguments().mid(1);
    // Detached, so the helper outlives this process, as the restart needs.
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
    // Reports only the copy; a failed helper start is logged by StarteNeustart but not returned.
    return kopiert;
}

} // namespace corvane

/*
 * Tests TEinstellungsdatei end to end on files in a temporary environment. It covers first start,
 * root-only and damaged files, a full save and reload, and the exact byte layout compared with a
 * stored reference file. TFakeBestand and TFakeOberflaeche take the place of the charger registry
 * and the UI; they record what the loader hands them and count the callbacks it makes. TUmgebung
 * wires one file object to these fakes and to a poll interval, and each test builds its own, so no
 * state carries over between tests. The helper builders give each key a distinct value, so a
 * swapped or dropped key shows up.
 */
#include "settings/benutzerwerte.h"
#include "settings/einstellungsdatei.h"
#include "util/utils.h"
#include "util/verschluesselung.h"

#include "fixtures/tempumgebung.h"

#include <QtTest>

using namespace corvane;

namespace {

// Keeps every charger the loader creates, in order, and counts how often loading reports
// completion.
class TFakeBestand : public TLadegeraeteBestand {
public:
    QList<TLadegeraetDaten> Liste;
    int Abgeschlossen = 0;
    QList<TLadegeraetDaten> Ladegeraete() const override { return Liste; }
    void GespeichertesLadegeraetAnlegen(const TLadegeraetDaten &daten) override { Liste << daten; }
    void LadenAbgeschlossen() override { ++Abgeschlossen; }
};

// Supplies page colours to the writer and records the overview colour it receives and how many
// window-position handovers it is asked for.
class TFakeOberflaeche : public TEinstellungsOberflaeche {
public:
    QList<quint32> Farben;
    quint32 Uebersicht = 0;
    int Uebernommen = 0;
    QList<quint32> Seitenfarben() const override { return Farben; }
    void SetzeUebersichtsfarbe(quint32 farbe) override { Uebersicht = farbe; }
    void FensterpositionenUebernehmen() override { ++Uebernommen; }
};

// Builds a charger with every saved field set. It includes text that needs XML escaping, leading
// and trailing blanks, a line break, a negative voltage and a picture under the program folder,
// which must be stored relative to it.
TLadegeraetDaten Ladegeraet(const QString &serie, const QString &bezeichnung)
{
    TLadegeraetDaten d;
    d.SerienNummer = serie;
    d.Bezeichnung = bezeichnung;
    d.Art = TVolmarCompact;
    d.Compactart = CA_BC_3KW;
    d.AktuellerZustand.Ampelzustand = 3;
    d.AktuellerZustand.IstStrom = 12.5;
    d.AktuellerZustand.IstSpannung = -2.0;
    d.AktuellerZustand.IstTemperatur = 31.4;
    d.AktuellerZustand.BetriebsStunden = 1234.5;
    d.AktuellerZustand.Zustand = 7;
    d.AktuellerZustand.Ladezeit = 0.1;
    d.NennDaten = "24V/50A";
    d.SoftwareversionAsString = "V3.02";
    d.DevicePresent = true;
    d.InUserListe = false;
    d.UserBezeichnung = QString::fromUtf8("Lader Süd <1> & \"2\"");
    d.UserBezeichnung2 = "  zwei  ";
    d.UserGruppe = "Halle 2";
    d.UserKommentar = "Zeile 1\nZeile 2";
    d.UserBild = ProgrammOrdner() + "Bilder/a.gif";
    d.UserbildGruppe = "/anderswo/b.gif"; // elsewhere: stays absolute
    d.Batteriegruppe = 4;
    d.AngezeigteWerte = InitialeAnzeigewerte(TVolmarCompact);
    d.AngezeigteWerte.Fensterposition.Left = -20;
    d.AngezeigteWerte.Name.Schriftart.clear();
    d.AngezeigteWerteInGruppe = InitialeAnzeigewerte(TVolmarCompact);
    d.AngezeigteWerteInGruppe.ShowAsRahmen = true;
    d.AngezeigteWerteInGruppe.Strom.Visible = false;
    return d;
}

// Builds options that differ from the defaults in every group: recipient lists with commas, a high
// colour byte in group 6, a non-ASCII password and a USB list with an empty middle entry.
TAnwendungsOptionen Optionen()
{
    TAnwendungsOptionen o;
    o.EmailEreignisse.Ampel_Rot = {true, "a@example.org", "b@example.org,c@example.org"};
    o.EmailEreignisse.Event_Elektrolytfehler = {true, "", "x@example.org"};
    o.EmailEreignisse.VerbindungVerloren.Aktiv = true;
    for (int g = 0; g < AnzahlBatteriegruppen; ++g) {
        o.GruppenBeschreibungen[g] = QStringLiteral("Gabelstapler %1").arg(g);
        o.GruppenFarben[g] = 0x00FF8000 + g;
    }
    // 0xFF000005 sets the top byte. dateiformat checks that it is written as the signed value
    // 4278190085 − 4294967296 = −16777211.
    o.GruppenFarben[5] = 0xFF000005;
    o.MeridexDateiPfad = "/opt/meridex/meridex";
    o.MeridexParameter = "-port 6000";
    o.Passwort = QString::fromUtf8("Geheim€");
    o.AutomatischeAbmeldungErlaubt = true;
    o.ZeitAutomatischeAbmeldung = 3;
    o.UpdateCheckAllowed = true;
    o.Timeout = 1500;
    o.MeridexNichtstarten = false;
    o.MeridexReadonly = true;
    o.MeridexOhneParameter = true;
    o.MeridexMitParameter = false;
    o.Emaileinstellungen = {"127.0.0.1", 2525, "mailpass", "corvane@example.org", "Corvane", "leitstand@example.org"};
    o.USBDurchNerim = false;
    o.USBDeviceListe = {"127.0.0.1", "", "127.0.0.2"};
    return o;
}

// Every stored field of a layout set, each to a value of its own.
TAngezeigteWerte GemusterteAnzeige(int basis)
{
    TAngezeigteWerte w = InitialeAnzeigewerte(TVolmarHF);
    // basis shifts every value, so two sets built from different bases share no field. The
    // negative Left and Image.Width check the sign.
    w.Fensterposition.Left = -basis;
    w.Fensterposition.Top = basis * 2;
    w.PositionenEingestellt = basis % 2 == 0;
    w.Panel = {0, 0, 100 + basis, 200 + basis, QString(), true};
    w.Image = {basis + 1, basis + 2, basis + 3, -(basis + 4), QString(), true};
    int i = 0;
    // Beschriftungen holds member pointers to each label, and w.*b reaches that label in this set.
    // i gives each label its own numbers, alternates the style digits, and leaves label 4 with an
    // empty font.
    for (TAnzeigeInformationen TAngezeigteWerte::*b : Beschriftungen) {
        TAnzeigeInformationen &l = w.*b;
        l.Left = basis + i;
        l.Top = -(basis + 3 * i);
        l.Visible = (basis + i) % 2 == 0;
        const QString stil = i % 2 ? QStringLiteral("1010") : QStringLiteral("0101");
        l.Schriftart = i == 4 ? QString() : QStringLiteral("Font %1,%2,%3,clRed").arg(i).arg(6 + i).arg(stil);
        ++i;
    }
    w.ShowAsRahmen = basis % 3 != 0;
    return w;
}

// Options in which every key differs from its default and from its neighbours.
TAnwendungsOptionen ReicheOptionen()
{
    TAnwendungsOptionen o = Optionen();
    int i = 0;
    for (const TEmailEreignisFeld &e : EmailEreignisFelder) {
        o.EmailEreignisse.*e.Feld = {i % 3 != 0, i % 5 == 0 ? QString() : QStringLiteral("e%1@example.org").arg(i),
                                     i % 4 == 0 ? QStringLiteral("a%1@example.org, b@example.org").arg(i) : QString()};
        ++i;
    }
    o.GruppenBeschreibungen[1] = QString::fromUtf8("Süd <2> & \"Nord\"");
    o.GruppenBeschreibungen[3].clear();
    // Colour 0 and an empty group description bring zero and empty values into the reference file.
    o.GruppenFarben[0] = 0;
    o.MeridexDateiPfad = "/opt/meridex neu/meridex";
    o.MeridexParameter = "-port 6000 \"x\" <&>";
    o.Emaileinstellungen.ID = "mail&pass";
    o.USBDeviceListe = {"127.0.0.1", "", "127.0.0.2", "Rechner 4"};
    return o;
}

QList<TLadegeraetDaten> ReicheLadegeraete()
{
    TLadegeraetDaten erster = Ladegeraet("12 34", "Volmar Compact");
    erster.AngezeigteWerte = GemusterteAnzeige(20);
    erster.AngezeigteWerteInGruppe = GemusterteAnzeige(33);
    erster.AktuellerZustand.IstStrom = -0.04; // rounds to 0.0, never "-0.0"
    erster.AktuellerZustand.IstTemperatur = 1e9;

    TLadegeraetDaten zweiter; // as a record knows it before its first answer
    zweiter.SerienNummer = "A/B:C";
    zweiter.Bezeichnung = "Kelvor Expert";
    zweiter.Art = TKelvor;
    zweiter.AngezeigteWerte = InitialeAnzeigewerte(TKelvor);
    zweiter.AngezeigteWerteInGruppe = InitialeAnzeigewerte(TKelvor);

    TLadegeraetDaten dritter = Ladegeraet("HFX-7", "Power unit");
    dritter.Art = TVolmarHFX;
    dritter.Compactart = CA_BC_HFX_IA;
    dritter.AktuellerZustand.Ampelzustand = -1;
    dritter.AktuellerZustand.BetriebsStunden = 99999.94;
    // 5/24 is about 0.2083; ladezeitBehaeltEineStelle shows that it comes back as 0.2.
    dritter.AktuellerZustand.Ladezeit = 5.0 / 24.0;
    dritter.AktuellerZustand.Zustand = 12;
    dritter.UserBild.clear();
    dritter.UserbildGruppe = ProgrammOrdner() + "Bilder/Gruppe/g.gif";
    dritter.Batteriegruppe = 6;
    dritter.AngezeigteWerte = GemusterteAnzeige(7);
    dritter.AngezeigteWerteInGruppe = GemusterteAnzeige(8);
    return {erster, zweiter, dritter};
}

// The enciphered values replaced by what they decipher to, so that two saves
// of the same settings can be compared byte for byte.
QList<QByteArray> Entschluesselt(const QByteArray &inhalt, const QString &passphrase)
{
    // Matches a whole line that holds one of the three enciphered keys. Group 3 is the cipher
    // text, and the back-reference \2 makes the closing tag match the opening one.
    static const QRegularExpression geheim(
        QStringLiteral("^(\\s*<(MeridexParameter|Passwort|EmailID)>)([^<]*)(</\\2>)$"));
    QList<QByteArray> zeilen = inhalt.split('\n');
    for (QByteArray &zeile : zeilen) {
        const QRegularExpressionMatch m = geheim.match(QString::fromUtf8(zeile));
        if (m.hasMatch())
            zeile = (m.captured(1) + EntschluesselnMitPasswort(m.captured(3), passphrase).toHtmlEscaped()
                     + m.captured(4))
                        .toUtf8();
    }
    return zeilen;
}

QByteArray Lies(const QString &pfad)
{
    QFile datei(pfad);
    // A missing or unreadable file gives an empty array, which the tests treat as absent.
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

void Schreib(const QString &pfad, const QByteArray &inhalt)
{
    // Creates the parent folders first, so a path into folders that do not exist yet can still be
    // written.
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile datei(pfad);
    // On failure QVERIFY returns only from this helper. The test is marked as failed, but the
    // caller goes on.
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(inhalt);
}

} // namespace

// The settings file as a whole: first start, defaults, round trip, the exact
// order of sections and keys, secrets, bad counts, saved copies.
class TestEinstellungsdatei : public QObject {
    Q_OBJECT

    struct TUmgebung {
        // Members initialise in declaration order, so the temporary environment exists before pfad
        // asks for the standard path. It is also destroyed last.
        test::TempUmgebung temp;
        QString pfad = TEinstellungsdatei::StandardSettingsdatei();
        TAnwendungsOptionen optionen;
        // Starts at 5000, so the tests can see whether loading wrote a timeout into it.
        std::atomic<int> poll{5000};
        TFakeBestand bestand;
        TFakeOberflaeche oberflaeche;
        // datei is declared after the options, poll and fakes it refers to, so they are built
        // before it and outlive it.
        TEinstellungsdatei datei{pfad, optionen, &poll};
        TUmgebung()
        {
            datei.SetzeBestand(&bestand);
            datei.SetzeOberflaeche(&oberflaeche);
        }
    };

private slots:
    void ersterStart()
    {
        TUmgebung u;
        QVERIFY(u.pfad.endsWith("/Halvern Gmbh & Co. KG/Corvane/Corvane.settings"));
        QVERIFY(u.pfad.startsWith(u.temp.pfad()));
        u.datei.LadeLadegeraeteEinstellungen();
        // Without a file, loading reports a first start and sets the default password. Poll stays
        // at its start value, and timeout and port stay at zero.
        QVERIFY(u.datei.ErsterStart());
        QCOMPARE(u.optionen.Passwort, QStringLiteral("Quorbel"));
        QCOMPARE(u.poll.load(), 5000);
        QCOMPARE(u.optionen.Timeout, 0);
        QCOMPARE(u.optionen.Emaileinstellungen.Port, 0);
        QVERIFY(!u.optionen.USBDurchNerim);
        QVERIFY(u.bestand.Liste.isEmpty());

        // The first save creates the folders and the file.
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        QVERIFY(QFileInfo::exists(u.pfad));
    }

    void nurWurzel()
    {
        TUmgebung u;
        // A file with only a root element is not a first start. Every key then takes its default,
        // for example timeout 750, which also goes into poll.
        Schreib(u.pfad, "<?xml version=\"1.0\"?><Irgendwas/>");
        u.oberflaeche.Uebersicht = 1;
        u.datei.LadeLadegeraeteEinstellungen();
        const TAnwendungsOptionen &o = u.optionen;
        QVERIFY(!u.datei.ErsterStart());
        QCOMPARE(o.Timeout, 750);
        QCOMPARE(u.poll.load(), 750);
        QCOMPARE(o.Emaileinstellungen.Port, 47);
        QVERIFY(!o.AutomatischeAbmeldungErlaubt);
        QCOMPARE(o.ZeitAutomatischeAbmeldung, 10);
        QVERIFY(o.MeridexNichtstarten);
        QVERIFY(o.USBDurchNerim);
        QCOMPARE(o.GruppenBeschreibungen[0], QStringLiteral("Gruppe 1"));
        QCOMPARE(o.GruppenBeschreibungen[5], QStringLiteral("Gruppe 6"));
        QCOMPARE(o.GruppenFarben[2], 0xFF000005u);
        // The UI's overview colour of 1 is overwritten with white from the missing Farbe_0. Later
        // page colours also default to white.
        QCOMPARE(u.oberflaeche.Uebersicht, 0xFFFFFFu);
        QCOMPARE(o.Passwort, QStringLiteral("Quorbel"));
        QCOMPARE(o.Emaileinstellungen.ID, QString());
        QVERIFY(u.bestand.Liste.isEmpty());
        QCOMPARE(u.datei.Seitenfarbe(3), 0xFFFFFFu);
    }

    void rundreise()
    {
        TUmgebung u;
        u.optionen = Optionen();
        // Serials with a space, a '/' and a ':', and one that contains _x002F_, must each come
        // back as their own record.
        u.bestand.Liste = {Ladegeraet("12 34", "Volmar Compact"), Ladegeraet("A/B:C", "Kelvor Expert"),
                           Ladegeraet("A_x002F_B:C", "Kelvor Expert")};
        u.bestand.Liste[1].DevicePresent = false;
        u.oberflaeche.Farben = {0xFFFFFF, 0x00C0FFEE, 0xFF00000F};
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        // One save asks the UI exactly once to hand over window positions.
        QCOMPARE(u.oberflaeche.Uebernommen, 1);

        TAnwendungsOptionen gelesen;
        std::atomic<int> poll{5000};
        TFakeBestand bestand;
        TFakeOberflaeche oberflaeche;
        TEinstellungsdatei datei(u.pfad, gelesen, &poll);
        datei.SetzeBestand(&bestand);
        datei.SetzeOberflaeche(&oberflaeche);
        datei.LadeLadegeraeteEinstellungen();
        QVERIFY(!datei.ErsterStart());
        QCOMPARE(gelesen, Optionen());
        // The stored timeout of 1500 is written into the poll interval during loading.
        QCOMPARE(poll.load(), 1500);
        // Farbe_0 sets the overview colour, and the later colours are given back through
        // Seitenfarbe.
        QCOMPARE(oberflaeche.Uebersicht, 0xFFFFFFu);
        QCOMPARE(datei.Seitenfarbe(1), 0x00C0FFEEu);
        QCOMPARE(datei.Seitenfarbe(2), 0xFF00000Fu);
        QCOMPARE(bestand.Abgeschlossen, 1);
        QCOMPARE(bestand.Liste.size(), 3);
        for (int i = 0; i < 3; ++i) {
            TLadegeraetDaten erwartet = u.bestand.Liste[i];
            erwartet.DevicePresent = true; // a stored charger starts as present
            // Art is not taken from the saved value but from the description, so "Kelvor Expert"
            // loads as TKelvor.
            erwartet.Art = bestand.Liste[i].Bezeichnung == "Kelvor Expert" ? TKelvor : TVolmarCompact;
            // Parts are compared before the whole record, so a failure names the field group that
            // differs.
            QCOMPARE(bestand.Liste[i].Art, erwartet.Art);
            QCOMPARE(bestand.Liste[i].SerienNummer, erwartet.SerienNummer);
            QCOMPARE(bestand.Liste[i].AngezeigteWerte, erwartet.AngezeigteWerte);
            QCOMPARE(bestand.Liste[i].AngezeigteWerteInGruppe, erwartet.AngezeigteWerteInGruppe);
            QCOMPARE(bestand.Liste[i], erwartet);
        }
    }

    void dateiformat()
    {
        TUmgebung u;
        u.optionen = Optionen();
        u.bestand.Liste = {Ladegeraet("12 34", "Volmar Compact")};
        u.oberflaeche.Farben = {0xFFFFFF, 0x00C0FFEE};
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        const QByteArray inhalt = Lies(u.pfad);
        // The file begins with a UTF-8 declaration, then the root and Allgemein, indented by two
        // spaces per level.
        QVERIFY(inhalt.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CorvaneSetting>\n  <Allgemein>\n    <SoftwareversionPC>"));

        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(inhalt);
        QStringList abschnitte;
        for (const auto &a : xml.Abschnitte())
            abschnitte << a.Name();
        // Sections come in a fixed order: general, the serial list, then for each charger its own
        // section and its group-view section. The blank in "12 34" is gone from the section name.
        QCOMPARE(abschnitte, (QStringList{"Allgemein", "Seriennummerauflistung", "Ladegeraet_1234",
                                          "Ladegeraet_1234GruppenAnsicht"}));

        QStringList allgemein{"SoftwareversionPC", "Mindestversion", "ErsterStart", "AnzahlGeraete", "Timeout",
                              "AnzahlAktiveGeraete", "MeridexPfad", "MeridexParameter", "Passwort",
                              "AutomatischeAbmeldungErlaubt", "ZeitAutomatischeAbmeldung", "UpdateCheckAllowed",
                              "MeridexNichtstarten", "MeridexReadonly", "MeridexOhneParameter", "MeridexMitParameter",
                              "USBDurchNerim", "AnzahlDevices", "USBDeviceAddress0", "USBDeviceAddress1",
                              "USBDeviceAddress2", "Farbe_0", "Farbe_1"};
        // Group keys alternate and count from 1, while Farbe_ and USBDeviceAddress count from 0.
        for (int g = 1; g <= 6; ++g)
            allgemein << QStringLiteral("GruppenBeschreibungen%1").arg(g) << QStringLiteral("GruppenFarben%1").arg(g);
        allgemein << "EmailHost" << "EmailPort" << "EmailID" << "EmailAbsenderAdresse" << "EmailAbsenderName"
                  << "EmailDefaultEmpfaenger";
        // Each email event writes three keys, and the events appear in the order listed here.
        for (const char *e : {"VerbindungHergestellt", "VerbindungVerloren", "Corvane_Start", "Corvane_Ende",
                              "Corvane_Login", "Corvane_Logout", "Ampel_Aus", "Ampel_Gelb", "Ampel_Gruen", "Ampel_Rot",
                              "Ampel_Orange", "Ampel_Wartungsfrei", "Event_WarteaufBatterie",
                              "Event_Einschaltverzoegerung", "Event_Anfangsblinken", "Event_Sulfatationszeit",
                              "Event_Hauptladung", "Event_Nachladung", "Event_PulsPause", "Event_PulsPhase",
                              "Event_Ladeende", "Event_Konservierungsladung", "Event_Geraetestoerung",
                              "Event_Ladeunterbrechung", "Event_Testbetrieb", "Event_Kalibriermodus",
                              "Event_Nichtinitialisiert", "Event_LadeunterbrechungFunk", "Event_Ausgleichsladenpause",
                              "Event_Ausgleichsladen", "Event_QuickchargePauseHauptladung",
                              "Event_QuickchargePauseNachladen", "Event_SucheAkkulink", "Event_SucheAkkulinkEnde",
                              "Event_Elektrolytfehler", "Event_UnbekannterZustand"}) {
            for (const char *teil : {".Aktiv", ".Empfaenger1", ".Empfaenger2"})
                allgemein << QString::fromLatin1(e) + teil;
        }
        QStringList geschrieben;
        for (const auto &e : xml.Abschnitte()[0].Eintraege())
            geschrieben << e.Schluessel;
        QCOMPARE(geschrieben, allgemein);

        QStringList ladegeraet{"Art", "Compactart", "AktuellerZustandAmpelzustand", "AktuellerZustandIstStrom",
                               "AktuellerZustandIstSpannung", "AktuellerZustandIstTemperatur",
                               "AktuellerZustandBetriebsStunden", "AktuellerZustandZustand", "AktuellerZustandLadezeit",
                               "Bezeichnung", "NennDaten", "SerienNummer", "SoftwareversionAsString", "DevicePresent",
                               "InUserListe", "UserBezeichnung", "UserBezeichnung2", "UserGruppe", "UserKommentar",
                               "UserBild", "UserBildGruppe", "Batteriegruppe"};
        QStringList geraetSchluessel;
        for (const auto &e : xml.Abschnitte()[2].Eintraege())
            geraetSchluessel << e.Schluessel;
        QCOMPARE(geraetSchluessel.mid(0, ladegeraet.size()), ladegeraet);
        // The 22 charger keys are followed by the 62 layout keys, and the group-view section holds
        // only those 62.
        QCOMPARE(geraetSchluessel.size(), ladegeraet.size() + 62);
        QCOMPARE(xml.Abschnitte()[3].Eintraege().size(), 62);

        const auto wert = [&](const QString &abschnitt, const QString &schluessel) {
            QString text = "<fehlt>";
            xml.Suche(abschnitt, schluessel, text);
            return text;
        };
        QCOMPARE(wert("Allgemein", "SoftwareversionPC"), QString::number(VersionAlsZahl()));
        QCOMPARE(wert("Allgemein", "Mindestversion"), QStringLiteral("0"));
        QCOMPARE(wert("Allgemein", "ErsterStart"), QStringLiteral("0"));
        // true is written as -1.
        QCOMPARE(wert("Allgemein", "AutomatischeAbmeldungErlaubt"), QStringLiteral("-1"));
        QCOMPARE(wert("Allgemein", "GruppenFarben6"), QStringLiteral("-16777211"));
        QCOMPARE(wert("Allgemein", "Farbe_0"), QStringLiteral("16777215"));
        QCOMPARE(wert("Allgemein", "AnzahlGeraete"), QStringLiteral("1"));
        QCOMPARE(wert("Allgemein", "AnzahlAktiveGeraete"), QStringLiteral("1"));
        QCOMPARE(wert("Allgemein", "Passwort").size(), 64); // 7 characters: 46 bytes
        QCOMPARE(Entschluesseln(wert("Allgemein", "Passwort")), QString::fromUtf8("Geheim€"));
        QCOMPARE(wert("Seriennummerauflistung", "Seriennummer0"), QStringLiteral("12 34"));
        QCOMPARE(wert("Ladegeraet_1234", "SerienNummer"), QStringLiteral("12 34"));
        QCOMPARE(wert("Ladegeraet_1234", "AktuellerZustandBetriebsStunden"), QStringLiteral("1234.5"));
        QCOMPARE(wert("Ladegeraet_1234", "AktuellerZustandLadezeit"), QStringLiteral("0.1"));
        // Doubles keep one decimal place even when it is zero.
        QCOMPARE(wert("Ladegeraet_1234", "AktuellerZustandIstSpannung"), QStringLiteral("-2.0"));
        QCOMPARE(wert("Ladegeraet_1234", "InUserListe"), QStringLiteral("0"));
        // A picture under the program folder is stored relative to it, while one elsewhere stays
        // absolute.
        QCOMPARE(wert("Ladegeraet_1234", "UserBild"), QStringLiteral("Bilder/a.gif"));
        QCOMPARE(wert("Ladegeraet_1234", "UserBildGruppe"), QStringLiteral("/anderswo/b.gif"));
    }

    // A file saved by an earlier build from the same data: every key, its
    // order and its text form must stay as they were. Only the version of
    // the writing program may differ, and the enciphered values, which
    // change at every save.
    void wieReferenzdatei()
    {
        TUmgebung u;
        // The default locale is C only during the save, so number formats do not depend on the
        // machine. It is restored before any QVERIFY can return early.
        const QLocale alt;
        QLocale::setDefault(QLocale::c());
        const QString passphrase = QStringLiteral("Referenz");
        u.datei.SetzeGeheimnisse(passphrase, "Quorbel");
        u.optionen = ReicheOptionen();
        u.bestand.Liste = ReicheLadegeraete();
        u.oberflaeche.Farben = {0xFFFFFF, 0x00C0FFEE, 0xFF00000F, 0};
        const bool gespeichert = u.datei.SpeicherLadegeraeteeinstellungen();
        QLocale::setDefault(alt);
        QVERIFY(gespeichert);

        // The reference file is found through CORVANE_SOURCE_DIR, and an empty read means it was
        // not found.
        const QByteArray referenz = Lies(qEnvironmentVariable("CORVANE_SOURCE_DIR")
                                         + "/tests/core/settings/daten/referenz.settings");
        QVERIFY(!referenz.isEmpty());
        static const QRegularExpression version(QStringLiteral("<SoftwareversionPC>-?\\d+</SoftwareversionPC>"));
        // The reference's SoftwareversionPC is replaced with the current version, which is the one
        // plain key allowed to differ.
        const QString mitVersion = QString::fromUtf8(referenz).replace(
            version, QStringLiteral("<SoftwareversionPC>%1</SoftwareversionPC>").arg(VersionAlsZahl()));

        const QList<QByteArray> erwartet = Entschluesselt(mitVersion.toUtf8(), passphrase);
        const QList<QByteArray> geschrieben = Entschluesselt(Lies(u.pfad), passphrase);
        // Lines are compared up to the shorter length first, so the first differing line is
        // reported before the line counts.
        for (qsizetype i = 0; i < std::min(erwartet.size(), geschrieben.size()); ++i)
            QCOMPARE(geschrieben[i], erwartet[i]);
        QCOMPARE(geschrieben.size(), erwartet.size());

        QString text;
        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(Lies(u.pfad));
        // Each secret deciphers with the passphrase set above to the option it came from.
        QVERIFY(xml.Suche("Allgemein", "Passwort", text));
        QCOMPARE(EntschluesselnMitPasswort(text, passphrase), u.optionen.Passwort);
        QVERIFY(xml.Suche("Allgemein", "MeridexParameter", text));
        QCOMPARE(EntschluesselnMitPasswort(text, passphrase), u.optionen.MeridexParameter);
        QVERIFY(xml.Suche("Allgemein", "EmailID", text));
        QCOMPARE(EntschluesselnMitPasswort(text, passphrase), u.optionen.Emaileinstellungen.ID);
    }

    void zweimalSchreibenUnterscheidetNurGeheimnisse()
    {
        TUmgebung u;
        u.optionen = Optionen();
        u.bestand.Liste = {Ladegeraet("S1", "Kelvor Expert")};
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        const QList<QByteArray> erste = Lies(u.pfad).split('\n');
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        const QList<QByteArray> zweite = Lies(u.pfad).split('\n');
        QCOMPARE(erste.size(), zweite.size());
        QStringList verschieden;
        for (qsizetype i = 0; i < erste.size(); ++i) {
            // Each differing line is reduced to its opening tag, so the list names exactly the
            // keys that changed.
            if (erste[i] != zweite[i])
                verschieden << QString::fromUtf8(erste[i].trimmed()).section('>', 0, 0);
        }
        QCOMPARE(verschieden, (QStringList{"<MeridexParameter", "<Passwort", "<EmailID"}));
    }

    void ladezeitBehaeltEineStelle()
    {
        TUmgebung u;
        TLadegeraetDaten d = Ladegeraet("S1", "Kelvor Expert");
        d.AktuellerZustand.Ladezeit = 5.0 / 24.0;
        u.bestand.Liste = {d};
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        u.bestand.Liste.clear();
        u.datei.LadeLadegeraeteEinstellungen();
        QCOMPARE(u.bestand.Liste.size(), 1);
        // 5/24 ≈ 0.2083 is written with one decimal place, so it reads back as 0.2.
        QCOMPARE(u.bestand.Liste[0].AktuellerZustand.Ladezeit, 0.2);
    }

    void zaehlerUndLuecken()
    {
        TUmgebung u;
        // AnzahlDevices 3 with only two addresses gives an empty third entry. With AnzahlGeraete
        // at INT_MAX, the empty Seriennummer2, the non-plain indices 007 and -1 yield no charger,
        // while index 900000 is still found.
        Schreib(u.pfad,
                "<CorvaneSetting><Allgemein><AnzahlDevices>3</AnzahlDevices>"
                "<USBDeviceAddress0>127.0.0.1</USBDeviceAddress0><USBDeviceAddress1>127.0.0.2</USBDeviceAddress1>"
                "<AnzahlGeraete>2147483647</AnzahlGeraete></Allgemein>"
                "<Seriennummerauflistung><Seriennummer0>S0</Seriennummer0><Seriennummer2></Seriennummer2>"
                "<Seriennummer007>X</Seriennummer007><Seriennummer-1>Y</Seriennummer-1>"
                "<Seriennummer900000>S9</Seriennummer900000></Seriennummerauflistung>"
                "<Ladegeraet_S0><Bezeichnung>Kelvor Expert</Bezeichnung><Compactart>99</Compactart>"
                "<Batteriegruppe>9</Batteriegruppe><UserBild></UserBild><UserBildGruppe>g.gif</UserBildGruppe></Ladegeraet_S0>"
                "</CorvaneSetting>");
        u.datei.LadeLadegeraeteEinstellungen();
        QCOMPARE(u.optionen.USBDeviceListe, (QStringList{"127.0.0.1", "127.0.0.2", ""}));
        QCOMPARE(u.bestand.Liste.size(), 2);
        const TLadegeraetDaten &s0 = u.bestand.Liste[0];
        QCOMPARE(s0.SerienNummer, QStringLiteral("S0"));
        QCOMPARE(s0.Art, TKelvor);
        // Compactart 99 becomes CA_BC_US and Batteriegruppe 9 becomes 0. An empty UserBild stays
        // empty, while a relative group picture is placed under the program folder.
        QCOMPARE(s0.Compactart, CA_BC_US);
        QCOMPARE(s0.Batteriegruppe, 0);
        QCOMPARE(s0.UserBild, QString());
        QCOMPARE(s0.UserbildGruppe, ProgrammOrdner() + "g.gif");
        QVERIFY(s0.InUserListe);
        QVERIFY(s0.DevicePresent);
        // A charger without its section: type from an empty description, key defaults.
        const TLadegeraetDaten &s9 = u.bestand.Liste[1];
        QCOMPARE(s9.SerienNummer, QStringLiteral("S9"));
        QCOMPARE(s9.Art, TUnknown);
        QCOMPARE(s9.AngezeigteWerte.Panel.Height, 10);
        QVERIFY(s9.AngezeigteWerte.ShowAsRahmen);
    }

    void gruppenbildOhneEigenes()
    {
        TUmgebung u;
        // The root element's name does not matter. With an empty group picture, the charger's own
        // picture is used for the group too.
        Schreib(u.pfad, "<C><Allgemein><AnzahlGeraete>1</AnzahlGeraete></Allgemein>"
                        "<Seriennummerauflistung><Seriennummer0>S0</Seriennummer0></Seriennummerauflistung>"
                        "<Ladegeraet_S0><UserBild>Bilder/a.gif</UserBild><UserBildGruppe></UserBildGruppe>"
                        "</Ladegeraet_S0></C>");
        u.datei.LadeLadegeraeteEinstellungen();
        QCOMPARE(u.bestand.Liste.size(), 1);
        QCOMPARE(u.bestand.Liste[0].UserBild, ProgrammOrdner() + "Bilder/a.gif");
        QCOMPARE(u.bestand.Liste[0].UserbildGruppe, ProgrammOrdner() + "Bilder/a.gif");
    }

    void zaehlerGrenzen_data()
    {
        QTest::addColumn<QByteArray>("allgemein");
        QTest::addColumn<int>("adressen");
        // Negative or non-numeric counts give no addresses. A huge count gives 1000 entries when
        // none are present, and 1501 when the last present address has index 1500.
        QTest::newRow("negativ") << QByteArray("<AnzahlDevices>-5</AnzahlDevices><USBDeviceAddress0>a</USBDeviceAddress0>") << 0;
        QTest::newRow("kein Zahl") << QByteArray("<AnzahlDevices>drei</AnzahlDevices>") << 0;
        QTest::newRow("riesig, nichts da") << QByteArray("<AnzahlDevices>2147483647</AnzahlDevices>") << 1000;
        QTest::newRow("riesig, spaeter Eintrag")
            << QByteArray("<AnzahlDevices>2147483647</AnzahlDevices><USBDeviceAddress1500>a</USBDeviceAddress1500>") << 1501;
    }
    void zaehlerGrenzen()
    {
        QFETCH(QByteArray, allgemein);
        TUmgebung u;
        // A negative AnzahlGeraete must give no chargers.
        Schreib(u.pfad, "<C><Allgemein>" + allgemein + "<AnzahlGeraete>-3</AnzahlGeraete></Allgemein></C>");
        u.datei.LadeLadegeraeteEinstellungen();
        QTEST(int(u.optionen.USBDeviceListe.size()), "adressen");
        QVERIFY(u.bestand.Liste.isEmpty());
    }

    void geheimnisse()
    {
        TUmgebung u;
        // Both values are enciphered with the default passphrase. The password's cipher text is
        // then damaged at character 20 by switching it between 'A' and 'B'.
        const QString passwort = VerschluesselnMitPasswort("richtig", QString::fromUtf16(VorgabePassphrase));
        QString beschaedigt = passwort;
        beschaedigt[20] = beschaedigt[20] == 'A' ? 'B' : 'A';
        Schreib(u.pfad, "<C><Allgemein><Passwort>" + beschaedigt.toLatin1() + "</Passwort><EmailID>" +
                            passwort.toLatin1() + "</EmailID></Allgemein></C>");
        u.datei.LadeLadegeraeteEinstellungen();
        QCOMPARE(u.optionen.Passwort, QString()); // damaged: empty, not the default
        QCOMPARE(u.optionen.Emaileinstellungen.ID, QStringLiteral("richtig"));
    }

    void geheimnisseAusBenutzerwerten()
    {
        test::TempUmgebung temp;
        // The passphrase and default password from the user store replace the built-in ones when
        // this file object loads and saves.
        QSettings werte(TBenutzerwerte::Ablage(), QSettings::IniFormat);
        werte.setValue("Allgemein/Passphrase", "Eigene Phrase");
        werte.setValue("Allgemein/StandardPasswort", "Anders");
        werte.sync();
        QCOMPARE(TBenutzerwerte::Passphrase(), QStringLiteral("Eigene Phrase"));

        const QString pfad = TEinstellungsdatei::StandardSettingsdatei();
        TAnwendungsOptionen optionen;
        TEinstellungsdatei datei(pfad, optionen);
        datei.LadeLadegeraeteEinstellungen();
        QCOMPARE(optionen.Passwort, QStringLiteral("Anders"));
        optionen.Passwort = "neu";
        QVERIFY(datei.SpeicherLadegeraeteeinstellungen());
        QString gespeichert;
        QVERIFY(TEinstellungsDokument::AusDatei(pfad).Suche("Allgemein", "Passwort", gespeichert));
        QCOMPARE(EntschluesselnMitPasswort(gespeichert, "Eigene Phrase"), QStringLiteral("neu"));
        // A password written with the user's passphrase does not decipher with Entschluesseln,
        // which gives an empty string.
        QCOMPARE(Entschluesseln(gespeichert), QString());
    }

    void benutzerwerte()
    {
        test::TempUmgebung temp;
        // With an empty store, every value has its default.
        QCOMPARE(TBenutzerwerte::Sprache(), StandardSprache());
        QCOMPARE(TBenutzerwerte::LetzteUpdatesuche(), 0.0);
        QVERIFY(!TBenutzerwerte::USBDurchNerimerlaubt());
        QCOMPARE(TBenutzerwerte::StandardPasswort(), QStringLiteral("Quorbel"));
        QCOMPARE(TBenutzerwerte::Passphrase(), QStringLiteral("Kestrel4.51"));
        TBenutzerwerte::SetzeSprache("de");
        TBenutzerwerte::SetzeLetzteUpdatesuche(46000.25);
        QCOMPARE(TBenutzerwerte::Sprache(), QStringLiteral("de"));
        QCOMPARE(TBenutzerwerte::LetzteUpdatesuche(), 46000.25);
        QVERIFY(TBenutzerwerte::Ablage().startsWith(temp.pfad()));
        QSettings werte(TBenutzerwerte::Ablage(), QSettings::IniFormat);
        // -1 is the stored form of true, as in the settings file.
        werte.setValue("Allgemein/USBDurchNerimerlaubt", "-1");
        werte.sync();
        QVERIFY(TBenutzerwerte::USBDurchNerimerlaubt());
    }

    void ohneOberflaecheBleibenSeitenfarben()
    {
        TUmgebung u;
        Schreib(u.pfad, "<C><Allgemein><Farbe_0>255</Farbe_0><Farbe_1>65280</Farbe_1><Unbekannt>x</Unbekannt></Allgemein>"
                        "<Fremd><a>1</a></Fremd></C>");
        TAnwendungsOptionen optionen;
        // No UI is set, so the page colours read from the file are written back unchanged.
        TEinstellungsdatei datei(u.pfad, optionen);
        datei.LadeLadegeraeteEinstellungen();
        QVERIFY(datei.SpeicherLadegeraeteeinstellungen());
        const TEinstellungsDokument xml = TEinstellungsDokument::AusDatei(u.pfad);
        QCOMPARE(LeseEinstellungInteger(xml, "Allgemein", "Farbe_0", 0), 255);
        QCOMPARE(LeseEinstellungInteger(xml, "Allgemein", "Farbe_1", 0), 65280);
        QString text;
        QVERIFY(!xml.Suche("Allgemein", "Unbekannt", text)); // keys this writer does not know are dropped
        QVERIFY(!xml.Suche("Fremd", "a", text));
        // Only Allgemein and Seriennummerauflistung remain.
        QCOMPARE(xml.Abschnitte().size(), size_t(2));
    }

    void beschaedigteDatei()
    {
        TUmgebung u;
        // Truncated XML: the key before the break still loads (timeout 900), the rest take
        // defaults (port 47), and the damaged bytes are kept in a .unlesbar copy.
        const QByteArray kaputt = "<CorvaneSetting><Allgemein><Timeout>900</Timeout><EmailPort>2";
        Schreib(u.pfad, kaputt);
        u.datei.LadeLadegeraeteEinstellungen();
        QCOMPARE(u.optionen.Timeout, 900);
        QCOMPARE(u.optionen.Emaileinstellungen.Port, 47);
        QCOMPARE(Lies(u.pfad + ".unlesbar"), kaputt);
        // The next save writes a well-formed file and leaves the .unlesbar copy unchanged.
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        const TEinstellungsDokument neu = TEinstellungsDokument::AusDatei(u.pfad);
        QVERIFY(neu.Fehlerfrei());
        QCOMPARE(LeseEinstellungInteger(neu, "Allgemein", "Timeout", 0), 900);
        QCOMPARE(Lies(u.pfad + ".unlesbar"), kaputt);
    }

    // A file parsed ahead on a thread of its own loads as one read at the
    // load: a first start, a damaged file (kept beside), chargers.
    void vorausGelesenWieSelbstGelesen_data()
    {
        QTest::addColumn<int>("art");
        QTest::newRow("no file") << 0;
        QTest::newRow("damaged") << 1;
        QTest::newRow("chargers") << 2;
    }
    void vorausGelesenWieSelbstGelesen()
    {
        QFETCH(int, art);
        TUmgebung u;
        const QByteArray kaputt = "<CorvaneSetting><Allgemein><Timeout>900</Timeout><EmailPort>2";
        if (art == 1)
            Schreib(u.pfad, kaputt);
        if (art == 2) {
            u.optionen = Optionen();
            u.bestand.Liste = {Ladegeraet("12 34", "Volmar Compact"), Ladegeraet("A/B:C", "Kelvor Expert")};
            QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        }
        TAnwendungsOptionen optionenVoraus, optionenSelbst;
        TFakeBestand bestandVoraus, bestandSelbst;
        TEinstellungsdatei voraus(u.pfad, optionenVoraus), selbst(u.pfad, optionenSelbst);
        voraus.SetzeBestand(&bestandVoraus);
        selbst.SetzeBestand(&bestandSelbst);

        // LiesVoraus parses ahead of time, and the following load must give the same result as a
        // load that reads the file itself.
        voraus.LiesVoraus();
        voraus.LadeLadegeraeteEinstellungen();
        if (art == 1) {
            QCOMPARE(Lies(u.pfad + ".unlesbar"), kaputt);
            // The copy is removed, so selbst's load starts from the same files that voraus saw.
            QFile::remove(u.pfad + ".unlesbar");
        }
        selbst.LadeLadegeraeteEinstellungen();
        QCOMPARE(voraus.ErsterStart(), art == 0);
        QCOMPARE(voraus.ErsterStart(), selbst.ErsterStart());
        QCOMPARE(optionenVoraus, optionenSelbst);
        QCOMPARE(bestandVoraus.Liste.size(), art == 2 ? 2 : 0);
        QCOMPARE(bestandVoraus.Liste, bestandSelbst.Liste);
        // Dokument shows whether the parse was free of errors, and only the damaged file was not.
        QCOMPARE(voraus.Dokument().Fehlerfrei(), art != 1);
    }

    void kopieSpeichernUndLaden()
    {
        TUmgebung u;
        u.optionen.Timeout = 1111;
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen());
        const QByteArray aufPlatte = Lies(u.pfad);
        u.optionen.Timeout = 2222; // not saved: the copy holds the state on disk
        const QString kopie = u.temp.datei("kopie.settings");
        Schreib(kopie, "alt");
        // Save-as copies the file on disk and replaces what was at the target.
        QVERIFY(u.datei.Konfigurationspeichernunter(kopie));
        QCOMPARE(Lies(kopie), aufPlatte);

        const QString andere = u.temp.datei("andere.settings");
        Schreib(andere, "<CorvaneSetting><Allgemein><Timeout>3333</Timeout></Allgemein></CorvaneSetting>");
        // Taking over another configuration replaces the file and requests a restart. Later saves
        // still report success but write nothing.
        QVERIFY(u.datei.GespeicherteKonfigurationUebernehmen(andere));
        QVERIFY(u.datei.RebootCorvane());
        QVERIFY(u.datei.SpeicherLadegeraeteeinstellungen()); // nothing written any more
        QCOMPARE(Lies(u.pfad), Lies(andere));

        TAnwendungsOptionen neu;
        TEinstellungsdatei neustart(u.pfad, neu);
        neustart.LadeLadegeraeteEinstellungen();
        QCOMPARE(neu.Timeout, 3333);

        // A missing source fails and leaves the current file as it was.
        QVERIFY(!u.datei.GespeicherteKonfigurationUebernehmen(u.temp.datei("fehlt.settings")));
        QCOMPARE(Lies(u.pfad), Lies(andere));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestEinstellungsdatei)
#include "tst_einstellungsdatei.moc"

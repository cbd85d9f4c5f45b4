/*
 * Table-driven checks of the helpers in util/utils.h, where each row pins one conversion or one
 * edge case and, for fonts and colours, the round trip between text and value. The shutdown marker
 * test runs inside a TempUmgebung, whose file the marker path must match.
 */
#include "util/utils.h"

#include "fixtures/tempumgebung.h"

#include <QtTest>

using namespace corvane;

// Lets TSchrift be used as a QTest table column.
Q_DECLARE_METATYPE(TSchrift)

// The shared helpers: time, version texts, switches, paths, fonts and
// colours, host lookup and the default language.
class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void sekundenInZeit_data()
    {
        QTest::addColumn<int>("sekunden");
        QTest::addColumn<QTime>("zeit");
        QTest::newRow("Mitternacht") << 0 << QTime(0, 0, 0);
        QTest::newRow("eine Stunde, eine Minute, eine Sekunde") << 3661 << QTime(1, 1, 1);
        QTest::newRow("letzte Sekunde") << 86399 << QTime(23, 59, 59);
        // A full day of 86400 seconds and a negative count both come back as midnight.
        QTest::newRow("24 Stunden") << 86400 << QTime(0, 0, 0);
        QTest::newRow("negativ") << -1 << QTime(0, 0, 0);
    }
    void sekundenInZeit()
    {
        QFETCH(int, sekunden);
        QFETCH(QTime, zeit);
        // SekundenInZeit returns a fraction of a day; multiplying by SekundenProTag and rounding
        // turns it back into whole seconds.
        QCOMPARE(qRound(SekundenInZeit(sekunden) * SekundenProTag), QTime(0, 0).secsTo(zeit));
    }

    void version_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("zahl");
        QTest::addColumn<QString>("text");
        // The number joins the decimal digits of major, minor and release: 1,0,8 gives 108 and
        // 1,10,2 gives 1102; the text puts the point after major, as in V 1.102.
        QTest::newRow("1.0.8") << 1 << 0 << 8 << 0 << 108 << "V 1.08";
        QTest::newRow("1.10.2") << 1 << 10 << 2 << 0 << 1102 << "V 1.102";
        // Flag 2 adds the internal test suffix and flag 1 the debug suffix; with both bits set no
        // suffix is added.
        QTest::newRow("Vorabversion") << 2 << 3 << 4 << 2 << 234 << "V 2.34 interne Testversion";
        QTest::newRow("Debugversion") << 2 << 3 << 4 << 1 << 234 << "V 2.34 Debugversion";
        QTest::newRow("beide Bits") << 2 << 3 << 4 << 3 << 234 << "V 2.34";
        // The joined digits do not fit an int, so the number falls back to 0 while the text is
        // still built.
        QTest::newRow("zu gross fuer int") << 65535 << 65535 << 65535 << 0 << 0 << "V 65535.6553565535";
    }
    void version()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, release);
        QFETCH(int, flags);
        const TVersionsinfo v{major, minor, release, flags};
        QTEST(VersionAlsZahl(v), "zahl");
        QTEST(VersionAlsText(v), "text");
    }

    void parameterVorhanden_data()
    {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QString>("schalter");
        QTest::addColumn<bool>("grossKlein");
        QTest::addColumn<bool>("mitPraefix");
        QTest::addColumn<bool>("erwartet");
        const QStringList p{"/opt/corvane"};
        // The switch may carry / or - as prefix or none, and case is ignored unless grossKlein is
        // set.
        QTest::newRow("/FAILSAFE") << p + QStringList{"/FAILSAFE"} << "failsafe" << false << true << true;
        QTest::newRow("-test") << p + QStringList{"x", "-test"} << "Test" << false << true << true;
        QTest::newRow("bare") << p + QStringList{"TEST"} << "Test" << false << true << true;
        // With mitPraefix false a prefixed argument does not match.
        QTest::newRow("ohne Praefix erlaubt") << p + QStringList{"/test"} << "Test" << false << false << false;
        QTest::newRow("gross/klein streng") << p + QStringList{"test"} << "Test" << true << true << false;
        // A list holding only one entry never matches, but with two or more entries the first is
        // checked as well.
        QTest::newRow("keine Argumente") << QStringList{"failsafe"} << "failsafe" << false << true << false;
        QTest::newRow("Programm zaehlt mit") << QStringList{"failsafe", "x"} << "failsafe" << false << true << true;
        // Only one prefix character is stripped and the rest must equal the whole switch, so
        // --test and /testen fail.
        QTest::newRow("doppelter Praefix") << p + QStringList{"--test"} << "Test" << false << true << false;
        QTest::newRow("Teilwort") << p + QStringList{"/testen"} << "Test" << false << true << false;
    }
    void parameterVorhanden()
    {
        QFETCH(QStringList, argumente);
        QFETCH(QString, schalter);
        QFETCH(bool, grossKlein);
        QFETCH(bool, mitPraefix);
        QTEST(ParameterVorhanden(argumente, schalter, grossKlein, mitPraefix), "erwartet");
    }

    void pfadeUndLeerzeichen()
    {
        // Only blanks are removed; the tab stays.
        QCOMPARE(OhneLeerzeichen(" 12 34 \t"), QStringLiteral("1234\t"));
        QCOMPARE(PfadRelativZumProgramm("/prog/Bilder/a.gif", "/prog"), QStringLiteral("Bilder/a.gif"));
        QCOMPARE(PfadRelativZumProgramm("/prog/Bilder/a.gif", "/prog/"), QStringLiteral("Bilder/a.gif"));
        QCOMPARE(PfadRelativZumProgramm("/andere/a.gif", "/prog/"), QStringLiteral("/andere/a.gif"));
        // The program folder is removed with or without a trailing slash, and only when it matches
        // case for case.
        QCOMPARE(PfadRelativZumProgramm("/Prog/a.gif", "/prog/"), QStringLiteral("/Prog/a.gif"));
        QVERIFY(ProgrammOrdner().endsWith('/'));
    }

    void stringToFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TSchrift>("erwartet");
        // Same as the start value in stringToFont; rows that stop reading early expect parts of it
        // unchanged.
        const TSchrift start{"Tahoma", 8, false, true, false, false, 0x00FF00};
        // The text is name, size, four style characters and colour, split by commas; only '1' sets
        // a style, so 'x' reads as off.
        QTest::newRow("vollstaendig") << "Arial,10,1x01,clRed" << TSchrift{"Arial", 10, true, false, false, true, 0x0000FF};
        // A style of fewer than four characters stops reading after the size: styles and colour
        // keep their start values.
        QTest::newRow("Stil zu kurz") << "Arial,10,10,clRed" << TSchrift{"Arial", 10, false, true, false, false, 0x00FF00};
        QTest::newRow("nur Name") << "Arial" << start;
        // Without a comma after it the size is not read either.
        QTest::newRow("Name und Rest ohne Komma") << "Arial,10" << TSchrift{"Arial", 8, false, true, false, false, 0x00FF00};
        // An unreadable size stops reading right after the name.
        QTest::newRow("Groesse keine Zahl") << "Arial,big,0000,clRed" << TSchrift{"Arial", 8, false, true, false, false, 0x00FF00};
        QTest::newRow("Name mit Leerzeichen, Hexfarbe") << "Courier New,12,0110,$00FF8000"
                                                        << TSchrift{"Courier New", 12, false, true, true, false, 0x00FF8000};
        // A decimal colour is taken as a signed 32-bit value, so -16777211 becomes 0xFF000005, the
        // value clWindow stands for in the next row.
        QTest::newRow("Dezimalfarbe") << "A,9,0000,-16777211" << TSchrift{"A", 9, false, false, false, false, 0xFF000005};
        // An unreadable colour keeps the previous colour, while the styles before it still apply.
        QTest::newRow("Farbe unlesbar") << "A,9,1111,Gruen" << TSchrift{"A", 9, true, true, true, true, 0x00FF00};
        // Colour names are matched regardless of case.
        QTest::newRow("Farbname gross/klein") << "A,9,0000,CLWINDOW" << TSchrift{"A", 9, false, false, false, false, 0xFF000005};
    }
    void stringToFont()
    {
        QFETCH(QString, text);
        QFETCH(TSchrift, erwartet);
        TSchrift schrift{"Tahoma", 8, false, true, false, false, 0x00FF00};
        StringToFont(text, schrift);
        QCOMPARE(schrift, erwartet);
    }

    void fontToString()
    {
        QCOMPARE(FontToString(TSchrift{"Tahoma", 14, true, false, false, false, 0}), QStringLiteral("Tahoma,14,1000,clBlack"));
        const TSchrift schrift{"Courier New", -11, false, true, true, true, 0x00FF8000};
        // A negative size is written as is, and reading the text back gives the same TSchrift.
        QCOMPARE(FontToString(schrift), QStringLiteral("Courier New,-11,0111,$00FF8000"));
        TSchrift gelesen;
        StringToFont(FontToString(schrift), gelesen);
        QCOMPARE(gelesen, schrift);
    }

    void farbtexte_data()
    {
        QTest::addColumn<quint32>("farbe");
        QTest::addColumn<QString>("text");
        QTest::newRow("clBlack") << 0x000000u << "clBlack";
        QTest::newRow("clRed") << 0x0000FFu << "clRed";
        QTest::newRow("clMedGray") << 0xA4A0A0u << "clMedGray";
        QTest::newRow("clScrollBar") << 0xFF000000u << "clScrollBar";
        QTest::newRow("clWindow") << 0xFF000005u << "clWindow";
        QTest::newRow("clMenuBar") << 0xFF00001Eu << "clMenuBar";
        QTest::newRow("clDefault") << 0x20000000u << "clDefault";
        QTest::newRow("clNone") << 0x1FFFFFFFu << "clNone";
        // Colours without a name are written as $ and eight upper-case hex digits; TextAlsFarbe
        // reads both forms back to the same value.
        QTest::newRow("ohne Namen") << 0x00FF8000u << "$00FF8000";
        QTest::newRow("Systemfarbe ohne Namen") << 0xFF000040u << "$FF000040";
    }
    void farbtexte()
    {
        QFETCH(quint32, farbe);
        QFETCH(QString, text);
        QCOMPARE(FarbeAlsText(farbe), text);
        // Starts from an unrelated value so the compare shows TextAlsFarbe really wrote the
        // result.
        quint32 gelesen = 12345;
        QVERIFY(TextAlsFarbe(text, gelesen));
        QCOMPARE(gelesen, farbe);
    }

    void fusszeile()
    {
        QStringList text{"Hallo"};
        EmailFusszeileAnhaengen(text);
        // Two blank lines separate the footer line from the text.
        QCOMPARE(text, (QStringList{"Hallo", "", "", "Diese Email wurde automatisch durch Corvane erstellt"}));
    }

    void hostname()
    {
        QString adresse = QStringLiteral("unberuehrt");
        // An empty host fails and leaves the output untouched.
        QVERIFY(!HostnameZuIPAdresse(QString(), adresse));
        QCOMPARE(adresse, QStringLiteral("unberuehrt"));
        QVERIFY(HostnameZuIPAdresse("127.0.0.1", adresse));
        QCOMPARE(adresse, QStringLiteral("127.0.0.1"));
        adresse.clear();
        QVERIFY(HostnameZuIPAdresse("localhost", adresse));
        // Only the 127. prefix is checked, since localhost can resolve to any loopback address.
        QVERIFY2(adresse.startsWith("127."), qPrintable(adresse));
    }

    void standardSprache_data()
    {
        QTest::addColumn<QString>("aktuell");
        QTest::addColumn<QStringList>("installiert");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("deutsch") << "de_DE" << QStringList{"de", "en", "fr"} << "de";
        // The first installed code whose language matches wins, so fr is taken although fr_CH is
        // installed as well.
        QTest::newRow("erste passende") << "fr_CH" << QStringList{"de", "fr", "fr_CH"} << "fr";
        // With no matching or no installed catalogue the default is en.
        QTest::newRow("keine passt") << "pl_PL" << QStringList{"de", "fr"} << "en";
        QTest::newRow("keine Kataloge") << "de_DE" << QStringList{} << "en";
    }
    void standardSprache()
    {
        QFETCH(QString, aktuell);
        QFETCH(QStringList, installiert);
        QTEST(StandardSprache(aktuell, installiert), "erwartet");
    }

    void shutdownMarker()
    {
        test::TempUmgebung umgebung;
        const QString pfad = umgebung.datei("Halvernshutdown");
        QCOMPARE(ShutdownMarkerPfad(), pfad);
        ShutdownMarkerSetzen(false); // missing file: no error
        {
            QFile alt(pfad);
            QVERIFY(alt.open(QIODevice::WriteOnly));
            alt.write("alt");
        }
        // Setting the marker replaces the old content with an empty file.
        ShutdownMarkerSetzen(true);
        QVERIFY(QFileInfo::exists(pfad));
        QCOMPARE(QFileInfo(pfad).size(), 0);
        ShutdownMarkerSetzen(false);
        // Clearing the marker removes the file.
        QVERIFY(!QFileInfo::exists(pfad));
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"

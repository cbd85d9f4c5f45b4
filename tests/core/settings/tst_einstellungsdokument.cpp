/*
 * Tests the settings document in four areas: how the typed readers convert stored text, how
 * damaged or hostile input is parsed, how values and element names survive a write/read round
 * trip, and how saving replaces a file on disk. Most checks build a document in memory, serialise
 * it with AlsXml, parse it again with AusXml, and then query it with Suche or the LeseEinstellung
 * helpers.
 */
#include "settings/einstellungsdokument.h"

#include <QtTest>

using namespace corvane;

// The settings document: bad files never fail loudly and keep what they hold;
// writing escapes what XML needs and drops what it cannot carry; the typed
// readers convert or fall back to the caller's default.
class TestEinstellungsdokument : public QObject {
    Q_OBJECT

    static QString Wert(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel)
    {
        // Suche leaves its output untouched when nothing matches, so this sentinel tells a missing
        // key apart from a key whose value is empty.
        QString wert = QStringLiteral("<fehlt>");
        xml.Suche(abschnitt, schluessel, wert);
        return wert;
    }

private slots:
    void leser()
    {
        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<CorvaneSetting>"
            "<Allgemein><EmailPort>25</EmailPort><Wahr>True</Wahr><Minus>-1</Minus><Eins>1</Eins>"
            "<Null>0</Null><Komma>12,5</Komma><Punkt>12.5</Punkt><Leer></Leer><Text> a b </Text>"
            "<Kaputt>12x</Kaputt><Hex>$FF000005</Hex><Farbe>-16777211</Farbe></Allgemein>"
            "<allgemein><Timeout>1</Timeout></allgemein>"
            "<Allgemein><Timeout>750</Timeout><EmailPort>99</EmailPort></Allgemein>"
            "</CorvaneSetting>");
        QVERIFY(xml.Fehlerfrei());
        const QString a = QStringLiteral("Allgemein");
        // A later section of the same name serves only keys the earlier one lacks.
        QCOMPARE(LeseEinstellungInteger(xml, a, "Timeout", 5), 750);
        QCOMPARE(LeseEinstellungInteger(xml, a, "EmailPort", 5), 25);
        QCOMPARE(LeseEinstellungInteger(xml, "allgemein", "EmailPort", 5), 5);
        QCOMPARE(LeseEinstellungInteger(xml, a, "Fehlt", 5), 5);
        // "12x" is rejected whole rather than read as 12, so the default comes back.
        QCOMPARE(LeseEinstellungInteger(xml, a, "Kaputt", 5), 5);
        QCOMPARE(LeseEinstellungInteger(xml, a, "Farbe", 5), -16777211);
        // The $ prefix is read as hex and wrapped to signed 32 bits: 0x100000000 - 0xFF000005 =
        // 16777211, so the result is -16777211, the same as the decimal Farbe entry.
        QCOMPARE(LeseEinstellungInteger(xml, a, "Hex", 5), -16777211);

        // Only numbers convert: -1 and 1 give true and 0 gives false, while the present but
        // non-numeric "True" yields false instead of the default.
        QCOMPARE(LeseEinstellungBoolean(xml, a, "Wahr", true), false);
        QCOMPARE(LeseEinstellungBoolean(xml, a, "Minus", false), true);
        QCOMPARE(LeseEinstellungBoolean(xml, a, "Eins", false), true);
        QCOMPARE(LeseEinstellungBoolean(xml, a, "Null", true), false);
        QCOMPARE(LeseEinstellungBoolean(xml, a, "Fehlt", true), true);

        // An empty element is a present value, so it yields an empty string and not the default,
        // and surrounding spaces in Text are kept.
        QCOMPARE(LeseEinstellungString(xml, a, "Leer", "x"), QString());
        QCOMPARE(LeseEinstellungString(xml, a, "Text", "x"), QStringLiteral(" a b "));
        QCOMPARE(LeseEinstellungString(xml, a, "Fehlt", "x"), QStringLiteral("x"));

        // Both comma and point are accepted as the decimal separator.
        QCOMPARE(LeseEinstellungFloat(xml, a, "Komma", 0), 12.5);
        QCOMPARE(LeseEinstellungFloat(xml, a, "Punkt", 0), 12.5);
        QCOMPARE(LeseEinstellungFloat(xml, a, "Kaputt", 3.5), 3.5);
        QCOMPARE(LeseEinstellungFloat(xml, a, "Fehlt", 3.5), 3.5);

        QString wert = QStringLiteral("unberuehrt");
        // On a miss, SucheEinstellung returns false and leaves the output argument exactly as it
        // was.
        QVERIFY(!SucheEinstellung(xml, "Fehlt", "Timeout", wert));
        QCOMPARE(wert, QStringLiteral("unberuehrt"));
    }

    void floatUnterDeutschemGebietsschema()
    {
        // The current default locale is captured before the switch so it can be restored for the
        // later tests.
        const QLocale alt;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TEinstellungsDokument xml;
        xml.NeuerAbschnitt("A").SchreibeFloat("Wert", 1234.56);
        QString text;
        QVERIFY(xml.Suche("A", "Wert", text));
        // Under a German default locale, SchreibeFloat rounds to one decimal and uses a comma:
        // 1234.56 becomes "1234,6".
        QCOMPARE(text, QStringLiteral("1234,6"));
        const TEinstellungsDokument gelesen = TEinstellungsDokument::AusXml(xml.AlsXml());
        QCOMPARE(LeseEinstellungFloat(gelesen, "A", "Wert", 0), 1234.6);
        QLocale::setDefault(alt);
    }

    void schlechteEingaben_data()
    {
        QTest::addColumn<QByteArray>("daten");
        QTest::addColumn<QString>("timeout");  // value of Allgemein/Timeout
        QTest::addColumn<QString>("port");     // value of Allgemein/EmailPort
        const QByteArray kopf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CorvaneSetting>\n  <Allgemein>\n";
        // Each row gives the input and the expected Timeout and EmailPort; a key read before the
        // damage must survive, and anything after it must be absent.
        QTest::newRow("leer") << QByteArray() << "<fehlt>" << "<fehlt>";
        QTest::newRow("nur Wurzel") << QByteArray("<CorvaneSetting/>") << "<fehlt>" << "<fehlt>";
        QTest::newRow("abgeschnitten im Wert")
            << kopf + "    <Timeout>750</Timeout>\n    <EmailPort>4" << "750" << "<fehlt>";
        QTest::newRow("abgeschnitten im Tag") << kopf + "    <Timeout>750</Timeout>\n    <Email" << "750" << "<fehlt>";
        // Unreadable bytes from the start give an empty document rather than a failure.
        QTest::newRow("Binaerdaten") << QByteArray("\x00\x01\xff\xfe<\x00>\x80", 8) << "<fehlt>" << "<fehlt>";
        QTest::newRow("Binaerdaten nach gutem Anfang")
            << kopf + "<Timeout>750</Timeout>" + QByteArray("\x00\x01\xff", 3) << "750" << "<fehlt>";
        // There is no declaration and the bytes are not valid UTF-8, yet the whole document is
        // read, including EmailPort after the odd byte.
        QTest::newRow("Latin-1 ohne Erklaerung")
            << QByteArray("<CorvaneSetting><Allgemein><Timeout>750</Timeout><Name>Ger\xe4t</Name>"
                          "<EmailPort>25</EmailPort></Allgemein></CorvaneSetting>")
            << "750" << "25";
        QTest::newRow("ein kaputtes Byte in UTF-8")
            << kopf + "<Timeout>750</Timeout><Name>Ger\xe4t</Name><EmailPort>25</EmailPort></Allgemein></CorvaneSetting>"
            << "750" << "25";
        // Parsing stops at the undefined entity, keeping Timeout and losing EmailPort.
        QTest::newRow("unbekannte Entitaet")
            << kopf + "<Timeout>750</Timeout><X>&unbekannt;</X><EmailPort>25</EmailPort>" << "750" << "<fehlt>";
        QTest::newRow("unbekannte Schluessel und Text zwischen Abschnitten")
            << QByteArray("<R>text<Allgemein>x<Neu>1</Neu><Timeout>750</Timeout></Allgemein>y<Z/></R>") << "750" << "<fehlt>";
        // Only a key's own text counts and text inside child elements is dropped: "7" + "50" gives
        // 750, not 7050, and the nested b/c leaves just 25.
        QTest::newRow("verschachtelter Schluessel")
            << QByteArray("<R><Allgemein><Timeout>7<a>0</a>50</Timeout><EmailPort><b><c/></b>25</EmailPort></Allgemein></R>")
            << "750" << "25";
        // 100000 unclosed nested tags must not stop the parse from returning, and the key read
        // before them is kept.
        QByteArray tief = "<R><Allgemein><Timeout>750</Timeout>";
        for (int i = 0; i < 100000; ++i)
            tief += "<t>";
        QTest::newRow("tief verschachtelt") << tief << "750" << "<fehlt>";
        // Content after the first root element is ignored.
        QTest::newRow("zweite Wurzel")
            << QByteArray("<R><Allgemein><Timeout>750</Timeout></Allgemein></R><R><Allgemein><EmailPort>25</EmailPort></Allgemein></R>")
            << "750" << "<fehlt>";
    }
    void schlechteEingaben()
    {
        QFETCH(QByteArray, daten);
        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(daten);
        QTEST(Wert(xml, "Allgemein", "Timeout"), "timeout");
        QTEST(Wert(xml, "Allgemein", "EmailPort"), "port");
    }

    void latin1Text()
    {
        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(
            "<R><Allgemein><Name>Ger\xe4t</Name></Allgemein></R>");
        // The byte in Name decodes as ä, and the document still counts as error-free.
        QCOMPARE(Wert(xml, "Allgemein", "Name"), QString::fromUtf8("Gerät"));
        QVERIFY(xml.Fehlerfrei());
    }

    void grosseDatei()
    {
        // About 50 MB in one section: read completely, duplicates keep the first value.
        QByteArray daten = "<R><Allgemein><Timeout>750</Timeout>";
        const QByteArray zeile = "<Schluessel>" + QByteArray(1000, 'x') + "</Schluessel>\n";
        // Reserving first avoids repeated reallocation while the buffer grows in lines of 1026
        // bytes (12 + 1000 + 14), about 51,000 of them.
        daten.reserve(51 * 1024 * 1024);
        while (daten.size() < 50 * 1024 * 1024)
            daten += zeile;
        daten += "<EmailPort>25</EmailPort></Allgemein></R>";
        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(daten);
        QVERIFY(xml.Fehlerfrei());
        QCOMPARE(Wert(xml, "Allgemein", "EmailPort"), QStringLiteral("25"));
        // The repeated key returns its first occurrence, still 1000 characters long.
        QCOMPARE(Wert(xml, "Allgemein", "Schluessel").size(), 1000);
    }

    void schreibenUndLesen()
    {
        TEinstellungsDokument dokument;
        TEinstellungsAbschnitt &a = dokument.NeuerAbschnitt("Allgemein");
        // Leading and trailing spaces, markup characters, quotes, CR LF and tab must all come back
        // unchanged.
        const QString sonderzeichen = QStringLiteral("  <a & \"b\">\r\n'c'\t ");
        a.Schreibe("Text", sonderzeichen);
        // Control characters, the lone surrogate and U+FFFF cannot be carried in XML and are
        // dropped on write, leaving "abcd".
        a.Schreibe("Steuerzeichen", QStringLiteral("a\x01" "b\x1f" "c") + QChar(0xD800) + QStringLiteral("d") + QChar(0xFFFF));
        a.Schreibe("Emoji", QString::fromUtf8("\xF0\x9F\x94\x8B"));
        a.Schreibe("Leer", QString());
        a.SchreibeBoolean("Wahr", true);
        a.SchreibeBoolean("Falsch", false);
        a.SchreibeFloat("Zahl", 1234.56);
        a.SchreibeFloat("KleinNegativ", -0.01);
        a.Schreibe("Int", -16777211);
        // A second section of the same name is written separately; reading back keeps both (size
        // 2), and Text still resolves to the first section's value.
        dokument.NeuerAbschnitt("Allgemein").Schreibe("Text", "zweiter");

        const QByteArray xmlText = dokument.AlsXml();
        // The expected output is a UTF-8 declaration, the CorvaneSetting root, and two spaces of
        // indentation per level.
        QVERIFY(xmlText.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CorvaneSetting>\n  <Allgemein>\n    <Text>"));
        const TEinstellungsDokument gelesen = TEinstellungsDokument::AusXml(xmlText);
        QVERIFY(gelesen.Fehlerfrei());
        QCOMPARE(gelesen.Wurzelname, QStringLiteral("CorvaneSetting"));
        QCOMPARE(Wert(gelesen, "Allgemein", "Text"), sonderzeichen);
        QCOMPARE(Wert(gelesen, "Allgemein", "Steuerzeichen"), QStringLiteral("abcd"));
        QCOMPARE(Wert(gelesen, "Allgemein", "Emoji"), QString::fromUtf8("\xF0\x9F\x94\x8B"));
        QCOMPARE(Wert(gelesen, "Allgemein", "Leer"), QString());
        // Booleans are stored as -1 and 0.
        QCOMPARE(Wert(gelesen, "Allgemein", "Wahr"), QStringLiteral("-1"));
        QCOMPARE(Wert(gelesen, "Allgemein", "Falsch"), QStringLiteral("0"));
        QCOMPARE(Wert(gelesen, "Allgemein", "Zahl"), QStringLiteral("1234.6"));
        // Without the German locale a point is used, and -0.01 rounds to "0.0" with no sign.
        QCOMPARE(Wert(gelesen, "Allgemein", "KleinNegativ"), QStringLiteral("0.0"));
        QCOMPARE(Wert(gelesen, "Allgemein", "Int"), QStringLiteral("-16777211"));
        QCOMPARE(gelesen.Abschnitte().size(), size_t(2));
    }

    void elementnamen_data()
    {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("name");
        QTest::newRow("schlicht") << "FT4A7B2C" << "FT4A7B2C";
        // Spaces are removed rather than escaped.
        QTest::newRow("Leerzeichen") << "12 34" << "1234";
        QTest::newRow("Punkt, Strich, Unterstrich") << "A-1.2_3" << "A-1.2_3";
        QTest::newRow("Umlaut") << QString::fromUtf8("Kühl1") << QString::fromUtf8("Kühl1");
        // Characters not allowed in a name become _x followed by four hex digits and an
        // underscore.
        QTest::newRow("Schraegstrich") << "A/B" << "A_x002F_B";
        QTest::newRow("Doppelpunkt") << "A:B" << "A_x003A_B";
        QTest::newRow("Steuerzeichen und Tab") << "A\x01\tB" << "A_x0001__x0009_B";
        // An existing "_x" followed by hex has its underscore escaped as _x005F_, so the encoded
        // name stays unambiguous; "_xyz" has no hex and stays as it is.
        QTest::newRow("Kodierung als Text") << "A_x002F_B" << "A_x005F_x002F_B";
        QTest::newRow("Unterstrich-x ohne Hex") << "A_xyz" << "A_xyz";
        QTest::newRow("Klammern, Raute") << "(#1)" << "_x0028__x0023_1_x0029_";
    }
    void elementnamen()
    {
        QFETCH(QString, serie);
        QFETCH(QString, name);
        QCOMPARE(SeriennummerAlsElementname(serie), name);
        // The name stands in a real file and is found again.
        TEinstellungsDokument dokument;
        // The letter prefix makes the element name valid even when the serial starts with a digit
        // or an escape, as "1234" would.
        dokument.NeuerAbschnitt("Ladegeraet_" + SeriennummerAlsElementname(serie)).Schreibe("Art", "3");
        const TEinstellungsDokument gelesen = TEinstellungsDokument::AusXml(dokument.AlsXml());
        QVERIFY2(gelesen.Fehlerfrei(), qPrintable(gelesen.Fehlertext()));
        QCOMPARE(Wert(gelesen, "Ladegeraet_" + name, "Art"), QStringLiteral("3"));
    }

    void speichernErsetztDatei()
    {
        QTemporaryDir ordner;
        const QString pfad = ordner.filePath("Corvane.settings");
        {
            QFile alt(pfad);
            QVERIFY(alt.open(QIODevice::WriteOnly));
            // A larger existing file checks that Speichern replaces the content rather than
            // overwriting only part of it.
            alt.write(QByteArray(100000, 'x'));
        }
        TEinstellungsDokument dokument;
        dokument.NeuerAbschnitt("Allgemein").Schreibe("Timeout", 750);
        QVERIFY(dokument.Speichern(pfad));
        const TEinstellungsDokument gelesen = TEinstellungsDokument::AusDatei(pfad);
        QVERIFY(gelesen.Fehlerfrei());
        QCOMPARE(Wert(gelesen, "Allgemein", "Timeout"), QStringLiteral("750"));
        // Only the target file remains in the directory, with no leftover side files.
        QCOMPARE(QDir(ordner.path()).entryList(QDir::Files), QStringList{"Corvane.settings"});

        // Saving into a directory that does not exist reports false, and loading a missing file is
        // not error-free.
        QVERIFY(!dokument.Speichern(ordner.filePath("fehlt/Corvane.settings")));
        QVERIFY(!TEinstellungsDokument::AusDatei(ordner.filePath("fehlt.settings")).Fehlerfrei());
    }
};

// The test runs under a core application without GUI support.
QTEST_GUILESS_MAIN(TestEinstellungsdokument)
#include "tst_einstellungsdokument.moc"

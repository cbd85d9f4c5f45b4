/*
 * Tests the line-protocol helpers as plain functions: building and checking checksums, encoding a
 * line for the wire, deriving the answer key of a command, matching an answer in a receive buffer
 * and reading fields and numbers from an answer. Most cases are table rows whose _data slot feeds
 * the test slot of the same name.
 */
#include "charger/befehle.h"

#include <QtTest>

using namespace corvane;

// Checksums, answer matching and field access of the charger line protocol.
class TestBefehle : public QObject {
    Q_OBJECT
private slots:
    void pruefsumme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summe");
        // The sum is zero-padded to five digits, so empty text gives five zeros.
        QTest::newRow("leer") << "" << "00000";
        // The sum adds code values: 63 + 48 + 48 + 50 = 209, written as 00209.
        QTest::newRow("?002") << "?002" << "00209";
        // 1000 times 'z' (122) is 122000; the sum keeps all six digits and is not cut.
        QTest::newRow("mehr als fuenf Stellen") << QString(1000, QLatin1Char('z')) << "122000";
        // The sum runs over UTF-16 code units: U+00E4 is one unit of 228, not the two UTF-8 bytes.
        QTest::newRow("UTF-16 code units") << QString::fromUtf8("\xc3\xa4") << "00228";
    }
    void pruefsumme()
    {
        QFETCH(QString, text);
        QFETCH(QString, summe);
        QCOMPARE(bildepruefsumme(text), summe);
    }

    // The checksum of the text is appended directly after it.
    void befehlMitPruefsumme() { QCOMPARE(MitPruefsumme(u"?002"), QStringLiteral("?00200209")); }

    // The bytes of a line on the wire.
    void zeilenende()
    {
        QCOMPARE(MitZeilenende({u"?00200209"}), QByteArray("?00200209\r\n"));
        // Parts are joined with nothing between them before CR LF is appended.
        QCOMPARE(MitZeilenende({u"*002V1.35", u"01873"}), QByteArray("*002V1.3501873\r\n"));
        // Bytes are Latin-1: U+00E4 becomes 0xE4, and the euro sign, which has no Latin-1 byte,
        // becomes '?'.
        QCOMPARE(MitZeilenende({QString::fromUtf8("\xc3\xa4\xe2\x82\xac")}), QByteArray("\xe4?\r\n"));
        QCOMPARE(MitZeilenende({}), QByteArray("\r\n"));
    }

    void pruefsummeKorrekt_data()
    {
        QTest::addColumn<QString>("puffer");
        QTest::addColumn<bool>("korrekt");
        const QString rumpf = QStringLiteral("*002V3.02");
        const QString summe = bildepruefsumme(rumpf);
        QTest::newRow("korrekt") << rumpf + summe + "\r\n" << true;
        QString falsch = summe;
        // Raises the last digit by one, with 9 wrapping to 0, so it stays a digit but no longer
        // matches.
        falsch[4] = QChar(falsch[4].unicode() == '9' ? '0' : falsch[4].unicode() + 1);
        QTest::newRow("eine Ziffer daneben") << rumpf + falsch + "\r\n" << false;
        QTest::newRow("ohne CR LF") << rumpf + summe << false;
        // A sum of six digits never fits the five places, not even its tail.
        QTest::newRow("sechsstellige Summe") << QString(1000, QLatin1Char('z')) + "22000\r\n" << false;
        // Too short to hold five checksum digits before CR LF.
        QTest::newRow("zu kurz") << "\r\n" << false;
        QTest::newRow("leer") << "" << false;
    }
    void pruefsummeKorrekt()
    {
        QFETCH(QString, puffer);
        QFETCH(bool, korrekt);
        QCOMPARE(PruefsummeKorrekt(puffer), korrekt);
    }

    void schluessel_data()
    {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("schluessel");
        QTest::newRow("Befehl") << "?00200209" << "*002";
        // The SETTIMEOUT prefix is skipped; the key is '*' and the three characters after '?'.
        QTest::newRow("mit SETTIMEOUT") << "SETTIMEOUT16000?07500000" << "*075";
        // A control line yields '*' and the three characters after its leading colon.
        QTest::newRow("Steuerzeile") << ":PIPE:PROGSERIAL:\tX\t000" << "*PIP";
    }
    void schluessel()
    {
        QFETCH(QString, befehl);
        QFETCH(QString, schluessel);
        QCOMPARE(AntwortSchluessel(befehl), schluessel);
    }

    void abgleich_data()
    {
        QTest::addColumn<QString>("puffer");
        QTest::addColumn<bool>("mustDelete");
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<QString>("danach");
        const QString antwort = MitPruefsumme(u"*002V3.02") + "\r\n";
        const QString fremd = MitPruefsumme(u"*005004") + "\r\n";
        QTest::newRow("leer") << "" << true << int(Abgleich::Warten) << "";
        // With mustDelete the buffer is cut down to the matching answer, so the earlier foreign
        // line goes.
        QTest::newRow("Antwort wird geschnitten") << fremd + antwort << true << int(Abgleich::Angenommen) << antwort;
        QTest::newRow("ohne Loeschen bleibt alles") << fremd + antwort << false << int(Abgleich::Angenommen) << fremd + antwort;
        QTest::newRow("fremde Antwort") << fremd << true << int(Abgleich::Warten) << fremd;
        // A matching answer without its CR LF keeps the matcher waiting.
        QTest::newRow("ohne Zeilenende") << antwort.chopped(2) << true << int(Abgleich::Warten) << antwort.chopped(2);
        QTest::newRow("Lesefehler") << "*Lesefehler\r\n" << true << int(Abgleich::Fehlerzeile) << "*Lesefehler\r\n";
        // An error line is recognised even before its CR LF arrives.
        QTest::newRow("Daneben ohne CR LF") << "*Daneben" << true << int(Abgleich::Fehlerzeile) << "*Daneben";
        QString kaputt = antwort;
        // Flips the last checksum digit, just before CR LF, between 1 and 2; a bad sum is rejected
        // and the buffer is left as it was.
        kaputt[kaputt.size() - 3] = QLatin1Char(kaputt[kaputt.size() - 3] == QLatin1Char('1') ? '2' : '1');
        QTest::newRow("Pruefsumme falsch") << kaputt << true << int(Abgleich::Verworfen) << kaputt;
    }
    void abgleich()
    {
        QFETCH(QString, puffer);
        QFETCH(bool, mustDelete);
        QFETCH(int, ergebnis);
        QFETCH(QString, danach);
        QCOMPARE(int(PruefeAntwort(puffer, u"*002", mustDelete)), ergebnis);
        QCOMPARE(puffer, danach);
    }

    void felder()
    {
        const QString antwort = MitPruefsumme(u"*03448123;01234;00025") + "\r\n";
        // Positions are 1-based and inclusive: 5 to 9 are indexes 4 to 8, "48123".
        QCOMPARE(Feld(antwort, 5, 9), QStringLiteral("48123"));
        QCOMPARE(Feld(antwort, 11, 15), QStringLiteral("01234"));
        QCOMPARE(Nutzdaten(antwort), QStringLiteral("48123;01234;00025"));
        // An end past the text stops at its end; 5 to 14 of a 10-character line gives the last six
        // characters.
        QCOMPARE(Feld(u"*Daneben\r\n", 5, 14), QStringLiteral("eben\r\n"));
        QCOMPARE(Feld(u"*00", 5, 9), QString());
        QCOMPARE(GanzzahlAus(u"eben"), 0);
        QCOMPARE(GanzzahlAus(u"00042"), 42);
        // A value too large for 32 bits yields 0 rather than a wrapped number.
        QCOMPARE(GanzzahlAus32(u"9999999999"), 0);
        QCOMPARE(GanzzahlAus(u"9999999999"), Q_INT64_C(9999999999));
        QCOMPARE(KommazahlAus(u"48,12"), 48.12);
        // Both comma and point are taken as the decimal separator.
        QCOMPARE(KommazahlAus(u"48.12"), 48.12);
        QCOMPARE(KommazahlAus(u"4x"), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestBefehle)
#include "tst_befehle.moc"

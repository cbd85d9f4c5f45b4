/*
 * Table-driven tests of LiesBefehlszeile and Befehlszeile. Each row gives a command line, whether
 * it parses, and the expected mode, address text and name filter. For a valid address, the numeric
 * Serveradresse must equal inet_addr of the text. A second table checks the /E hardware address
 * forms and that options after /E are still read.
 */
#include "befehlszeile.h"

#include <QtTest>

#include <arpa/inet.h>

using namespace nrc;

// Lets TModus be used as a QTest column type.
Q_DECLARE_METATYPE(nrc::TModus)

// The command line as the monitoring program and people type it.
class TestBefehlszeile : public QObject {
    Q_OBJECT
private slots:
    void lesen_data()
    {
        QTest::addColumn<QByteArray>("zeile");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<TModus>("modus");
        QTest::addColumn<QByteArray>("adresse");
        QTest::addColumn<QByteArray>("filter");

        QTest::newRow("verbinden") << QByteArray("/C /I192.168.1.20") << true << TModus::Verbinden << QByteArray("192.168.1.20") << QByteArray();
        QTest::newRow("klein geschrieben") << QByteArray("/c /i192.168.1.20") << true << TModus::Verbinden << QByteArray("192.168.1.20") << QByteArray();
        // The address must follow /I directly; a blank makes the line invalid.
        QTest::newRow("Blank nach /I") << QByteArray("/C /I 192.168.1.20") << false << TModus::Verbinden << QByteArray() << QByteArray();
        // With parts summing to 1000 the line is rejected, while parts summing to 800 in the next
        // row pass.
        QTest::newRow("Summe 1000") << QByteArray("/C /I250.250.250.250") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("Summe 800") << QByteArray("/C /I200.200.200.200") << true << TModus::Verbinden << QByteArray("200.200.200.200") << QByteArray();
        // The all-zero address is rejected.
        QTest::newRow("Summe 0") << QByteArray("/C /I0.0.0.0") << false << TModus::Verbinden << QByteArray() << QByteArray();
        // The text is kept as typed; inet_addr reads parts with a leading 0 as octal (020 is 16),
        // and Serveradresse must match that reading.
        QTest::newRow("fuehrende Nullen") << QByteArray("/C /I192.168.001.020") << true << TModus::Verbinden << QByteArray("192.168.001.020") << QByteArray();
        QTest::newRow("Teil ueber 255") << QByteArray("/C /I256.1.1.1") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("Rundruf") << QByteArray("/C /I255.255.255.255") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("riesige Zahl") << QByteArray("/C /I99999999999999999999.0.0.1") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("Name statt Adresse") << QByteArray("/C /Ideviceserver") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("verbotenes Zeichen") << QByteArray("/C /I10.0.0.5;") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("Nicht-ASCII") << QByteArray("/C /I10.0.0.\xc3\xa4") << false << TModus::Verbinden << QByteArray() << QByteArray();
        // 32 characters are rejected for /I, as they are for /P below, while 31 pass for /P.
        QTest::newRow("32 Zeichen") << QByteArray("/C /I") + QByteArray(32, '1') << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("/ im Wert") << QByteArray("/C /I10.0.0.5/D") << false << TModus::Verbinden << QByteArray() << QByteArray();
        // An address without a mode is still valid, with mode Keiner.
        QTest::newRow("Adresse ohne Modus") << QByteArray("/I10.0.0.5") << true << TModus::Keiner << QByteArray("10.0.0.5") << QByteArray();
        QTest::newRow("unbekannte Option") << QByteArray("/C /I10.0.0.5 /X") << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("doppelter Schraegstrich") << QByteArray("//C") << false << TModus::Keiner << QByteArray() << QByteArray();
        // When an option repeats, the later one wins, for modes and for addresses alike.
        QTest::newRow("spaeterer Modus gewinnt") << QByteArray("/D /I10.0.0.5 /C") << true << TModus::Verbinden << QByteArray("10.0.0.5") << QByteArray();
        QTest::newRow("spaetere Adresse gewinnt") << QByteArray("/L /I10.0.0.55 /I10.0.0.6") << true << TModus::Liste << QByteArray("10.0.0.6") << QByteArray();
        // A lone slash at the end is ignored.
        QTest::newRow("/ am Ende") << QByteArray("/D /I10.0.0.5 /") << true << TModus::Trennen << QByteArray("10.0.0.5") << QByteArray();
        // /? and /h do not end parsing; the later /L still sets the mode.
        QTest::newRow("/? und /H") << QByteArray("/? /h /L") << true << TModus::Liste << QByteArray() << QByteArray();
        QTest::newRow("Namen") << QByteArray("/C /I10.0.0.5 /PA,B") << true << TModus::Verbinden << QByteArray("10.0.0.5") << QByteArray("A,B");
        QTest::newRow("Namen zu lang") << QByteArray("/C /I10.0.0.5 /P") + QByteArray(32, 'n') << false << TModus::Verbinden << QByteArray() << QByteArray();
        QTest::newRow("/I ohne Wert am Ende") << QByteArray("/C /I") << false << TModus::Verbinden << QByteArray() << QByteArray();
        // /P with no value leaves the filter empty and the next option is still read.
        QTest::newRow("/P ohne Wert") << QByteArray("/C /P /I10.0.0.5") << true << TModus::Verbinden << QByteArray("10.0.0.5") << QByteArray();
        QTest::newRow("/P mit 31 Zeichen") << QByteArray("/L /P") + QByteArray(31, 'n') << true << TModus::Liste << QByteArray() << QByteArray(31, 'n');
        QTest::newRow("Steuerzeichen") << QByteArray("/C /I10.0.0.5\x01") << false << TModus::Verbinden << QByteArray() << QByteArray();
        // An empty line is valid and leaves the mode at Keiner.
        QTest::newRow("leere Zeile") << QByteArray() << true << TModus::Keiner << QByteArray() << QByteArray();
        // Characters outside the options are skipped.
        QTest::newRow("Zeichen zwischen Optionen") << QByteArray("x/Cy z/I10.0.0.5") << true << TModus::Verbinden << QByteArray("10.0.0.5") << QByteArray();
    }
    void lesen()
    {
        QFETCH(QByteArray, zeile);
        QFETCH(bool, gueltig);
        QFETCH(TModus, modus);
        QFETCH(QByteArray, adresse);
        QFETCH(QByteArray, filter);
        TLaufKonfiguration konfig;
        // Fields are checked only for lines that parse.
        QCOMPARE(LiesBefehlszeile(zeile.toStdString(), konfig), gueltig);
        if (!gueltig)
            return;
        QCOMPARE(konfig.Modus, modus);
        QCOMPARE(QByteArray::fromStdString(konfig.Adresstext), adresse);
        QCOMPARE(QByteArray::fromStdString(konfig.Namensfilter), filter);
        // Compared in the network byte order that inet_addr returns.
        if (!adresse.isEmpty())
            QCOMPARE(konfig.Serveradresse, inet_addr(adresse.constData()));
    }

    void hardwareadresse_data()
    {
        QTest::addColumn<QByteArray>("zeile");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("modus"); // what follows is still read

        // Hex digits in either case are accepted, and /C after the address is still read.
        QTest::newRow("gemischt") << QByteArray("/E00:80:92:ab:CD:ef /C") << true << QByteArray::fromHex("008092abcdef") << QByteArray("C");
        // Blanks also separate the groups, and /L can follow without a blank.
        QTest::newRow("Blanks trennen") << QByteArray("/E00 80 92 ab CD ef/L") << true << QByteArray::fromHex("008092abcdef") << QByteArray("L");
        // A group that is not hex becomes 0xff.
        QTest::newRow("Gruppe zz") << QByteArray("/Ezz:80:92:ab:CD:ef") << true << QByteArray::fromHex("ff8092abcdef") << QByteArray();
        // A long group keeps only its lowest byte; this line has only two groups yet is valid, and
        // the missing bytes are zero.
        QTest::newRow("lange Gruppe: niedriges Byte") << QByteArray("/E00000000000012:03") << true << QByteArray::fromHex("120300000000") << QByteArray();
        // Three short groups are rejected.
        QTest::newRow("zu kurz") << QByteArray("/E00:80:92") << false << QByteArray() << QByteArray();
        QTest::newRow("sieben Gruppen") << QByteArray("/E0:1:2:3:4:5:6:789") << false << QByteArray() << QByteArray();
    }
    void hardwareadresse()
    {
        QFETCH(QByteArray, zeile);
        QFETCH(bool, gueltig);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, modus);
        TLaufKonfiguration konfig;
        QCOMPARE(LiesBefehlszeile(zeile.toStdString(), konfig), gueltig);
        if (!gueltig)
            return;
        QVERIFY(konfig.HardwareadresseBekannt);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(konfig.Hardwareadresse.data()), 6), bytes);
        // The letter column stands for the mode expected after /E; empty means Keiner.
        const TModus erwartet = modus == "C" ? TModus::Verbinden : modus == "L" ? TModus::Liste : TModus::Keiner;
        QCOMPARE(konfig.Modus, erwartet);
    }

    void argumenteWerdenZurZeile()
    {
        // The arguments after argv[0] are joined with single blanks, and the program name is left
        // out.
        const char *argv[] = {"NrConnectDev", "/C", "/I10.0.0.5"};
        QCOMPARE(Befehlszeile(3, argv), std::string("/C /I10.0.0.5"));
    }
};

QTEST_GUILESS_MAIN(TestBefehlszeile)
#include "tst_befehlszeile.moc"

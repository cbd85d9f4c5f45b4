/*
 * Tests the pure choice of an adapter's tty from a list of enumerated entries, a real enumeration
 * that must find nothing, and the rate at which TSerielleGegenstelle looks for a missing adapter.
 * The search is injected as a counting callback. Line settings texts are parsed by
 * LeseLeitungseinstellungen and compared with expected TLeitungseinstellungen values.
 */
#include "seriellegegenstelle.h"
#include "ttysuche.h"

#include <QtTest>

using namespace linkagent;

// Needed so TLeitungseinstellungen can be a QTest data column.
Q_DECLARE_METATYPE(TLeitungseinstellungen)

// Choosing the adapter's tty from an enumeration, and the line settings text.
class TestTtysuche : public QObject {
    Q_OBJECT
private slots:
    void waehlen_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("tty");
        QTest::newRow("the FTDI adapter") << "FT1" << "/dev/ttyUSB1";
        QTest::newRow("second adapter") << "FT2" << "/dev/ttyUSB2";
        QTest::newRow("same serial, other maker") << "OTHER" << "";
        QTest::newRow("case matters in the serial") << "ft1" << "";
        QTest::newRow("unknown") << "NOPE" << "";
        QTest::newRow("empty serial") << "" << "";
    }
    void waehlen()
    {
        QFETCH(QString, serial);
        QFETCH(QString, tty);
        // Only entries with vendor 0403, a non-empty path and an exactly matching serial are
        // chosen. "OTHER" exists only under other vendors, "ft1" differs in case, "NOPE" has no
        // path, and an empty serial does not match the 0403 entry with an empty serial.
        const QList<TTtyEintrag> aufzaehlung{
            {"/dev/ttyACM0", "2341", "OTHER"},
            {"/dev/ttyUSB0", "0403", ""},
            {"/dev/ttyUSB1", "0403", "FT1"},
            {"/dev/ttyUSB2", "0403", "FT2"},
            {"/dev/ttyUSB3", "067b", "OTHER"},
            {"", "0403", "NOPE"},
        };
        // No match yields an empty string, not an error.
        QCOMPARE(WaehleTty(aufzaehlung, serial), tty);
    }

    void echteAufzaehlungLaeuft()
    {
        // No FTDI adapter on a build machine: the lookup must simply find nothing.
        QCOMPARE(FindeTty(QStringLiteral("NO-SUCH-ADAPTER-0")), QString());
    }

    // A missing adapter is looked for at most about once a second, however
    // many requests come; ENUMERATE always looks.
    void fehlenderAdapterWirdSeltenGesucht()
    {
        int suchen = 0;
        QElapsedTimer uhr;
        uhr.start();
        // The callback counts each search and never finds FT9, so the adapter stays missing
        // through all requests.
        TSerielleGegenstelle relais(QStringLiteral("FT9"), QString(), TLeitungseinstellungen{},
                                    [&](const QString &serial) {
                                        ++suchen;
                                        return serial == QLatin1String("FT9") ? QString() : QStringLiteral("/x");
                                    });
        for (int i = 0; i < 200; ++i)
            relais.Anfrage("?00200209", -1);
        // Allows one search per SuchabstandMs of elapsed time plus two, whatever the number of
        // requests.
        QVERIFY2(suchen <= 2 + uhr.elapsed() / TSerielleGegenstelle::SuchabstandMs, qPrintable(QString::number(suchen)));
        const int vorher = suchen;
        // An explicit Suche searches exactly once more; with nothing found, no port opens.
        relais.Suche();
        QCOMPARE(suchen, vorher + 1);
        QVERIFY(!relais.Offen());
    }

    void leitung_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<TLeitungseinstellungen>("erwartet");
        // An empty text gives the defaults. Otherwise the text is baud, data bits, parity letter
        // and stop bits, separated by commas, with blanks and lower case accepted.
        QTest::newRow("default") << "" << true << TLeitungseinstellungen{};
        QTest::newRow("9600 7E2") << "9600,7,E,2" << true
                                  << TLeitungseinstellungen{9600, QSerialPort::Data7, QSerialPort::EvenParity,
                                                            QSerialPort::TwoStop};
        QTest::newRow("blanks, lower case") << " 38400 , 8 , n , 1 " << true
                                            << TLeitungseinstellungen{38400, QSerialPort::Data8, QSerialPort::NoParity,
                                                                      QSerialPort::OneStop};
        // Any bad or missing field makes the whole text invalid, with no value.
        QTest::newRow("bad baud") << "fast,8,N,1" << false << TLeitungseinstellungen{};
        QTest::newRow("bad bits") << "9600,9,N,1" << false << TLeitungseinstellungen{};
        QTest::newRow("bad parity") << "9600,8,X,1" << false << TLeitungseinstellungen{};
        QTest::newRow("bad stop") << "9600,8,N,3" << false << TLeitungseinstellungen{};
        QTest::newRow("too few") << "9600,8,N" << false << TLeitungseinstellungen{};
    }
    void leitung()
    {
        QFETCH(QString, text);
        QFETCH(bool, gueltig);
        QFETCH(TLeitungseinstellungen, erwartet);
        const auto l = LeseLeitungseinstellungen(text);
        QCOMPARE(l.has_value(), gueltig);
        if (gueltig)
            QVERIFY(*l == erwartet);
    }
};

QTEST_GUILESS_MAIN(TestTtysuche)
#include "tst_ttysuche.moc"

/*
 * Tests the live server's pure helpers with no socket: splitting a client line into serial and
 * request, building the bridge command with its time limit and answer key, recognising control
 * lines, framing lines from received pieces, and reading the port from CORVANE_LIVE_PORT. Each
 * test is table-driven, with _data rows holding inputs and expected results.
 */
#include "charger/befehle.h"
#include "live/liveauftrag.h"
#include "live/liveserver.h"
#include "live/livezeilen.h"

#include <QtTest>

using namespace corvane;

// Request lines, what goes to the bridge for them, and the client line framing.
class TestLiveauftrag : public QObject {
    Q_OBJECT

private slots:
    void zerlegen_data()
    {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<bool>("mitSeriennummer");
        QTest::addColumn<QString>("seriennummer");
        QTest::addColumn<QString>("anfrage");
        QTest::newRow("serial and command") << "FT123\t?00200209" << true << "FT123" << "?00200209";
        QTest::newRow("command only") << "?00200209" << false << "" << "?00200209";
        // Only the first TAB splits the line; later TABs stay in the request.
        QTest::newRow("second TAB stays in the request") << "A\tB\tC" << true << "A" << "B\tC";
        // A leading TAB still marks the line as carrying a serial, even though the serial is
        // empty.
        QTest::newRow("empty serial") << "\t?002" << true << "" << "?002";
        QTest::newRow("nothing after TAB") << "A\t" << true << "A" << "";
    }

    void zerlegen()
    {
        QFETCH(QString, zeile);
        QFETCH(bool, mitSeriennummer);
        QFETCH(QString, seriennummer);
        QFETCH(QString, anfrage);
        const TLiveZeile z = ZerlegeLiveZeile(zeile);
        QCOMPARE(z.MitSeriennummer, mitSeriennummer);
        QCOMPARE(z.Seriennummer, seriennummer);
        QCOMPARE(z.Anfrage, anfrage);
    }

    void befehlFuerDieBruecke_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("anfrage");
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<int>("zeitlimit");
        QTest::addColumn<QString>("schluessel");
        // A radio module gets SETTIMEOUT16000 and a 299999 ms limit for "?075" requests, and
        // SETTIMEOUT04500 with 99999 ms otherwise; every other kind gets no prefix and 1000 ms,
        // and all commands end in CR LF.
        QTest::newRow("radio, data log") << int(TFunkModul) << "?07500219" << "SETTIMEOUT16000?07500219\r\n" << 299999 << "*075";
        QTest::newRow("radio, other") << int(TFunkModul) << "?00200209" << "SETTIMEOUT04500?00200209\r\n" << 99999 << "*002";
        // The choice follows the request's leading code: "?144?075" is not treated as a data-log
        // request, and its key is "*144".
        QTest::newRow("radio, ?075 inside") << int(TFunkModul) << "?144?075" << "SETTIMEOUT16000?144?075\r\n" << 299999 << "*144";
        QTest::newRow("kelvor") << int(TKelvor) << "?07500219" << "?07500219\r\n" << 1000 << "*075";
        QTest::newRow("compact") << int(TVolmarCompact) << "?00200209" << "?00200209\r\n" << 1000 << "*002";
        QTest::newRow("unknown type") << int(TUnknown) << "?00200209" << "?00200209\r\n" << 1000 << "*002";
    }

    // The key shows that the worker skips the prefix when it matches the answer.
    void befehlFuerDieBruecke()
    {
        QFETCH(int, art);
        QFETCH(QString, anfrage);
        QFETCH(QString, befehl);
        QFETCH(int, zeitlimit);
        QFETCH(QString, schluessel);
        const TLiveBefehl b = LiveBefehl(TUSBKind(art), anfrage);
        QCOMPARE(b.Befehl, befehl);
        QCOMPARE(b.Zeitlimit, zeitlimit);
        // For example, "SETTIMEOUT16000?07500219" yields "*075": the key is "*" plus the three
        // digits after "?", with the prefix skipped.
        QCOMPARE(AntwortSchluessel(b.Befehl), schluessel);
    }

    void steuerzeilen()
    {
        QVERIFY(IstSteuerzeile(QStringLiteral(":PIPE:SHUTDOWN")));
        // A control line is recognised even behind a SETTIMEOUT prefix.
        QVERIFY(IstSteuerzeile(QStringLiteral("SETTIMEOUT04500:PIPE:PROGSERIAL:\tX\t000")));
        QVERIFY(!IstSteuerzeile(QStringLiteral("?194000000012345")));
    }

    void zeilen_data()
    {
        QTest::addColumn<QList<QByteArray>>("stuecke");
        QTest::addColumn<QList<QByteArray>>("zeilen");
        using L = QList<QByteArray>;
        // A CR before LF is dropped; the trailing "c" without LF stays pending and is not
        // returned.
        QTest::newRow("CR LF and bare LF") << L{"a\r\nb\nc"} << L{"a", "b"};
        QTest::newRow("split across reads") << L{"S1\t?0", "02", "00209\r", "\n"} << L{"S1\t?00200209"};
        QTest::newRow("empty lines kept") << L{"\r\n\n"} << L{"", ""};
        const QByteArray lang(TLiveZeilen::GroessteZeile + 1, 'x');
        // Everything up to the over-long line's LF is discarded, including the "y", and the next
        // line still comes through.
        QTest::newRow("over-long line dropped to its LF") << L{lang.left(100), lang.mid(100) + "y\nok\n"} << L{"ok"};
        const QByteArray genau(TLiveZeilen::GroessteZeile, 'x');
        // The bound is inclusive: a line of exactly GroessteZeile bytes is kept.
        QTest::newRow("line at the bound kept") << L{genau + "\n"} << L{genau};
    }

    void zeilen()
    {
        QFETCH(QList<QByteArray>, stuecke);
        QFETCH(QList<QByteArray>, zeilen);
        TLiveZeilen puffer;
        QList<QByteArray> ergebnis;
        for (const QByteArray &stueck : stuecke)
            ergebnis += puffer.Anhaengen(stueck);
        QCOMPARE(ergebnis, zeilen);
    }

    void zeilenOhneEnde()
    {
        TLiveZeilen puffer;
        const QByteArray block(64 * 1024, 'z');
        // 4 MiB without any LF yields no line, and the pending bytes never exceed GroessteZeile.
        for (int i = 0; i < 64; ++i)
            QVERIFY(puffer.Anhaengen(block).isEmpty());
        QVERIFY(puffer.Offen() <= TLiveZeilen::GroessteZeile);
    }

    void port_data()
    {
        QTest::addColumn<QByteArray>("wert");
        QTest::addColumn<int>("port");
        QTest::newRow("unset") << QByteArray() << 6000;
        QTest::newRow("set") << QByteArray("16001") << 16001;
        QTest::newRow("not a number") << QByteArray("x") << 6000;
        // 70000 is above the largest TCP port (65535), so the default 6000 applies, as it does for
        // text.
        QTest::newRow("out of range") << QByteArray("70000") << 6000;
    }

    void port()
    {
        QFETCH(QByteArray, wert);
        QFETCH(int, port);
        if (wert.isNull())
            qunsetenv("CORVANE_LIVE_PORT");
        else
            qputenv("CORVANE_LIVE_PORT", wert);
        QCOMPARE(int(LiveserverPort()), port);
        // Unset again so that other rows and tests see the default.
        qunsetenv("CORVANE_LIVE_PORT");
    }
};

QTEST_GUILESS_MAIN(TestLiveauftrag)
#include "tst_liveauftrag.moc"

#include "util/zeilenpuffer.h"

#include <QtTest>

using namespace corvane;

// Line framing of both sides of the bridge.
class TestZeilenpuffer : public QObject {
    Q_OBJECT
private slots:
    void zerlegen_data()
    {
        QTest::addColumn<QByteArrayList>("stuecke");
        QTest::addColumn<QByteArrayList>("zeilen");
        QTest::newRow("CR LF") << QByteArrayList{"?00200209\r\n"} << QByteArrayList{"?00200209"};
        QTest::newRow("bare LF") << QByteArrayList{"a\nb\n"} << QByteArrayList{"a", "b"};
        QTest::newRow("empty lines skipped") << QByteArrayList{"\r\n\n\r\r\nx\r\n"} << QByteArrayList{"x"};
        QTest::newRow("CR inside dropped") << QByteArrayList{"a\rb\r\n"} << QByteArrayList{"ab"};
        QTest::newRow("CR runs") << QByteArrayList{"\r\ra\r\rbc\rd", "\r", "e\r\r\n"} << QByteArrayList{"abcde"};
        QTest::newRow("split anywhere") << QByteArrayList{"*00", "2V1", ".00\r", "\n*0", "05\r\n"}
                                        << QByteArrayList{"*002V1.00", "*005"};
        QTest::newRow("no end yet") << QByteArrayList{"abc"} << QByteArrayList{};
    }
    void zerlegen()
    {
        QFETCH(QByteArrayList, stuecke);
        QFETCH(QByteArrayList, zeilen);
        TZeilenpuffer puffer;
        QByteArrayList gefunden;
        for (const QByteArray &s : stuecke)
            gefunden += puffer.Anhaengen(s);
        QCOMPARE(gefunden, zeilen);
    }

    // An overlong line is thrown away up to its LF, even when it arrives in
    // pieces, and the buffer never holds much more than the bound.
    void ueberlangeZeile()
    {
        TZeilenpuffer puffer;
        const QByteArray stueck(20 * 1024, 'x');
        for (int i = 0; i < 50; ++i) {
            QVERIFY(puffer.Anhaengen(stueck).isEmpty());
            QVERIFY(puffer.Offen() <= TZeilenpuffer::StandardGrenze + 1);
        }
        QCOMPARE(puffer.Anhaengen("yyy\r\nnext\r\n"), QByteArrayList{"next"});
        QCOMPARE(puffer.Anhaengen(QByteArray(TZeilenpuffer::StandardGrenze, 'z') + "\n"),
                 QByteArrayList{QByteArray(TZeilenpuffer::StandardGrenze, 'z')});
        QCOMPARE(puffer.Anhaengen(QByteArray(10 * 1024 * 1024, 'w') + "\nok\n"), QByteArrayList{"ok"});
        // The CR before the LF is no part of the line, even at the bound.
        QCOMPARE(puffer.Anhaengen(QByteArray(TZeilenpuffer::StandardGrenze, 'v') + "\r\n"),
                 QByteArrayList{QByteArray(TZeilenpuffer::StandardGrenze, 'v')});
    }
};

QTEST_GUILESS_MAIN(TestZeilenpuffer)
#include "tst_zeilenpuffer.moc"

#include "util/verschluesselung.h"
#include "util/whirlpool.h"

#include <QtTest>

using namespace corvane;

// Whirlpool-0 and the stored-value cipher of the settings file.
//
// Whirlpool-0 vectors: the digest of the empty message is the one published
// with the original submission (P. S. L. M. Barreto, V. Rijmen, "The WHIRLPOOL
// Hashing Function", NESSIE submission, 2000, test vectors of that version:
// B3E1AB6E...5165D3C8). The other digests were computed with two independent
// implementations of the 2000 version, a table-free byte-matrix one written
// from the submission's description and a third-party JavaScript one (the
// latter only for messages under 32 bytes, where its padding is right); both
// agree with each other and with the published vector.
//
// Stored-text vectors: computed from the format description with the byte-
// matrix Whirlpool-0 above and a library AES, not with this code.
class TestVerschluesselung : public QObject {
    Q_OBJECT
private slots:
    void whirlpool0_data()
    {
        QTest::addColumn<QByteArray>("nachricht");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("leer, veroeffentlicht")
            << QByteArray() << QByteArray("b3e1ab6eaf640a34f784593f2074416accd3b8e62c620175fca0997b1ba2347339aa0d79e754c308209ea36811dfa40c1c32f1a2b9004725d987d3635165d3c8");
        QTest::newRow("a") << QByteArray("a")
                           << QByteArray("f4b620445ae62431dbd6dbcec64d2a3031cd2f48df5e755f30b3d069929ed4b4eda0ae65441bc86746021fb7f2167f84d67566efaba003f0abb67a42a2ce5b13");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("54ee18b0bbd4dd38a211699f2829793156e5842df502a2a25995c6c541f28cc050ff57d4af772dee7cedcc4c34c3b8ec06446c6657f2f36c2c06464399879b86");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QByteArray("29e158ba336ce7f930115178a6c86019f0f413adb283d8f0798af06ca0a06d6d6f295a333b1c24bda2f429ac918a3748aef90f7a2c8bfb084d5f979cf4e7b2b5");
        QTest::newRow("a-z") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                             << QByteArray("5ac9757e1407432daf348a972b8ad4a65c1123cf1f9b779c1ae7ee2d540f30b3cefa8f98dca5fbb42084c5c2f161a7b40eb6b4a1fc7f9aaab92a4bb6002edc5e");
        // 40 and 55 bytes: the length field no longer fits, one block more.
        QTest::newRow("40 x") << QByteArray(40, 'x')
                              << QByteArray("ae78eb70f8dd223242c73a99c87028b1f9b7ea3a401b8f6410e5b8c8b51232d99c73f0fa5b761d86a7304d917d7501b11f22073b1c84284a8f6b9c5f84f8da91");
        QTest::newRow("55 x") << QByteArray(55, 'x')
                              << QByteArray("0d8ded979ce9cada5e596adf2b272af67d61a8ee8bf11f170439f3f0af9e9a39e1c94560266e0213e95bfa0f9f30b1991e9c860b8e92f2af08e1ee0bf564a3bf");
        QTest::newRow("64 x") << QByteArray(64, 'x')
                              << QByteArray("0485b69114da002a5dcde25c2f3c924acfc24bf7722ff383f4452d32ffaa0daafc053d2ed730b927a5dcc4b4ff72380a3a40a227eaa3b90b953af6974f136060");
        QTest::newRow("8 x 1234567890") << QByteArray("1234567890").repeated(8)
                                        << QByteArray("e5965b4565b041a0d459610e5e48e944c4830cd16feba02d9d263e7da8de6a6b88966709bf28a5328d928312e7a172da4cff72fe6de02277dae4b1dba49689a2");
    }
    void whirlpool0()
    {
        QFETCH(QByteArray, nachricht);
        QFETCH(QByteArray, digest);
        QCOMPARE(TWhirlpool0::Hash(nachricht).toHex(), digest);
        // Fed in uneven pieces, the digest is the same; the object then starts over.
        TWhirlpool0 hash;
        for (qsizetype i = 0; i < nachricht.size(); i += 7)
            hash.Aktualisiere(nachricht.mid(i, 7));
        QCOMPARE(hash.Ergebnis().toHex(), digest);
        hash.Aktualisiere(nachricht);
        QCOMPARE(hash.Ergebnis().toHex(), digest);
    }

    void schluessel()
    {
        QByteArray salz;
        for (char i = 0; i < 16; ++i)
            salz.append(i);
        QCOMPARE(verschluesselung::Schluessel("Kestrel4.51", salz).toHex(),
                 QByteArray("bb20e2a362ea0c46217d45f58b75c3f74af55ccf2d48562e0867e55e2195b3d2"));
        QCOMPARE(verschluesselung::Schluessel("anders", QByteArray(16, char(0xA5))).toHex(),
                 QByteArray("02a5b428604922ba96979cc079db77539e5059751e116c8e2d4e10164b38c97e"));
    }

    void festesSalz_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("gespeichert");
        QTest::newRow("leer") << "" << "AAECAwQFBgcICQoLDA0ODylG3rXhdo8EQu0giahSz3g=";
        QTest::newRow("7 Zeichen, nur CFB") << "Quorbel" << "AAECAwQFBgcICQoLDA0OD3gY0yrMDLpqfRP6nzjdwzX+5zyGBmIkHeUltExbFA==";
        QTest::newRow("ein Block") << "geheim12" << "AAECAwQFBgcICQoLDA0OD+YRci/x8u5+0ZnPoXmoBTlDwZ4cBZo225CHZslTtpeC";
        QTest::newRow("Block und Rest") << "geheim123" << "AAECAwQFBgcICQoLDA0OD+YRci/x8u5+0ZnPoXmoBTlwbpZOpHfMQibhcNDdl5+5r4U=";
        QTest::newRow("Umlaute, zwei Bloecke und Rest")
            << QString::fromUtf8("Pässwört€ mit 20 Z.!")
            << "AAECAwQFBgcICQoLDA0OD7FkCqOLxMaFdQKvcVBP13k2VALoi4OeGd0YGjqMlR6VLUU62twJ4QHxthUTnByOPolBp0EyfhUL";
    }
    void festesSalz()
    {
        QFETCH(QString, text);
        QFETCH(QString, gespeichert);
        QByteArray salz;
        for (char i = 0; i < 16; ++i)
            salz.append(i);
        QCOMPARE(verschluesselung::VerschluesselnMitSalz(text, QString::fromUtf16(VorgabePassphrase), salz), gespeichert);
        QCOMPARE(Entschluesseln(gespeichert), text);
    }

    void hinUndZurueck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("laenge");
        QTest::newRow("leer") << "" << 44;
        QTest::newRow("7 Zeichen") << "Quorbel" << 64;
        QTest::newRow("8 Zeichen") << "abcdefgh" << 64;
        QTest::newRow("9 Zeichen") << "abcdefghi" << 68;
        QTest::newRow("Ersatzpaar") << QString::fromUtf8("\xF0\x9F\x94\x8B Akku") << 64;
        QTest::newRow("lang") << QString(1000, QChar(u'\u00e4')) << 2712;
    }
    void hinUndZurueck()
    {
        QFETCH(QString, text);
        QFETCH(int, laenge);
        const QString a = Verschluesseln(text);
        const QString b = Verschluesseln(text);
        QCOMPARE(a.size(), laenge);
        QVERIFY(a != b); // fresh salt every time
        QCOMPARE(Entschluesseln(a), text);
        QCOMPARE(Entschluesseln(b), text);
        QCOMPARE(EntschluesselnMitPasswort(VerschluesselnMitPasswort(text, "anders"), "anders"), text);
    }

    void beschaedigt_data()
    {
        QTest::addColumn<QString>("gespeichert");
        const QString gut = "AAECAwQFBgcICQoLDA0OD+YRci/x8u5+0ZnPoXmoBTlwbpZOpHfMQibhcNDdl5+5r4U=";
        QString mitte = gut;
        mitte[30] = mitte[30] == 'A' ? 'B' : 'A';
        QString pruefwert = gut;
        pruefwert[60] = pruefwert[60] == 'A' ? 'B' : 'A';
        QTest::newRow("leer") << "";
        QTest::newRow("Mitte geaendert") << mitte;
        QTest::newRow("Pruefwert geaendert") << pruefwert;
        QTest::newRow("zu kurz") << "AAECAwQFBgcICQoLDA0ODylG3rXhdo8EQu0giahS";
        QTest::newRow("kein Base64") << "!!!!ECAwQFBgcICQoLDA0ODylG3rXhdo8EQu0giahSz3g=";
        QTest::newRow("Klartext") << "Quorbel";
        QTest::newRow("Nicht-Latin-1") << QString::fromUtf8("AAECAwQFBgcICQoLDA0ODylG3rXhdo8EQu0giahSz3g€");
    }
    void beschaedigt()
    {
        QFETCH(QString, gespeichert);
        QCOMPARE(Entschluesseln(gespeichert), QString());
    }

    void anderePassphrase()
    {
        const QString gespeichert = VerschluesselnMitPasswort("Quorbel", "eins");
        QCOMPARE(EntschluesselnMitPasswort(gespeichert, "zwei"), QString());
        QCOMPARE(Entschluesseln(gespeichert), QString());
    }
};

QTEST_GUILESS_MAIN(TestVerschluesselung)
#include "tst_verschluesselung.moc"

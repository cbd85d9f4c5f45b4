/*
 * Tests TUSBAufzaehlung, which merges adapters from one or more TAdapterQuelle sources and an
 * optional HID inventory into one indexed list. GetFTDeviceCount comes first: it takes the counts
 * and a snapshot of the HID state. The per-index serial and description look-ups read from that
 * result. The table-driven filter test pins down which descriptions and serials are accepted and
 * how text is cut. Other tests cover index order across sources, failing and shrinking sources,
 * the JSON-backed simulation source and, where udev can count, the real bus.
 */
#include "discovery/simulationsquelle.h"
#include "discovery/udevquelle.h"
#include "discovery/usbaufzaehlung.h"
#include "fakequelle.h"
#include "fixtures/tempumgebung.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {
using TEintraege = QList<QPair<QString, QString>>; // serial, description

// Walks every index below AnzahlUSBDevices and keeps an index only when both look-ups return
// FT_OK. Rejected or vanished adapters are dropped silently, so the result holds just the accepted
// entries in index order.
TEintraege Eintraege(const TUSBAufzaehlung &aufzaehlung)
{
    TEintraege liste;
    for (quint32 i = 0; i < aufzaehlung.AnzahlUSBDevices(); ++i) {
        QString serie, beschreibung;
        if (aufzaehlung.GetFTDeviceSerialNummer(int(i), serie) == FT_OK
            && aufzaehlung.GetFTDeviceDescription(int(i), beschreibung) == FT_OK)
            liste.append({serie, beschreibung});
    }
    return liste;
}

// Packs one or two sources into the vector the constructor takes; a null second source is left out
// instead of being stored.
std::vector<std::unique_ptr<TAdapterQuelle>> Quellen(std::unique_ptr<TAdapterQuelle> a,
                                                     std::unique_ptr<TAdapterQuelle> b = {})
{
    std::vector<std::unique_ptr<TAdapterQuelle>> quellen;
    quellen.push_back(std::move(a));
    if (b)
        quellen.push_back(std::move(b));
    return quellen;
}

// QVERIFY inside a helper returns only from the helper; the failure is still recorded for the
// running test.
void Schreibe(const QString &pfad, const QByteArray &inhalt)
{
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    datei.write(inhalt);
}
} // namespace

// Registered so that TEintraege can serve as a QTest data column.
Q_DECLARE_METATYPE(TEintraege)

// The combined list of chargers on USB: filtering, text cut, index order and
// every way a source can fail.
class TestUSBAufzaehlung : public QObject {
    Q_OBJECT
private slots:
    void filter_data()
    {
        // Flat pairs of description and serial; filter() ignores a trailing unpaired element.
        QTest::addColumn<QList<QByteArray>>("adapter"); // description, serial, description, serial ...
        QTest::addColumn<TEintraege>("erwartet");
        // 9 + 51 = 60 bytes, used by the 60 Zeichen row, which is rejected.
        const QByteArray lang = QByteArray("Volmar HF").append(QByteArray(51, 'x'));
        // Only exact accepted descriptions pass; the second adapter's description is not one of
        // them.
        QTest::newRow("Volmar 2kW nicht angenommen")
            << QList<QByteArray>{"Volmar HF", "FT123", "Volmar 2kW", "FT456"} << TEintraege{{"FT123", "Volmar HF"}};
        // The first adapter, whose serial reads like a description, is rejected while the second
        // passes.
        QTest::newRow("Seriennummer ist eine Beschreibung")
            << QList<QByteArray>{"Volmar Compact", "Power unit", "Kelvor Expert", "KE1"}
            << TEintraege{{"KE1", "Kelvor Expert"}};
        QTest::newRow("Seriennummer gleich Beschreibung")
            << QList<QByteArray>{"Borka CHF", "Borka CHF"} << TEintraege{};
        QTest::newRow("leere Seriennummer") << QList<QByteArray>{"Volmar HF", ""} << TEintraege{};
        QTest::newRow("60 Zeichen") << QList<QByteArray>{lang, "FT1"} << TEintraege{};
        // A 60-byte serial is cut to 49 characters and kept, while a 60-byte description rejects
        // the adapter outright.
        QTest::newRow("49 Byte Schnitt der Seriennummer")
            << QList<QByteArray>{"Volmar HF", QByteArray(60, '7')} << TEintraege{{QString(49, u'7'), "Volmar HF"}};
        // The explicit lengths keep the embedded null bytes; text ends at the first null, so the
        // bytes after it are ignored.
        QTest::newRow("Text endet am Nullbyte")
            << QList<QByteArray>{QByteArray("Volmar HF\0garbage", 17), QByteArray("FT9\0rest", 8)}
            << TEintraege{{"FT9", "Volmar HF"}};
        QTest::newRow("Gross/klein zaehlt") << QList<QByteArray>{"volmar hf", "FT1"} << TEintraege{};
        // A newline or DEL in the serial rejects that adapter, leaving only FT2.
        QTest::newRow("Steuerzeichen in der Seriennummer")
            << QList<QByteArray>{"Volmar HF", "FT\n1", "Volmar HF", "FT\x7f", "Volmar HF", "FT2"}
            << TEintraege{{"FT2", "Volmar HF"}};
        QTest::newRow("Steuerzeichen in der Beschreibung")
            << QList<QByteArray>{"Volmar HF\r", "FT1"} << TEintraege{};
        // Serials are not deduplicated: the same serial under two accepted descriptions gives two
        // entries.
        QTest::newRow("doppelte Seriennummer bleibt zweimal gelistet")
            << QList<QByteArray>{"Volmar HF", "FT1", "USB-Funk-Modul", "FT1"}
            << TEintraege{{"FT1", "Volmar HF"}, {"FT1", "USB-Funk-Modul"}};
    }
    void filter()
    {
        QFETCH(QList<QByteArray>, adapter);
        QFETCH(TEintraege, erwartet);
        auto quelle = std::make_unique<TFakeQuelle>();
        // i + 1 < size stops before an unpaired trailing element.
        for (qsizetype i = 0; i + 1 < adapter.size(); i += 2)
            quelle->Adapter.append(TFakeQuelle::TAdapter{adapter[i], adapter[i + 1]});
        TUSBAufzaehlung aufzaehlung(Quellen(std::move(quelle)), nullptr);
        // A source that counts successfully yields FT_OK even when every adapter is filtered out.
        QCOMPARE(aufzaehlung.GetFTDeviceCount(), FT_OK);
        QCOMPARE(Eintraege(aufzaehlung), erwartet);
        // AnzahlFTDevices counts only accepted adapters; e.g. the first row has two adapters and
        // one entry, so it is 1.
        QCOMPARE(aufzaehlung.AnzahlFTDevices(), quint32(erwartet.size()));
    }

    void jedeAkzeptierteBeschreibung()
    {
        auto quelle = std::make_unique<TFakeQuelle>();
        TEintraege erwartet;
        int n = 0;
        // Each accepted description gets a distinct serial S1, S2, ..., so the expected list
        // follows AkzeptierteBeschreibungen in order.
        for (const char *beschreibung : AkzeptierteBeschreibungen) {
            const QByteArray serie = "S" + QByteArray::number(++n);
            quelle->Adapter.append(TFakeQuelle::TAdapter{beschreibung, serie});
            erwartet.append({QString::fromLatin1(serie), QString::fromLatin1(beschreibung)});
        }
        // A bare prefix with a trailing space is not accepted and must not show up.
        quelle->Adapter.append(TFakeQuelle::TAdapter{"Volmar ", "S99"});
        TUSBAufzaehlung aufzaehlung(Quellen(std::move(quelle)), nullptr);
        aufzaehlung.GetFTDeviceCount();
        QCOMPARE(Eintraege(aufzaehlung), erwartet);
    }

    // FTDI adapters of every source first, then the terminal's HID chargers.
    void indexReihenfolge()
    {
        // Source a takes index 0 and source b indices 1 and 2; the four HID entries then take
        // indices 3 to 6.
        auto a = std::make_unique<TFakeQuelle>();
        a->Adapter = {{"Volmar HF", "A1"}};
        auto b = std::make_unique<TFakeQuelle>();
        b->Adapter = {{"Volmar Compact", "B1"}, {"Kelvor Expert", "B2"}};
        TFakeHid hid;
        hid.Stand.AnzahlDevices = 4;
        hid.Stand.Beschreibungen = {"Power unit", "Volmar Compact", "Power unit NI", "Power unit"};
        // Only three serials for four HID devices: index 4 has an empty serial, index 5 has a
        // description as its serial, and index 6 has none at all.
        hid.Stand.Seriennummern = {"H1", "", "Power unit"};
        TUSBAufzaehlung aufzaehlung(Quellen(std::move(a), std::move(b)), &hid);
        aufzaehlung.GetFTDeviceCount();
        QCOMPARE(aufzaehlung.AnzahlFTDevices(), 3u);
        // 3 source adapters plus 4 HID devices give 7 indices.
        QCOMPARE(aufzaehlung.AnzahlUSBDevices(), 7u);
        QCOMPARE(Eintraege(aufzaehlung),
                 (TEintraege{{"A1", "Volmar HF"}, {"B1", "Volmar Compact"}, {"B2", "Kelvor Expert"}, {"H1", "Power unit"}}));
        QString text = QStringLiteral("alt");
        // The Compact HID charger has no serial line; the silent one kept the placeholder.
        QCOMPARE(aufzaehlung.GetFTDeviceSerialNummer(4, text), FT_DEVICE_NOT_FOUND);
        // Index 5 fails on the serial, yet its description is still returned.
        QCOMPARE(aufzaehlung.GetFTDeviceSerialNummer(5, text), FT_DEVICE_NOT_FOUND);
        QCOMPARE(aufzaehlung.GetFTDeviceDescription(5, text), FT_OK);
        QCOMPARE(text, QStringLiteral("Power unit NI"));
        // Index 7 is one past the end, and the failed look-up clears text, as the next check
        // shows.
        QCOMPARE(aufzaehlung.GetFTDeviceSerialNummer(7, text), FT_DEVICE_NOT_FOUND);
        QCOMPARE(text, QString());
        // Negative indices are reported as not found.
        QCOMPARE(aufzaehlung.GetFTDeviceDescription(-1, text), FT_DEVICE_NOT_FOUND);
    }

    void nurHid()
    {
        TFakeHid hid;
        hid.Stand.AnzahlDevices = 2;
        hid.Stand.Beschreibungen = {"Power unit", "Power unit NI"};
        hid.Stand.Seriennummern = {"H1", "H2"};
        // With an empty source, the HID entries start at index 0.
        TUSBAufzaehlung aufzaehlung(Quellen(std::make_unique<TFakeQuelle>()), &hid);
        aufzaehlung.GetFTDeviceCount();
        QCOMPARE(Eintraege(aufzaehlung), (TEintraege{{"H1", "Power unit"}, {"H2", "Power unit NI"}}));
    }

    // The HID list is taken once per count: a charger leaving before the
    // look-ups does not shift the entries.
    void hidAenderungNachDemZaehlen()
    {
        TFakeHid hid;
        hid.Stand.AnzahlDevices = 1;
        hid.Stand.Beschreibungen = {"Power unit"};
        hid.Stand.Seriennummern = {"H1"};
        // No sources at all; the HID snapshot alone fills the indices.
        TUSBAufzaehlung aufzaehlung({}, &hid);
        aufzaehlung.GetFTDeviceCount();
        // Clearing the inventory after the count leaves the look-ups unchanged, since they read
        // the snapshot taken by GetFTDeviceCount.
        hid.Stand = {};
        QCOMPARE(Eintraege(aufzaehlung), (TEintraege{{"H1", "Power unit"}}));
    }

    void fehlerhafteQuellen()
    {
        auto kaputt = std::make_unique<TFakeQuelle>();
        kaputt->Adapter = {{"Volmar HF", "K1"}};
        // This source fails to count, so its adapter never appears.
        kaputt->ZaehlenScheitert = true;
        auto verschwindend = std::make_unique<TFakeQuelle>();
        verschwindend->Adapter = {{"Volmar HF", "V1"}, {"Volmar HF", "V2"}, {"Volmar HF", "V3"}};
        // Index 1 of the second source vanishes between the count and the look-up; Eintraege skips
        // it while V1 and V3 are still listed.
        verschwindend->VerschwindetNachZaehlen = 1;
        TUSBAufzaehlung aufzaehlung(Quellen(std::move(kaputt), std::move(verschwindend)), nullptr);
        // One failing source makes the whole count FT_OTHER_ERROR, yet the other source's adapters
        // are still listed.
        QCOMPARE(aufzaehlung.GetFTDeviceCount(), FT_OTHER_ERROR);
        QCOMPARE(Eintraege(aufzaehlung), (TEintraege{{"V1", "Volmar HF"}, {"V3", "Volmar HF"}}));
    }

    void simulationsbus_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<TEintraege>("erwartet");
        // Entries keep file order, and extra keys such as scale are ignored.
        QTest::newRow("Dateireihenfolge")
            << QByteArray("{\"adapters\":[{\"serial\":\"SIM2\",\"description\":\"Volmar HF\"},"
                          "{\"serial\":\"SIM1\",\"description\":\"Volmar Compact\",\"scale\":10}]}")
            << true << TEintraege{{"SIM2", "Volmar HF"}, {"SIM1", "Volmar Compact"}};
        // Empty, non-JSON, half-written and wrongly shaped content all fail the count and list
        // nothing.
        QTest::newRow("leer") << QByteArray() << false << TEintraege{};
        QTest::newRow("kein JSON") << QByteArray("adapters: SIM1") << false << TEintraege{};
        QTest::newRow("halb geschrieben")
            << QByteArray("{\"adapters\":[{\"serial\":\"SIM1\",\"description\":\"Volmar HF\"},{\"ser") << false
            << TEintraege{};
        QTest::newRow("falscher Aufbau") << QByteArray("{\"adapters\":{\"serial\":\"SIM1\"}}") << false << TEintraege{};
        // Entries that lack serial or description, and entries that are not objects, are skipped
        // without failing the count.
        QTest::newRow("unvollstaendige Eintraege")
            << QByteArray("{\"adapters\":[{\"serial\":\"SIM1\"},{\"description\":\"Volmar HF\"},7,"
                          "{\"serial\":\"SIM3\",\"description\":\"Volmar HF\"}]}")
            << true << TEintraege{{"SIM3", "Volmar HF"}};
        QTest::newRow("Umlaute und Steuerzeichen")
            << QByteArray("{\"adapters\":[{\"serial\":\"S\\u00c4\",\"description\":\"Volmar HF\"},"
                          "{\"serial\":\"S\\t1\",\"description\":\"Volmar HF\"}]}")
            << true << TEintraege{{QString::fromUtf8("S\xc3\x84"), "Volmar HF"}};
    }
    void simulationsbus()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, ok);
        QFETCH(TEintraege, erwartet);
        TempUmgebung umgebung;
        const QString pfad = umgebung.datei(QStringLiteral("bus.json"));
        Schreibe(pfad, inhalt);
        TUSBAufzaehlung aufzaehlung(Quellen(std::make_unique<TSimulationsQuelle>(pfad)), nullptr);
        // ok stands for FT_OK; any other code counts as a failed parse.
        QCOMPARE(aufzaehlung.GetFTDeviceCount() == FT_OK, ok);
        QCOMPARE(Eintraege(aufzaehlung), erwartet);
    }

    // Editing the file plugs and unplugs; a missing file is an empty bus.
    void simulationsbusAendertSich()
    {
        TempUmgebung umgebung;
        const QString pfad = umgebung.datei(QStringLiteral("bus.json"));
        // The file does not exist yet, and a missing file counts as FT_OK with zero devices.
        TUSBAufzaehlung aufzaehlung(Quellen(std::make_unique<TSimulationsQuelle>(pfad)), nullptr);
        QCOMPARE(aufzaehlung.GetFTDeviceCount(), FT_OK);
        QCOMPARE(aufzaehlung.AnzahlUSBDevices(), 0u);
        Schreibe(pfad, "{\"adapters\":[{\"serial\":\"SIM1\",\"description\":\"Volmar HF\"}]}");
        // Each GetFTDeviceCount rereads the file, so edits show up at the next count.
        aufzaehlung.GetFTDeviceCount();
        QCOMPARE(Eintraege(aufzaehlung), (TEintraege{{"SIM1", "Volmar HF"}}));
        Schreibe(pfad, "{\"adapters\":[]}");
        aufzaehlung.GetFTDeviceCount();
        QCOMPARE(aufzaehlung.AnzahlUSBDevices(), 0u);
        // Removing the file once entries existed again gives FT_OK and an empty bus.
        QVERIFY(QFile::remove(pfad));
        QCOMPARE(aufzaehlung.GetFTDeviceCount(), FT_OK);
        QCOMPARE(aufzaehlung.AnzahlUSBDevices(), 0u);
    }

    // The real bus: whatever is plugged in here, counts and look-ups agree.
    void udevQuelle()
    {
        TUdevQuelle quelle;
        const std::optional<int> anzahl = quelle.Anzahl();
        // Skips instead of failing where udev cannot count.
        if (!anzahl)
            QSKIP("udev cannot list devices on this machine");
        // Every counted index must have a description; this holds only while the bus stays
        // unchanged during the test.
        for (int i = 0; i < *anzahl; ++i)
            QVERIFY(quelle.Beschreibung(i).has_value());
        // One past the count and a negative index both return no value.
        QVERIFY(!quelle.Beschreibung(*anzahl).has_value());
        QVERIFY(!quelle.Seriennummer(-1).has_value());
    }
};

QTEST_GUILESS_MAIN(TestUSBAufzaehlung)
#include "tst_usbaufzaehlung.moc"

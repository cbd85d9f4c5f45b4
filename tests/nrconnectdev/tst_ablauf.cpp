/*
 * Runs TConnectDev end to end against a fresh emulator per test on loopback, then checks the
 * datagrams the emulator logged. Lauf parses a command line, points the network settings at the
 * emulator's ports and swaps processing for a lambda that records the data and configuration and
 * returns 42. It then waits for Beendet. sendenUndWarten drives TUdpBefehlsweg directly: the
 * blocking call runs on a worker thread while the test thread pumps events so the emulator can
 * answer.
 */
#include "emulator.h"
#include "ergebnis.h"
#include "lauf.h"
#include "netz.h"

#include <QtTest>

#include <arpa/inet.h>

#include <atomic>
#include <thread>

using namespace nrc;
using nrc::test::TGeraeteserverEmulator;
using nrc::test::TSchaltantwort;

namespace {

// Big-endian read matching the emulator's helper.
int Lies16(const QByteArray &d, int pos)
{
    return static_cast<std::uint8_t>(d[pos]) << 8 | static_cast<std::uint8_t>(d[pos + 1]);
}

// Types and offsets of the acknowledgements the emulator received.
QList<QPair<int, int>> Quittungen(const TGeraeteserverEmulator &emu)
{
    // Packets of type 1 are requests; every other packet of at least 88 bytes counts as an
    // acknowledgement, kept in arrival order.
    QList<QPair<int, int>> q;
    for (const QByteArray &p : emu.Befehlspakete) {
        if (p.size() >= 88 && Lies16(p, 0) != 1)
            q.append({Lies16(p, 0), Lies16(p, 84)});
    }
    return q;
}

struct TLaufErgebnis {
    // Stays -1 when the line does not parse or the run never ends within the wait.
    int Ergebnis = -1;
    bool Verarbeitet = false;
    QByteArray Daten;
    TLaufKonfiguration Konfig;
};

} // namespace

// The run's event flow against the emulator: search, list channel, guard timer;
// and the blocking send-and-wait.
class TestAblauf : public QObject {
    Q_OBJECT

    TGeraeteserverEmulator *FEmu = nullptr;

    // waechter is the guard time handed to TConnectDev; the timeout tests shorten it to 300 ms.
    TLaufErgebnis Lauf(const QByteArray &zeile, std::chrono::milliseconds waechter = std::chrono::seconds(5))
    {
        TLaufKonfiguration konfig;
        // An invalid line returns defaults: Ergebnis -1 and Verarbeitet false.
        if (!LiesBefehlszeile(zeile.toStdString(), konfig))
            return {};
        TNetzEinstellungen netz;
        netz.Suchziel = QHostAddress::LocalHost;
        netz.Suchport = FEmu->Suchport();
        netz.Befehlsport = FEmu->Befehlsport();
        TLaufErgebnis e;
        // The lambda's 42 coming back as the result shows that processing ran and produced it.
        TConnectDev lauf(konfig, netz, [&e](std::span<const std::uint8_t> daten, const TLaufKonfiguration &k) {
            e.Verarbeitet = true;
            e.Daten = QByteArray(reinterpret_cast<const char *>(daten.data()), qsizetype(daten.size()));
            e.Konfig = k;
            return 42;
        }, waechter);
        // The spy exists before Starte, so a Beendet emitted inside Starte is caught and the wait
        // is skipped.
        QSignalSpy beendet(&lauf, &TConnectDev::Beendet);
        lauf.Starte();
        if (beendet.isEmpty())
            beendet.wait(20000);
        // First argument of the first Beendet emission.
        e.Ergebnis = beendet.isEmpty() ? -1 : beendet.first().first().toInt();
        QCoreApplication::processEvents(); // let the emulator read what arrived last
        return e;
    }

private slots:
    void init()
    {
        // Three devices of 42 bytes each plus the count byte give 127 list bytes.
        FEmu = new TGeraeteserverEmulator;
        FEmu->SetzeGeraete({{"A", "Lader A", "1M1", {}}, {"B", "Lader B", "1M2", {}}, {"C", "Lader C", "2M1", {}}});
    }
    void cleanup() { delete FEmu; }

    // Search, then the list in three pieces: acknowledgements 2, 2, 3 with the running
    // offsets, processing only after the server's closing packet.
    void sucheUndListeInStuecken()
    {
        // 50-byte pieces over 127 bytes are 50, 50 and 27: acknowledgements at 50 and 100 ask for
        // more, and the closing one carries 127.
        FEmu->Stueckgroesse = 50;
        QVERIFY(FEmu->Listendaten.size() > 100 && FEmu->Listendaten.size() <= 150);
        const TLaufErgebnis e = Lauf("/C /I127.0.0.1");
        QCOMPARE(e.Ergebnis, 42);
        QCOMPARE(e.Daten, FEmu->Listendaten);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.Konfig.Hardwareadresse.data()), 6), QByteArray::fromHex("008092abcdef"));
        QCOMPARE(FEmu->Suchanfragen.size(), 1);
        // One 88-byte search request: 4 header bytes, then 84 zeros.
        QCOMPARE(FEmu->Suchanfragen[0], QByteArray::fromHex("00049506") + QByteArray(84, '\0'));
        QCOMPARE(FEmu->Befehlspakete[0].size(), 88);
        // The first command packet is the list request, with its text at offset 4.
        QCOMPARE(FEmu->Befehlspakete[0].mid(4, 20), QByteArray("GET USB_DEVICE_LIST\0", 20));
        const QList<QPair<int, int>> erwartet{{2, 50}, {2, 100}, {3, int(FEmu->Listendaten.size())}};
        QCOMPARE(Quittungen(*FEmu), erwartet);
    }

    void fremdeSuchantwortenWerdenUebergangen()
    {
        // Decoys in the answer layout with other hardware and IPv4 addresses, plus a 10-byte
        // packet too short to be an answer; the run must still take the emulator's own address.
        QByteArray fremdesProdukt(128, '\0');
        fremdesProdukt[1] = 2;
        fremdesProdukt[2] = char(0x95);
        fremdesProdukt[3] = 0x07;
        fremdesProdukt.replace(56, 6, QByteArray::fromHex("111111111111"));
        fremdesProdukt.replace(66, 4, QByteArray::fromHex("7f000001"));
        QByteArray andererServer = fremdesProdukt;
        // Differs from the first decoy in byte 3, its hardware address and its reported address.
        andererServer[3] = 0x06;
        andererServer.replace(56, 6, QByteArray::fromHex("222222222222"));
        andererServer.replace(66, 4, QByteArray::fromHex("7f000002"));
        FEmu->VorherigeSuchantworten = {fremdesProdukt, andererServer, QByteArray(10, '\2')};
        const TLaufErgebnis e = Lauf("/L /I127.0.0.1");
        QCOMPARE(e.Ergebnis, 42);
        // Equals the emulator's default Hardwareadresse, so none of the decoys was taken.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.Konfig.Hardwareadresse.data()), 6), QByteArray::fromHex("008092abcdef"));
    }

    void hardwareadresseGegebenKeineSuche()
    {
        // With /E given, no search is sent and the given bytes are used as they are.
        const TLaufErgebnis e = Lauf("/D /I127.0.0.1 /E01:02:03:04:05:06");
        QCOMPARE(e.Ergebnis, 42);
        QVERIFY(FEmu->Suchanfragen.isEmpty());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.Konfig.Hardwareadresse.data()), 6), QByteArray::fromHex("010203040506"));
    }

    // Each row breaks one step of the run; with the 300 ms guard each must end with KeineAntwort
    // before any processing.
    void zeitueberschreitung_data()
    {
        QTest::addColumn<QByteArray>("zeile");
        QTest::addColumn<bool>("sucheAntwortet");
        QTest::addColumn<bool>("listeAntwortet");
        QTest::addColumn<bool>("listeEndet");
        QTest::newRow("keine Suchantwort") << QByteArray("/C /I127.0.0.1") << false << true << true;
        QTest::newRow("Adresstext passt nie") << QByteArray("/C /I127.000.0.1") << true << true << true;
        QTest::newRow("ohne /I") << QByteArray("/C") << true << true << true;
        QTest::newRow("keine Liste") << QByteArray("/C /I127.0.0.1") << true << false << true;
        QTest::newRow("Liste ohne Abschluss") << QByteArray("/C /I127.0.0.1") << true << true << false;
        QTest::newRow("Liste ueber 8 KB") << QByteArray("/C /I127.0.0.1") << true << true << true;
    }
    void zeitueberschreitung()
    {
        QFETCH(QByteArray, zeile);
        QFETCH(bool, sucheAntwortet);
        QFETCH(bool, listeAntwortet);
        QFETCH(bool, listeEndet);
        FEmu->SucheBeantworten = sucheAntwortet;
        FEmu->ListeBeantworten = listeAntwortet;
        FEmu->ListeAbschliessen = listeEndet;
        // Pads the list to 100 bytes beyond Listendatengroesse.
        if (QByteArray(QTest::currentDataTag()) == "Liste ueber 8 KB")
            FEmu->Listendaten = FEmu->Listendaten.leftJustified(int(Listendatengroesse) + 100, 'x');
        const TLaufErgebnis e = Lauf(zeile, std::chrono::milliseconds(300));
        QCOMPARE(e.Ergebnis, int(KeineAntwort));
        QVERIFY(!e.Verarbeitet);
    }

    // The list channel acknowledges a repeated piece again (the copy of the first
    // piece carries the old packet type and is ignored).
    void listeMitWiederholtenStuecken()
    {
        // Each 40-byte piece is sent twice: the copy of the first piece still has type 1, so
        // offset 40 is acknowledged once, while the copy of the second is type 2 and offset 80 is
        // acknowledged twice.
        FEmu->Stueckgroesse = 40;
        FEmu->StueckeDoppelt = true;
        // /E skips the search, so only the list exchange is tested.
        const TLaufErgebnis e = Lauf("/C /I127.0.0.1 /E00:80:92:ab:cd:ef");
        QCOMPARE(e.Ergebnis, 42);
        QCOMPARE(e.Daten, FEmu->Listendaten);
        const QList<QPair<int, int>> q = Quittungen(*FEmu);
        QCOMPARE(q.count({2, 40}), 1);
        QCOMPARE(q.count({2, 80}), 2);
    }

    void sendenUndWarten_data()
    {
        QTest::addColumn<int>("antwort");
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<int>("anfragen");
        QTest::newRow("ok") << int(TSchaltantwort::Ok) << int(TAntwort::Angenommen) << 1;
        QTest::newRow("NG") << int(TSchaltantwort::Ng) << int(TAntwort::Abgelehnt) << 1;
        QTest::newRow("Error") << int(TSchaltantwort::Er) << int(TAntwort::Abgelehnt) << 1;
        QTest::newRow("still") << int(TSchaltantwort::Stumm) << int(TAntwort::Keine) << 4;
    }
    void sendenUndWarten()
    {
        QFETCH(int, antwort);
        QFETCH(int, ergebnis);
        QFETCH(int, anfragen);
        // The 17-byte text in 4-byte pieces is 4, 4, 4, 4 and 1 bytes, with every piece sent
        // twice.
        FEmu->OkText = "ok, port attached";
        FEmu->Stueckgroesse = 4;
        FEmu->StueckeDoppelt = true;
        FEmu->Antworten["A"] = TSchaltantwort(antwort);
        TUdpBefehlsweg weg(QHostAddress::LocalHost, FEmu->Befehlsport(), 150);
        const std::array<std::uint8_t, 12> kopf{1, 6};
        const std::array<std::uint8_t, 5> parameter{'A', 0, 0x4c, 0x54, 0};
        // The emulator answers from this thread's event loop, so the blocking call runs on another.
        TAntwort erhalten = TAntwort::Keine;
        std::atomic<bool> fertig{false};
        std::thread t([&] {
            erhalten = weg.SendeUndWarte(ScannerVerbinden, kopf, parameter);
            fertig = true;
        });
        QElapsedTimer uhr;
        uhr.start();
        // Pumps events in 10 ms slices until the worker finishes or 15 s have passed.
        while (!fertig && uhr.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        QCoreApplication::processEvents();
        QCOMPARE(int(erhalten), ergebnis);
        // The switching request goes out as a 510-byte packet.
        QCOMPARE(FEmu->Befehlspakete[0].size(), 510);
        // Counts type-1 packets: one request when the emulator answers, four when it stays silent.
        int anfragenGesehen = 0;
        for (const QByteArray &p : FEmu->Befehlspakete)
            anfragenGesehen += Lies16(p, 0) == 1;
        QCOMPARE(anfragenGesehen, anfragen);
        // A repeated piece leads to no second acknowledgement while waiting.
        if (ergebnis == int(TAntwort::Angenommen)) {
            // Every piece is acknowledged once despite the copies, and the closing acknowledgement
            // carries 17.
            const QList<QPair<int, int>> erwartet{{2, 4}, {2, 8}, {2, 12}, {2, 16}, {3, 17}};
            QCOMPARE(Quittungen(*FEmu), erwartet);
        }
    }
};

QTEST_GUILESS_MAIN(TestAblauf)
#include "tst_ablauf.moc"

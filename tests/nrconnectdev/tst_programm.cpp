/*
 * Runs the built NrConnectDev binary as a child process with environment variables that aim its
 * search and command traffic at an in-process TGeraeteserverEmulator, and its driver at a
 * preloaded library working in a temporary folder. Each test gets a fresh folder and emulator from
 * init, with devices A, B and C. C carries this machine's address, and state value 2 is written
 * for its key 2M1. Tests compare the exit code with the result constants, then inspect the search
 * requests and switch commands the emulator recorded and the log lines read from the folder. The
 * shared-memory tests remove the named segment and semaphore before and after.
 */
#include "emulator.h"
#include "ergebnis.h"
#include "fixtures/tempumgebung.h"
#include "netz.h"

#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace nrc;
using nrc::test::TEmuGeraet;
using nrc::test::TGeraeteserverEmulator;
using nrc::test::TSchaltantwort;

namespace {

// Size the test gives the shared-memory segment; the list test fills all of it with '#' so it can
// see exactly how many bytes the program overwrote.
constexpr int SpeicherGroesse = 2048;

std::array<std::uint8_t, 4> LokaleAdresse()
{
    const std::uint32_t lokal = LokaleAdresseFuer(inet_addr("127.0.0.1"));
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &lokal, 4);
    return bytes;
}

// Wraps the four address bytes as a QByteArray so they can be appended to the expected header in a
// QCOMPARE.
QByteArray AlsBytes(const std::array<std::uint8_t, 4> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), 4);
}

// Unlinks the segment and the semaphore by name so no test sees leftovers of an earlier run; the
// return values are ignored, so a missing object is not an error.
void RaeumeSpeicherAuf()
{
    shm_unlink("/NR_CONNECT_DEV");
    sem_unlink("/CONNECTDEV_MUTE");
}

} // namespace

// The real program, started like the monitoring program starts it, against the
// emulator on 127.0.0.1 and the preloaded driver stand-in.
class TestProgramm : public QObject {
    Q_OBJECT

    TGeraeteserverEmulator *FEmu = nullptr;
    // Created anew for each test; its path is the driver folder for both the emulator and the
    // preloaded library, and it holds the driver path and the file named protokoll.
    QTemporaryDir *FOrdner = nullptr;

    QProcessEnvironment Umgebung(bool mitTreiber) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NRCONNECTDEV_SEARCH_TARGET", "127.0.0.1");
        env.insert("NRCONNECTDEV_SEARCH_PORT", QString::number(FEmu->Suchport()));
        env.insert("NRCONNECTDEV_COMMAND_PORT", QString::number(FEmu->Befehlsport()));
        env.insert("NRCONNECTDEV_DRIVER", FOrdner->filePath("nruptp"));
        if (mitTreiber) {
            env.insert("LD_PRELOAD", NRC_TREIBERSHIM);
            env.insert("NRC_TREIBER_ORDNER", FOrdner->path());
            // The stand-in is preloaded ahead of the sanitizer runtime in the asan build.
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        }
        return env;
    }

    // Returns the exit code after a normal exit, -1 if the process does not start within 10 s, -2
    // if it still runs after 60 s (it is then killed), and -3 after a crash. Standard error is
    // forwarded to the test output.
    int Starte(const QStringList &argumente, bool mitTreiber = true)
    {
        QProcess p;
        p.setProcessEnvironment(Umgebung(mitTreiber));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(corvane::test::BinOrdner() + "/NrConnectDev", argumente);
        if (!p.waitForStarted(10000))
            return -1;
        QElapsedTimer uhr;
        uhr.start();
        // The emulator lives on this thread: keep its event loop turning.
        while (p.state() != QProcess::NotRunning && uhr.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The wait is kept to 5 ms so the loop returns quickly to processEvents; a long
            // blocking wait would stall the emulator that the program is talking to.
            p.waitForFinished(5);
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            return -2;
        }
        // One more round of events, so that datagrams still queued when the program exits reach
        // the emulator before the test reads its records.
        QCoreApplication::processEvents();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }

    // Lines of the protokoll file with empty lines dropped; a missing file also yields an empty
    // list, so "no calls" and "no file" look the same to the tests.
    QStringList Protokoll() const
    {
        QFile f(FOrdner->filePath("protokoll"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    // C's host address is the local one, so the program treats C as already connected here; A and
    // B have no host and are free.
    void init()
    {
        FOrdner = new QTemporaryDir;
        FEmu = new TGeraeteserverEmulator;
        FEmu->TreiberOrdner = FOrdner->path();
        FEmu->SetzeGeraete({{"A", "Lader A", "1M1", {}}, {"B", "Lader B", "1M2", {}}, {"C", "Lader C", "2M1", LokaleAdresse()}});
        TGeraeteserverEmulator::SchreibeZustand(FOrdner->path(), "2M1", 2);
    }
    void cleanup()
    {
        delete FEmu;
        delete FOrdner;
    }

    // A and B are free and get connected; C is already here: 10. The wire and the
    // driver calls are checked as the server and the driver see them.
    void verbinden()
    {
        // With no /P filter all three devices are considered; only A and B are free, so only they
        // get a command and the result is TeilweiseVerbunden.
        QCOMPARE(Starte({"/C", "/I127.0.0.1"}), int(TeilweiseVerbunden));
        QCOMPARE(FEmu->Suchanfragen.size(), 1);
        // 88 bytes is the size of Suchdatagramm, as checked in the protocol tests.
        QCOMPARE(FEmu->Suchanfragen[0].size(), 88);
        QCOMPARE(FEmu->Schaltbefehle.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto &b = FEmu->Schaltbefehle[i];
            QCOMPARE(b.Text, QByteArray("EXEC SCANNER CONNECT:"));
            QCOMPARE(b.Paket.size(), 510);
            QCOMPARE(b.Kopf, QByteArray::fromHex("0106008092abcdef") + AlsBytes(LokaleAdresse()));
            QCOMPARE(b.Nachspann, QByteArray("\0\x4c\x54\0", 4));
        }
        QCOMPARE(FEmu->Schaltbefehle[0].Name, QByteArray("A"));
        QCOMPARE(FEmu->Schaltbefehle[1].Name, QByteArray("B"));
        const QStringList protokoll = Protokoll();
        // Three queries per key match the count the switching tests expect when the port follows
        // the command at once.
        QCOMPARE(protokoll.count("abfrage 127.0.0.1 1M1"), 3);
        QCOMPARE(protokoll.count("abfrage 127.0.0.1 1M2"), 3);
        // C's key never appears in the log, so C, already here, is neither queried nor reset.
        QVERIFY(!protokoll.join('\n').contains("2M1"));
        QVERIFY(!protokoll.join('\n').contains("reset"));
    }

    void ergebnisse_data()
    {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QByteArray>("ngFuer");
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<int>("befehle");
        // ngFuer names the device whose command the emulator answers with NG; befehle is the
        // expected number of switch commands the emulator receives.
        QTest::newRow("alle frei verbunden") << QStringList{"/C", "/I127.0.0.1", "/PA,B"} << QByteArray() << int(AlleVerbunden) << 2;
        // Only C is here, so one disconnect is sent and A and B count as already free; with /E the
        // program skips the search, which is checked below.
        QTest::newRow("trennen mit /E") << QStringList{"/D", "/I127.0.0.1", "/E00:80:92:ab:cd:ef"} << QByteArray() << int(TeilweiseGetrennt) << 1;
        QTest::newRow("trennen nur C") << QStringList{"/D", "/I127.0.0.1", "/PC"} << QByteArray() << int(AlleGetrennt) << 1;
        QTest::newRow("Namen passen nicht") << QStringList{"/C", "/I127.0.0.1", "/PA,X"} << QByteArray() << int(NamenPassenNicht) << 0;
        QTest::newRow("NG") << QStringList{"/C", "/I127.0.0.1", "/PA"} << QByteArray("A") << int(VerbindenFehlgeschlagen) << 1;
        QTest::newRow("kein Modus") << QStringList{"/I127.0.0.1"} << QByteArray() << int(KeinModus) << 0;
        QTest::newRow("unbekannte Option") << QStringList{"/C", "/I127.0.0.1", "/X"} << QByteArray() << int(BefehlszeileUngueltig) << 0;
        // The last character of the address is not ASCII, so the command line is rejected before
        // anything is sent.
        QTest::newRow("Nicht-ASCII") << QStringList{"/C", QString::fromUtf8("/I127.0.0.\u00e4")} << QByteArray() << int(BefehlszeileUngueltig) << 0;
    }
    void ergebnisse()
    {
        QFETCH(QStringList, argumente);
        QFETCH(QByteArray, ngFuer);
        QFETCH(int, ergebnis);
        QFETCH(int, befehle);
        if (!ngFuer.isEmpty())
            FEmu->Antworten[ngFuer] = TSchaltantwort::Ng;
        QCOMPARE(Starte(argumente), ergebnis);
        QCOMPARE(FEmu->Schaltbefehle.size(), befehle);
        if (argumente.contains("/E00:80:92:ab:cd:ef"))
            QVERIFY(FEmu->Suchanfragen.isEmpty());
    }

    void anderswoBelegt()
    {
        // B's host address is neither zero nor the local address, so B is taken elsewhere: only A
        // gets a command and the exit code reports AnderswoBelegt.
        FEmu->SetzeGeraete({{"A", "Lader A", "1M1", {}}, {"B", "Lader B", "1M2", {10, 99, 99, 99}}});
        QCOMPARE(Starte({"/C", "/I127.0.0.1"}), int(AnderswoBelegt));
        QCOMPARE(FEmu->Schaltbefehle.size(), 1);
        QCOMPARE(FEmu->Schaltbefehle[0].Name, QByteArray("A"));
    }

    void ohneTreiber()
    {
        // Without the preloaded library the driver cannot be opened, and the program stops before
        // it sends even the search.
        QCOMPARE(Starte({"/C", "/I127.0.0.1"}, false), int(TreiberNichtGeoeffnet));
        QVERIFY(FEmu->Suchanfragen.isEmpty());
    }

    void listeInDenGemeinsamenSpeicher()
    {
        RaeumeSpeicherAuf();
        // O_EXCL makes the test fail if a segment from another run survived the cleanup.
        const int datei = shm_open("/NR_CONNECT_DEV", O_RDWR | O_CREAT | O_EXCL, 0600);
        QVERIFY(datei >= 0);
        QCOMPARE(ftruncate(datei, SpeicherGroesse), 0);
        void *ansicht = mmap(nullptr, SpeicherGroesse, PROT_READ | PROT_WRITE, MAP_SHARED, datei, 0);
        QVERIFY(ansicht != MAP_FAILED);
        std::memset(ansicht, '#', SpeicherGroesse);

        const int ergebnis = Starte({"/L", "/I127.0.0.1"});
        // The contents are copied before munmap, because the view is invalid afterwards.
        const QByteArray inhalt(static_cast<const char *>(ansicht), SpeicherGroesse);
        munmap(ansicht, SpeicherGroesse);
        close(datei);
        RaeumeSpeicherAuf();

        QCOMPARE(ergebnis, int(ListeGeschrieben));
        const QByteArray text = "[A,B]\tLader A\n[C]\tLader C\n";
        QCOMPARE(inhalt.left(text.size()), text);
        QCOMPARE(inhalt.mid(text.size()), QByteArray(SpeicherGroesse - text.size(), '#')); // no terminator written
        QVERIFY(FEmu->Schaltbefehle.isEmpty());
        // Listing switches nothing and makes no driver calls that reach the log.
        QVERIFY(Protokoll().isEmpty());
    }

    void listeOhneGemeinsamenSpeicher()
    {
        RaeumeSpeicherAuf();
        QCOMPARE(Starte({"/L", "/I127.0.0.1"}), int(ListeGeschrieben));
        // Opened read-only only to see whether the segment exists; it is closed at once so the
        // unlink that follows leaves nothing behind.
        const int datei = shm_open("/NR_CONNECT_DEV", O_RDONLY, 0);
        if (datei >= 0)
            close(datei);
        RaeumeSpeicherAuf();
        QVERIFY(datei < 0); // never created by the tool
    }
};

QTEST_GUILESS_MAIN(TestProgramm)
#include "tst_programm.moc"

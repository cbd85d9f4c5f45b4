/*
 * Runs one test over the whole link on the system clock. It writes a simulator bus file and points
 * CORVANE_SIMULATION at it. It builds a context from a system clock, a TCP bridge factory fed from
 * BinOrdner() and a recording notifier, then creates two records, a Compact and an HF, and gives
 * each a serial. Long QTRY time-outs let real polling reach presence, identification and measured
 * values. The bus file is then rewritten to make the Compact silent and bring it back, and the
 * test checks that the record stays present and that its silence stamp is set and cleared.
 */
#include "charger/befehle.h"
#include "charger/kontext.h"
#include "charger/tcpbruecke.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbenachrichtigung.h"

#include <QFile>
#include <QTcpServer>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {
// Overwrites the whole file each time with an object holding an "adapters" array; `eintraege` must
// be comma-separated JSON objects, and a failed open fails the test from inside this helper.
void SchreibeBus(const QString &pfad, const QByteArray &eintraege)
{
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    datei.write("{\"adapters\": [" + eintraege + "]}");
}
} // namespace

// The whole link on the real clock: records, workers, their poll threads and
// real Linkagent processes running the charger simulator.
class TestLinkagentE2E : public QObject {
    Q_OBJECT
private slots:
    void pollenUeberLinkagent()
    {
        TempUmgebung umgebung;
        const QString bus = umgebung.datei(QStringLiteral("bus.json"));
        SchreibeBus(bus, R"({"serial": "E2E1", "description": "Volmar Compact", "startPhase": 4},
                            {"serial": "E2E2", "description": "Volmar HF", "software": "V3.02 Volmar HF", "startPhase": 8})");
        // The variable carries the bus file's path; it is set before any record exists, so bridges
        // started later see it.
        qputenv("CORVANE_SIMULATION", bus.toLocal8Bit());

        TSystemUhr uhr;
        TTcpBrueckenFabrik fabrik(BinOrdner());
        TTestBenachrichtigung post;
        TLadegeraetKontext kontext(uhr, fabrik, &post);
        // A free port is taken as the start value for the ports the links use.
        kontext.PortZaehler = FreierPort();
        // A 200 ms poll interval keeps the cycles frequent enough for the waits below.
        kontext.PollIntervallMs = 200;
        kontext.ReinitDatei = umgebung.datei(QStringLiteral("Reinit"));

        // Atomic because the state callback runs on a poll thread while the test thread reads the
        // count.
        std::atomic<int> zyklen{0};
        auto compact = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), kontext);
        auto hf = std::make_unique<TUSBDevice>(QStringLiteral("Volmar HF"), kontext);
        compact->OnStateChanged = [&](TUSBDevice *) { ++zyklen; };
        compact->SetzeSerienNummer(QStringLiteral("E2E1"));
        hf->SetzeSerienNummer(QStringLiteral("E2E2"));

        // A loaded machine may let single answers time out: wait for complete cycles.
        QTRY_VERIFY_WITH_TIMEOUT(compact->DevicePresent() && hf->DevicePresent() && zyklen.load() >= 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(compact->IstIdentifiziert(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(compact->AktuellerZustand().Zustand, 4, 30000); // main charge
        QCOMPARE(compact->NennSpannung(), 24);
        QCOMPARE(compact->NennStrom(), 80);
        // Only bit 1 of the lamp state is checked, as the trailing comment ties it to the red
        // lamp.
        QTRY_COMPARE_WITH_TIMEOUT(compact->AktuellerZustand().Ampelzustand & 1, 1, 30000); // red lamp
        QTRY_VERIFY_WITH_TIMEOUT(compact->AktuellerZustand().IstSpannung > 20, 30000);
        // One snapshot, so that both bounds on the voltage and the current check come from the
        // same state.
        const TZustandsinformationen c = compact->AktuellerZustand();
        QVERIFY(c.IstSpannung < 35);
        QVERIFY(c.IstStrom > 0);
        QTRY_VERIFY_WITH_TIMEOUT(compact->AktuellerZustand().BetriebsStunden >= 1000, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(hf->SoftwareversionInt(), 302, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(hf->NennSpannung(), 48, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(hf->AktuellerZustand().Ampelzustand, 2, 30000); // green on a 3.02
        QTRY_VERIFY_WITH_TIMEOUT(hf->AktuellerZustand().IstTemperatur > 0, 30000);
        // The notifier records one entry per call; the Compact's connection must have been
        // reported by its serial.
        QVERIFY(post.Aufrufe().contains(QStringLiteral("Verbindung E2E1")));

        // Silence: the charger stays present through the grace, its silence is stamped.
        SchreibeBus(bus, R"({"serial": "E2E1", "description": "Volmar Compact", "startPhase": 4, "faults": {"silent": true}},
                            {"serial": "E2E2", "description": "Volmar HF", "software": "V3.02 Volmar HF", "startPhase": 8})");
        // A stamp above zero means the silence was noticed while the record still counts as
        // present.
        QTRY_VERIFY_WITH_TIMEOUT(compact->ZeitpunktAbmeldung() > 0, 30000);
        QVERIFY(compact->DevicePresent());
        SchreibeBus(bus, R"({"serial": "E2E1", "description": "Volmar Compact", "startPhase": 4},
                            {"serial": "E2E2", "description": "Volmar HF", "software": "V3.02 Volmar HF", "startPhase": 8})");
        // Once the simulator answers again, the stamp is reset to 0.0 and presence holds.
        QTRY_COMPARE_WITH_TIMEOUT(compact->ZeitpunktAbmeldung(), 0.0, 30000);
        QVERIFY(compact->DevicePresent());

        compact.reset();
        hf.reset();
    }
};

QTEST_GUILESS_MAIN(TestLinkagentE2E)
#include "tst_linkagent_e2e.moc"

/*
 * Runs the manager end to end against a simulated bus, given as a list of serial and description
 * entries. Real bridge links on the local address reach one simulator process per charger. Two
 * hand-driven scans create the three records. The test then waits until each record is identified
 * and polled and checks its kind and nominal data. Finally it rewrites the bus without one charger
 * and checks that the next scan clears only that charger's seen mark.
 */
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "discovery/simulationsquelle.h"
#include "discovery/usbaufzaehlung.h"
#include "discovery/usbverwalter.h"
#include "fixtures/testsimulation.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;
using namespace std::chrono_literals;

namespace {

// Serial and description are pasted in unescaped, so they must not contain quotes or backslashes.
QByteArray Eintrag(const char *serial, const char *beschreibung)
{
    return QByteArray("{\"serial\": \"") + serial + "\", \"description\": \"" + beschreibung + "\"}";
}

bool Gefuellt(TUSBDevice &g)
{
    // Identified (version and nominal data) and polled (the simulated battery
    // is never colder than 20 degrees).
    return g.SoftwareversionInt() > 0 && g.NennStrom() > 0 && g.DevicePresent() && g.AktuellerZustand().IstTemperatur > 0;
}

} // namespace

// The whole road from the simulated bus to filled charger records: discovery,
// real bridge links on 127.0.0.1 and one Linkagent simulator per charger.
class TestUSBVerwalterLauf : public QObject {
    Q_OBJECT
private slots:
    void simulierterBusBisZuDenMesswerten()
    {
        const QString linkagent = QDir(BinOrdner()).filePath(QStringLiteral("Linkagent"));
        // Fails at once, naming the path, if the simulator binary is not in the build output.
        QVERIFY2(QFileInfo(linkagent).isExecutable(), qPrintable(linkagent + " is not built"));

        const QList<QByteArray> alle{Eintrag("SIM0001", "Volmar Compact"), Eintrag("SIM0002", "Volmar HF"),
                                     Eintrag("SIM0003", "Power unit")};
        LinkagentAufbau a(alle.join(','));
        std::vector<std::unique_ptr<TAdapterQuelle>> quellen;
        quellen.push_back(std::make_unique<TSimulationsQuelle>(a.Bus));
        TUSBAufzaehlung aufzaehlung(std::move(quellen), nullptr);
        // No presence handler and no frontend; the scans come only from the ZeitTakt calls below.
        TUSBDeviceVerwalter verwalter(a.Kontext, aufzaehlung, {}, nullptr, {1h, false});
        verwalter.SetzeDataLoaded(true);

        verwalter.ZeitTakt();
        QCOMPARE(verwalter.GetAnzahlDevices(), 0);
        // The second scan is each serial's second sighting, so all three records appear together.
        verwalter.ZeitTakt();
        QCOMPARE(verwalter.GetAnzahlDevices(), 3);

        const auto sim = [&](const char *serial) {
            return verwalter.Device(verwalter.FindeSeriennummerInListe(QLatin1String(serial)));
        };
        // Records fill asynchronously through their links, hence the long timeout.
        QTRY_VERIFY_WITH_TIMEOUT(Gefuellt(*sim("SIM0001")) && Gefuellt(*sim("SIM0002")) && Gefuellt(*sim("SIM0003")),
                                 60000);
        struct Erwartet {
            const char *Serial;
            TUSBKind Art;
            int Spannung, Strom;
        };
        for (const Erwartet &e : {Erwartet{"SIM0001", TVolmarCompact, 24, 80}, Erwartet{"SIM0002", TVolmarHF, 48, 100},
                                  Erwartet{"SIM0003", TVolmarHFX, 48, 80}}) {
            TUSBDevice *g = sim(e.Serial);
            QCOMPARE(g->Art(), e.Art);
            QCOMPARE(g->NennSpannung(), e.Spannung);
            QCOMPARE(g->NennStrom(), e.Strom);
            QVERIFY2(g->SoftwareversionAsString().startsWith(u'V'), qPrintable(g->SoftwareversionAsString()));
            QVERIFY(g->DeviceAmUSBerkannt());
        }
        QCOMPARE(verwalter.GetAnzahlActiveDevices(), 3);

        // Unplugged: not seen at the next scan, but still there and still
        // present until its own poll cycle says otherwise.
        QVERIFY(a.SchreibeBus(alle[0] + ',' + alle[2]));
        verwalter.ZeitTakt();
        QCOMPARE(verwalter.GetAnzahlDevices(), 3);
        QVERIFY(!sim("SIM0002")->DeviceAmUSBerkannt());
        QVERIFY(sim("SIM0002")->DevicePresent());
        QVERIFY(sim("SIM0001")->DeviceAmUSBerkannt());
        QVERIFY(sim("SIM0003")->DeviceAmUSBerkannt());
    }
};

QTEST_GUILESS_MAIN(TestUSBVerwalterLauf)
#include "tst_usbverwalterlauf.moc"

/*
 * Drives a serial change through the whole application. The main window starts on a simulation bus
 * file and on a settings file that holds only its root element, and the charger is added by hand.
 * Once the charger's tile exists, a timer-driven helper answers the properties dialog. After the
 * bridge answers, the test checks the charger, the lookup by serial, the bridge port, the bridges
 * started, the bus file and the single question. It then waits for the charger to be heard again
 * on the same tile. Closing the window must leave the new serial in the settings file.
 */
#include "charger/tcpbruecke.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "discovery/ladegeraeteverwaltung.h"
#include "discovery/usbverwalter.h"
#include "display/devicefram.h"
#include "display/formsettings.h"
#include "display/frameverwalter.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testsimulation.h"
#include "laderaum.h"
#include "settings/einstellungsdokument.h"
#include "shell/mainformcorvane.h"
#include "ui/modalhilfe.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

// A new serial end to end: the main window on the real clock, a real
// Linkagent running the charger simulator, the properties dialog opened from
// the tile. The simulator takes PROGSERIAL and renames its adapter on the
// bus, as a real adapter would then report its new serial.
class TestSeriennummerE2E : public QObject {
    Q_OBJECT
private slots:
    void compactUeberLinkagent()
    {
        TempUmgebung umgebung;
        const QString bus = umgebung.datei(QStringLiteral("bus.json"));
        // The bus file lists one adapter under the old serial, and the simulator finds the file
        // through CORVANE_SIMULATION.
        QVERIFY(SchreibeSimulationsbus(bus, R"({"serial": "SIMA01", "description": "Volmar Compact"})"));
        qputenv("CORVANE_SIMULATION", bus.toLocal8Bit());
        // The first bridge port comes from FreierPort rather than from a fixed number.
        qputenv("CORVANE_FIRST_BRIDGE_PORT", QByteArray::number(FreierPort()));
        const QString settings = umgebung.datei(QStringLiteral("Corvane.settings"));
        {
            QFile datei(settings);
            QVERIFY(datei.open(QIODevice::WriteOnly));
            // With only the root element present, the run is not a first start, which would log in
            // by itself.
            datei.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CorvaneSetting/>\n");
        }
        QStringList linkagents; // the serial of each bridge started
        Tmainformcorvane::TOptionen optionen;
        optionen.Argumente = {QStringLiteral("corvane")};
        TLaderaum::TEinrichtung &e = optionen.Einrichtung;
        e.Settingsdatei = settings;
        e.ProgrammOrdner = BinOrdner();
        // With no standard sources and no scan thread, the charger only appears when it is added
        // by hand below.
        e.StandardQuellen = false;
        e.ScanThreadStarten = false;
        // Every Linkagent start records its second argument before the program is launched
        // detached. The list must later read old serial, then new serial.
        e.Starter = [&linkagents](const QString &programm, const QStringList &argumente) {
            if (QFileInfo(programm).baseName() == QLatin1String("Linkagent"))
                linkagents << argumente.value(1);
            return StarteLosgeloest(programm, argumente);
        };
        auto fenster = std::make_unique<Tmainformcorvane>(std::move(optionen));
        QStringList fragen;
        QStringList fehler;
        // Every yes/no question is logged and answered with no. The test expects exactly one
        // question.
        fenster->JaNeinFrage = [&fragen](const QString &, const QString &text) {
            fragen << text;
            return false;
        };
        // Error notices are only collected, so that a failed rename shows up as a non-empty list
        // instead of a blocking message box.
        fenster->Fehlerhinweis = [&fehler](const QString &, const QString &text) { fehler << text; };
        fenster->ErzeugeVariablen();
        TLaderaum &laderaum = fenster->Laderaum();
        // A 200 ms poll interval keeps the waits below short.
        laderaum.Kontext().PollIntervallMs = 200;

        laderaum.USBDeviceVerwalter().NeuesDeviceHinzufuegen(QStringLiteral("SIMA01"),
                                                             QStringLiteral("Volmar Compact"));
        TUSBDevice *g = laderaum.FindeLadegeraet(QStringLiteral("SIMA01"));
        QVERIFY(g);
        g->SetzeInUserListe(true);
        // The test waits up to 60 s until the charger is identified and its tile exists, because
        // the real bridge must start and answer first.
        QTRY_VERIFY_WITH_TIMEOUT(g->IstIdentifiziert() && fenster->Frameverwalter().GetFrame(g), 60000);
        TdeviceFrame *kachel = fenster->Frameverwalter().GetFrame(g);
        // The old port is kept so the test can prove that the rename started a different bridge.
        const int alterPort = g->Verbindung().Port();

        // This must be armed before ModifySettings, because that call blocks in the dialog's
        // exec(). The timer then selects the serial field, types the new serial and clicks
        // Button2.
        BeiOffenemDialog<TSetting>([](TSetting *s) {
            s->Editseriennummer->selectAll();
            QTest::keyClicks(s->Editseriennummer, QStringLiteral("SIMB02"));
            QTest::mouseClick(s->Button2, Qt::LeftButton);
        });
        kachel->ModifySettings(); // returns once the bridge has answered

        QVERIFY(fehler.isEmpty());
        QCOMPARE(g->SerienNummer(), QStringLiteral("SIMB02"));
        QCOMPARE(laderaum.FindeLadegeraet(QStringLiteral("SIMB02")), g);
        QCOMPARE(laderaum.FindeLadegeraet(QStringLiteral("SIMA01")), nullptr);
        // A different port means a new bridge was started for the new serial.
        QVERIFY(g->Verbindung().Port() != alterPort);
        QCOMPARE(linkagents, (QStringList{"SIMA01", "SIMB02"}));
        QCOMPARE(fragen.size(), 1);
        QFile busDatei(bus);
        QVERIFY(busDatei.open(QIODevice::ReadOnly));
        const QByteArray busText = busDatei.readAll();
        // The simulator renames its adapter in the bus file. On failure, the file's text is
        // printed.
        QVERIFY2(busText.contains("SIMB02") && !busText.contains("SIMA01"), busText.constData());

        // The new bridge answers: the charger is heard again under its new serial.
        const TDateTime umbenannt = g->ZeitpunktLetzteAktiveVerbindung();
        // The charger counts as heard again once its last active connection is later than at the
        // rename and its logout time is 0.
        QTRY_VERIFY_WITH_TIMEOUT(g->ZeitpunktLetzteAktiveVerbindung() > umbenannt && g->ZeitpunktAbmeldung() == 0,
                                 30000);
        // The rename keeps the same tile instead of adding a second one.
        QCOMPARE(fenster->Frameverwalter().GetFrame(g), kachel);
        QCOMPARE(fenster->Frameverwalter().FrameList.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(kachel->Beschriftung(TdeviceFrame::Seriennummer)->text(),
                                  QStringLiteral("SNr.: SIMB02"), 30000);

        fenster.reset(); // saves, ends the bridge
        const TEinstellungsDokument xml = TEinstellungsDokument::AusDatei(settings);
        // The first entry of the serial list in the saved settings must carry the new serial.
        QCOMPARE(LeseEinstellungString(xml, QStringLiteral("Seriennummerauflistung"),
                                       QStringLiteral("Seriennummer0"), {}),
                 QStringLiteral("SIMB02"));
        qunsetenv("CORVANE_SIMULATION");
        qunsetenv("CORVANE_FIRST_BRIDGE_PORT");
    }
};

QTEST_MAIN(TestSeriennummerE2E)
#include "tst_seriennummer_e2e.moc"

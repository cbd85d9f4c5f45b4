#include "charger/befehle.h"
#include "charger/geraeteaktionen.h"
#include "charger/geraeteauftraege.h"
#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "fixtures/stillerladeraum.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"
#include "laderaum.h"

#include <QtTest>

#include <future>
#include <stdexcept>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

// The application object on the given clock with scripted chargers behind an
// in-memory bridge; no poll threads, no scan, no programs started.
struct Aufbau {
    TempUmgebung Umgebung;
    TTestBruecke Bruecke;
    QHash<QString, TTestLadegeraet> Geraete; // by serial; fixed before the first job
    std::unique_ptr<TLaderaum> Laderaum;

    explicit Aufbau(TUhr &uhr)
    {
        Bruecke.Antwort = [this](const QString &serial, const QString &zeile) {
            const auto geraet = Geraete.constFind(serial);
            return geraet == Geraete.constEnd() ? QStringList() : (*geraet)(zeile);
        };
        TLaderaum::TEinrichtung e = StilleEinrichtung();
        e.ProgrammOrdner = Umgebung.pfad();
        e.Uhr = &uhr;
        e.Bruecken = &Bruecke;
        Laderaum = std::make_unique<TLaderaum>(nullptr, std::move(e));
        Laderaum->Kontext().PollThreadsStarten = false;
        Laderaum->ErzeugeVariablen();
    }

    TUSBDevice &Neu(const QString &serial, const QString &bezeichnung, const QHash<QString, QString> &daten)
    {
        Geraete[serial].Daten = daten;
        Laderaum->USBDeviceVerwalter().NeuesDeviceHinzufuegen(serial, bezeichnung);
        TUSBDevice *geraet = Laderaum->FindeLadegeraet(serial);
        geraet->SetzeSoftwareversionAsString(daten.value(QStringLiteral("002")));
        return *geraet;
    }
};

const QHash<QString, QString> CompactDaten{{"002", "V2.15"}, {"033", "024/080"}, {"027", "001"}, {"005", "008"},
                                           {"020", "004"},   {"105", ""},        {"144", ""}};
const QHash<QString, QString> HFDaten{{"002", "V3.02"}, {"001", "0048/0100"}, {"085", ""}};

// Where and how often a `fertig` ran.
struct Meldungen {
    int Anzahl = 0;
    bool AufHauptthread = true;
    void operator()()
    {
        ++Anzahl;
        AufHauptthread = AufHauptthread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

} // namespace

// Single-charger actions off the calling thread: the runner reports on its
// own thread through the event loop; the application's entries send what the
// actions send; deleting a charger or ending the application while an action
// waits cuts it short and never reports it.
class TestGeraeteauftraege : public QObject {
    Q_OBJECT
private slots:
    // The work runs on a thread of its own; its end is reported only by the
    // owner's event loop, on the owner's thread, even when the work threw.
    void fertigUeberDieEreignisschleife()
    {
        TTestUhr uhr;
        Aufbau a(uhr);
        TUSBDevice &geraet = a.Neu(QStringLiteral("S1"), QStringLiteral("Volmar Compact"), CompactDaten);
        TGeraeteauftraege &auftraege = a.Laderaum->Auftraege();
        std::promise<std::thread::id> gelaufen;
        std::future<std::thread::id> arbeitsthread = gelaufen.get_future();
        Meldungen fertig;
        QTest::ignoreMessage(QtWarningMsg, "charger job failed: kaputt");

        auftraege.Starte(
            geraet,
            [&gelaufen](TUSBDevice &) {
                gelaufen.set_value(std::this_thread::get_id());
                throw std::runtime_error("kaputt");
            },
            std::ref(fertig));

        QVERIFY(arbeitsthread.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QVERIFY(arbeitsthread.get() != std::this_thread::get_id());
        QCOMPARE(fertig.Anzahl, 0);
        QTRY_COMPARE_WITH_TIMEOUT(fertig.Anzahl, 1, 30000);
        QVERIFY(fertig.AufHauptthread);
        QCOMPARE(auftraege.Laufend(), 0);
        QVERIFY(!auftraege.Laeuft(geraet));
    }

    // The application's entries: the line each action sends first and what
    // its `fertig` is told.
    void eintraege_data()
    {
        QTest::addColumn<QString>("aktion");
        QTest::addColumn<bool>("bestaetigen"); // the bridge confirms the new serial
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<int>("ergebnis"); // -1: `fertig` takes none
        QTest::newRow("Ampeltest") << "Ampeltest" << false << MitPruefsumme(u"?105008") << -1;
        QTest::newRow("Test") << "Test" << false << MitPruefsumme(u"?144001") << -1;
        QTest::newRow("Seriennummer bestaetigt") << "Seriennummer" << true << ":PIPE:PROGSERIAL:\tNEU7\t001" << 1;
        QTest::newRow("Seriennummer ohne Antwort") << "Seriennummer" << false << ":PIPE:PROGSERIAL:\tNEU7\t001" << 0;
        QTest::newRow("Loeschung") << "Loeschung" << false << ":PIPE:SHUTDOWN" << -1;
    }
    void eintraege()
    {
        QFETCH(QString, aktion);
        QFETCH(bool, bestaetigen);
        QFETCH(QString, zeile);
        QFETCH(int, ergebnis);
        TTestUhr uhr;
        Aufbau a(uhr);
        TUSBDevice &geraet = a.Neu(QStringLiteral("S1"), QStringLiteral("Volmar Compact"), CompactDaten);
        if (bestaetigen)
            a.Bruecke.Antwort = [](const QString &, const QString &z) {
                return z.startsWith(QLatin1String(pipe::ProgSerial)) ? QStringList{MitPruefsumme(u"*PIPE:PROG")}
                                                                     : QStringList();
            };
        a.Bruecke.VergissGesendetes();
        Meldungen fertig;
        int bestaetigt = -1;

        if (aktion == QLatin1String("Ampeltest"))
            a.Laderaum->StarteAmpeltest(geraet, AT_Wartungsfrei, std::ref(fertig));
        else if (aktion == QLatin1String("Test"))
            a.Laderaum->StarteTest(geraet, true, std::ref(fertig));
        else if (aktion == QLatin1String("Seriennummer"))
            a.Laderaum->StarteSeriennummer(geraet, QStringLiteral("NEU7"), [&](bool ok) {
                bestaetigt = ok ? 1 : 0;
                fertig();
            });
        else
            a.Laderaum->StarteLoeschung(geraet, std::ref(fertig));

        QTRY_COMPARE_WITH_TIMEOUT(fertig.Anzahl, 1, 30000);
        QVERIFY(fertig.AufHauptthread);
        QCOMPARE(bestaetigt, ergebnis);
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("S1")).value(0), zeile);
        QCOMPARE(geraet.SerienNummer(), QStringLiteral("S1"));
    }

    // A charger deleted, or the application ended, while an HF lamp test
    // sits in its 5 s pause: the pause ends at once (the clock here never
    // moves, so only the cut can end it), the job is over before the record
    // goes, and its `fertig` never runs.
    void endeWaehrendDerPause_data()
    {
        QTest::addColumn<bool>("ganzesEnde");
        QTest::newRow("Ladegeraet geloescht") << false;
        QTest::newRow("Anwendung endet") << true;
    }
    void endeWaehrendDerPause()
    {
        QFETCH(bool, ganzesEnde);
        TStehendeUhr uhr;
        std::promise<void> pause;
        std::atomic<bool> gemeldet{false};
        uhr.BeimWarten = [&](qint64 ms) {
            if (ms == AmpeltestPauseHF && !gemeldet.exchange(true))
                pause.set_value();
        };
        Aufbau a(uhr);
        TUSBDevice &geraet = a.Neu(QStringLiteral("HF1"), QStringLiteral("Volmar HF"), HFDaten);
        Meldungen fertig;

        a.Laderaum->StarteAmpeltest(geraet, AT_Orange, std::ref(fertig));
        QVERIFY(pause.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("HF1")), QStringList{MitPruefsumme(u"?085")});

        if (ganzesEnde) {
            a.Laderaum->Schliessen();
            a.Laderaum.reset();
        } else {
            a.Laderaum->LoescheLadegeraet(&geraet);
            QVERIFY(!a.Laderaum->FindeLadegeraet(QStringLiteral("HF1")));
            QCOMPARE(a.Laderaum->Auftraege().Laufend(), 0);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QCOMPARE(uhr.Ausgelaufen(), 0);
        QCOMPARE(fertig.Anzahl, 0);
        QCOMPARE(a.Bruecke.OffeneLinks(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGeraeteauftraege)
#include "tst_geraeteauftraege.moc"

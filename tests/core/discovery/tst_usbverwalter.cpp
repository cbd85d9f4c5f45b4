/*
 * Tests the USB device manager against a fake adapter bus whose contents each test edits by hand,
 * with scans run directly through ZeitTakt or DurchsucheUSB. A serial becomes a record only at its
 * second consecutive sighting. At its first sighting it is only listed in
 * NeuErkannteSeriennummern, and the scan posts a count update to a frontend object that counts
 * events. The fixture holds the bus (owned through the enumeration), a fake HID source, the
 * frontend and the manager. The manager sits in an optional so tests can destroy it first and
 * check what its release does. Bridge openings and sent messages are read back from the charger
 * fixture's bridge.
 */
#include "charger/usbdevice.h"
#include "core/charger/ladegeraetaufbau.h"
#include "discovery/usbaufzaehlung.h"
#include "discovery/usbverwalter.h"
#include "ereignisse.h"
#include "fakequelle.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;
using namespace std::chrono_literals;

namespace {

// Counts the events the core posts to its frontend.
class TFrontend : public QObject {
public:
    // How many events of each type arrived, keyed by the int value of QEvent::Type.
    QHash<int, int> Anzahl;
    // Counts every event delivered here and reports it as handled.
    bool event(QEvent *e) override
    {
        ++Anzahl[e->type()];
        return true;
    }
    int Gepostet(QEvent::Type typ)
    {
        // Posted events stay queued until delivered, so flushing them for this receiver first
        // makes the count include everything posted so far. A test can therefore check right after
        // a scan without running an event loop.
        QCoreApplication::sendPostedEvents(this);
        return Anzahl.value(typ);
    }
};

// A manager over a fake bus, with scans driven by hand.
struct VerwalterAufbau {
    explicit VerwalterAufbau(TUSBDeviceVerwalter::TOptionen optionen = {1000ms, false})
        : Bus(new TFakeQuelle)
        , Aufzaehlung(Quellen(Bus), &Hid)
    {
        // Built in the body so every member it refers to already exists. The handler records each
        // device passed to it, and zweiSichtungen compares that list with the manager's records.
        Verwalter.emplace(L.Kontext, Aufzaehlung, [this](TUSBDevice *g) { Ereignisse.append(g); }, &Frontend, optionen);
        // Scans are checked with data already loaded; vorDemLadenGeschiehtNichts switches this off
        // again to show that nothing happens before loading.
        Verwalter->SetzeDataLoaded(true);
    }
    static std::vector<std::unique_ptr<TAdapterQuelle>> Quellen(TFakeQuelle *bus)
    {
        std::vector<std::unique_ptr<TAdapterQuelle>> quellen;
        // Emplacing the raw pointer hands ownership of the bus to a unique_ptr, and through the
        // vector to the enumeration, which is why Bus is only a borrowing pointer.
        quellen.emplace_back(bus);
        return quellen;
    }
    void Stecke(const QByteArray &serial, const QByteArray &beschreibung = "Volmar Compact")
    {
        // Adding the same serial twice models two adapters reporting one serial.
        Bus->Adapter.append(TFakeQuelle::TAdapter{beschreibung, serial});
    }
    void Ziehe(const QByteArray &serial)
    {
        // Removes every adapter with that serial, so Ziehe followed by Stecke leaves exactly one
        // entry for it.
        Bus->Adapter.removeIf([&](const TFakeQuelle::TAdapter &a) { return a.Seriennummer == serial; });
    }
    QStringList Serien() const
    {
        QStringList s;
        for (const auto &g : Verwalter->USBListe())
            s.append(g->SerienNummer());
        return s;
    }
    QPoint Kachel(int i) const
    {
        // Only the left and top of the tile's window position are compared.
        const TAngezeigteWerte w = Verwalter->Device(i)->AngezeigteWerte();
        return {w.Fensterposition.Left, w.Fensterposition.Top};
    }
    std::unique_ptr<TUSBDevice> Gespeichert(const QString &serial)
    {
        // Builds a record as if it had been loaded from storage; ownership passes to the caller
        // and then to the manager through Uebernimm.
        auto g = std::make_unique<TUSBDevice>(QStringLiteral("Volmar HF"), L.Kontext);
        g->SetzeSerienNummer(serial);
        return g;
    }

    LadegeraetAufbau L;
    TFakeQuelle *Bus; // owned by Aufzaehlung
    TFakeHid Hid;
    TUSBAufzaehlung Aufzaehlung;
    TFrontend Frontend;
    QList<TUSBDevice *> Ereignisse;
    // Declared last, so it is destroyed before the members it refers to; resetting it early lets a
    // test watch its release while the bus and bridge are still alive.
    std::optional<TUSBDeviceVerwalter> Verwalter;
};

} // namespace

// The device manager: two sightings, staggered tiles, seen-on-USB marks,
// counts, frontend events, the scan thread and the release order.
class TestUSBVerwalter : public QObject {
    Q_OBJECT
private slots:
    // First scan: FT1 is only noted as newly seen, with no record yet. Second scan: FT1 becomes a
    // record, and FT2, plugged in meanwhile, is noted. Third scan: FT2 is added. The counters are
    // cumulative, so that gives two count changes (one per record) and three updates (one per
    // scan).
    void zweiSichtungen()
    {
        VerwalterAufbau a;
        a.Stecke("FT1", "Volmar HF");
        a.Verwalter->ZeitTakt();
        QCOMPARE(a.Verwalter->GetAnzahlDevices(), 0);
        QCOMPARE(a.Verwalter->NeuErkannteSeriennummern(), QStringList{"FT1"});
        QCOMPARE(a.Frontend.Gepostet(USBANZAHL_UPDATE), 1);
        QCOMPARE(a.Frontend.Gepostet(USBANZAHL_CHANGED), 0);

        a.Stecke("FT2");
        a.Verwalter->ZeitTakt();
        QCOMPARE(a.Serien(), QStringList{"FT1"});
        QCOMPARE(a.Verwalter->NeuErkannteSeriennummern(), QStringList{"FT2"});
        a.Verwalter->ZeitTakt();
        QCOMPARE(a.Serien(), (QStringList{"FT1", "FT2"}));
        QCOMPARE(a.Frontend.Gepostet(USBANZAHL_CHANGED), 2);
        QCOMPARE(a.Frontend.Gepostet(USBANZAHL_UPDATE), 3);

        TUSBDevice *g = a.Verwalter->Device(0);
        QCOMPARE(g->Bezeichnung(), QStringLiteral("Volmar HF"));
        QCOMPARE(g->Art(), TVolmarHF);
        QVERIFY(g->DeviceAmUSBerkannt());
        QVERIFY(g->DevicePresent());
        QVERIFY(!g->InUserListe());
        // Tiles are staggered by 20 on each axis: (0,0), then (20,20), and LastLeft already holds
        // 40 for the next tile.
        QCOMPARE(a.Kachel(0), QPoint(0, 0));
        QCOMPARE(a.Kachel(1), QPoint(20, 20));
        QCOMPARE(a.Verwalter->LastLeft(), 40);
        // The group tile keeps its own layout.
        QCOMPARE(g->AngezeigteWerteInGruppe().Fensterposition.Left, 0);
        // Each new record opened one bridge link, in creation order.
        QCOMPARE(a.L.Bruecke.Oeffnungen().size(), 2);
        QCOMPARE(a.L.Bruecke.Oeffnungen()[0].Serial, QStringLiteral("FT1"));
        QCOMPARE(a.L.Bruecke.Oeffnungen()[0].Port, 6010);
        // The manager's handler became the record's presence event.
        QCOMPARE(a.Ereignisse, (QList<TUSBDevice *>{a.Verwalter->Device(0), a.Verwalter->Device(1)}));
    }

    // New serials of one scan are created from the last to the first.
    void neueVonHintenNachVorn()
    {
        VerwalterAufbau a;
        a.Stecke("FT1");
        a.Stecke("FT2");
        a.Verwalter->DurchsucheUSB();
        a.Verwalter->DurchsucheUSB();
        // Both serials were new in the same scan, so FT2, plugged in second, is created first and
        // gets the first tile at (0,0).
        QCOMPARE(a.Serien(), (QStringList{"FT2", "FT1"}));
        QCOMPARE(a.Kachel(0), QPoint(0, 0));
        // Creating the records empties the list of newly seen serials.
        QVERIFY(a.Verwalter->NeuErkannteSeriennummern().isEmpty());
    }

    void sichtungsfolgen_data()
    {
        QTest::addColumn<QString>("folge"); // one letter per scan: da (present) or weg (absent)
        QTest::addColumn<int>("records");
        // "dd" is two sightings in a row and yields one record. In "dwd" the absent scan breaks
        // the run, so the third scan counts as a first sighting again.
        QTest::newRow("einmal") << "d" << 0;
        QTest::newRow("zweimal") << "dd" << 1;
        QTest::newRow("flackern") << "dwd" << 0;
        QTest::newRow("flackern, dann zweimal") << "dwdd" << 1;
        // Once created, a record survives later scans that no longer see it.
        QTest::newRow("weg nach Anlage") << "ddww" << 1;
    }
    void sichtungsfolgen()
    {
        QFETCH(QString, folge);
        QFETCH(int, records);
        VerwalterAufbau a;
        for (QChar c : folge) {
            // Every scan starts with FT1 unplugged, so a 'w' scan sees nothing and a 'd' scan sees
            // exactly one adapter.
            a.Ziehe("FT1");
            if (c == u'd')
                a.Stecke("FT1");
            a.Verwalter->DurchsucheUSB();
        }
        QCOMPARE(a.Verwalter->GetAnzahlDevices(), records);
    }

    void vorDemLadenGeschiehtNichts()
    {
        VerwalterAufbau a;
        a.Verwalter->SetzeDataLoaded(false);
        a.Verwalter->Uebernimm(a.Gespeichert(QStringLiteral("FT9")));
        a.Stecke("FT1");
        a.Stecke("FT9");
        a.Verwalter->ZeitTakt();
        a.Verwalter->ZeitTakt();
        // Neither ZeitTakt created FT1 or marked the stored FT9 as seen. The fake bus never
        // recorded an enumerating thread, so no enumeration ran at all.
        QCOMPARE(a.Serien(), QStringList{"FT9"});
        QVERIFY(a.Verwalter->NeuErkannteSeriennummern().isEmpty());
        QVERIFY(!a.Verwalter->Device(0)->DeviceAmUSBerkannt());
        QVERIFY(a.Bus->ZaehlThread == nullptr);
    }

    // Unplugging a stored charger only clears its mark; presence is the poll cycle's.
    void gespeichertesLadegeraetAusgesteckt()
    {
        VerwalterAufbau a;
        a.Verwalter->Uebernimm(a.Gespeichert(QStringLiteral("FT9")));
        TUSBDevice *g = a.Verwalter->Device(0);
        // Presence is set by hand to show that scans leave it alone.
        g->SetzeDevicePresent(true);
        a.Stecke("FT9");
        a.Verwalter->DurchsucheUSB();
        QVERIFY(g->DeviceAmUSBerkannt());
        a.Ziehe("FT9");
        a.Verwalter->DurchsucheUSB();
        QVERIFY(!g->DeviceAmUSBerkannt());
        QVERIFY(g->DevicePresent());
        // Unplugging and replugging neither removes the stored record nor adds a second one.
        QCOMPARE(a.Verwalter->GetAnzahlDevices(), 1);
        a.Stecke("FT9");
        a.Verwalter->DurchsucheUSB();
        QVERIFY(g->DeviceAmUSBerkannt());
        QCOMPARE(a.Verwalter->GetAnzahlDevices(), 1);
    }

    // Two adapters with one serial yield a single record, carrying the description of the adapter
    // listed first.
    void doppelteSeriennummerEinRecord()
    {
        VerwalterAufbau a;
        a.Stecke("FT1", "Volmar HF");
        a.Stecke("FT1", "Volmar Compact");
        a.Verwalter->DurchsucheUSB();
        a.Verwalter->DurchsucheUSB();
        // The extra scan shows that later sightings add no second FT1.
        a.Verwalter->DurchsucheUSB();
        QCOMPARE(a.Serien(), QStringList{"FT1"});
        QCOMPARE(a.Verwalter->Device(0)->Bezeichnung(), QStringLiteral("Volmar HF"));
    }

    // HID chargers join after the FTDI adapters; one without a serial is skipped.
    void hidLadegeraete()
    {
        VerwalterAufbau a;
        a.Stecke("FT1");
        // Three HID entries: H1 is kept, the second has an empty serial and is skipped, and the
        // third, whose serial equals a description, does not appear either.
        a.Hid.Stand.AnzahlDevices = 3;
        a.Hid.Stand.Beschreibungen = {"Power unit", "Volmar Compact", "Power unit NI"};
        a.Hid.Stand.Seriennummern = {"H1", "", "Power unit"};
        a.Verwalter->DurchsucheUSB();
        a.Verwalter->DurchsucheUSB();
        // H1 comes first because the HID entries are listed after FT1 and new serials of a scan
        // are created from the last to the first.
        QCOMPARE(a.Serien(), (QStringList{"H1", "FT1"}));
        QCOMPARE(a.Verwalter->Device(0)->Art(), TVolmarHFX);
    }

    void sucheUndAnzahl()
    {
        VerwalterAufbau a;
        a.Verwalter->Uebernimm(a.Gespeichert(QStringLiteral("ab1")));
        a.Verwalter->Uebernimm(a.Gespeichert(QStringLiteral("AB1")));
        a.Verwalter->Uebernimm(a.Gespeichert(QStringLiteral("AB1")));
        // Search is exact and case-sensitive, and returns the first match. With records ab1, AB1,
        // AB1 it gives 1 for AB1, 0 for ab1 and -1 for the prefix AB.
        QCOMPARE(a.Verwalter->FindeSeriennummerInListe(QStringLiteral("AB1")), 1);
        QCOMPARE(a.Verwalter->FindeSeriennummerInListe(QStringLiteral("ab1")), 0);
        QCOMPARE(a.Verwalter->FindeSeriennummerInListe(QStringLiteral("AB")), -1);
        QCOMPARE(a.Verwalter->GetAnzahlDevices(), 3);
        // Only records marked present count as active.
        QCOMPARE(a.Verwalter->GetAnzahlActiveDevices(), 0);
        a.Verwalter->Device(2)->SetzeDevicePresent(true);
        QCOMPARE(a.Verwalter->GetAnzahlActiveDevices(), 1);
        auto weg = a.Verwalter->Entnimm(1);
        QCOMPARE(weg->SerienNummer(), QStringLiteral("AB1"));
        // After index 1 is taken, the second AB1 moves up to index 1.
        QCOMPARE(a.Verwalter->FindeSeriennummerInListe(QStringLiteral("AB1")), 1);
        // An index past the end yields an empty pointer instead of a record.
        QVERIFY(!a.Verwalter->Entnimm(5));
    }

    // The scan thread only waits; the scan itself runs on the consuming thread.
    void scanThreadScanntAufDemVerbraucherThread()
    {
        VerwalterAufbau a({1h, true});
        a.Stecke("FT1");
        a.Verwalter->USBVerwalterThread()->Wecke();
        // QTRY keeps processing events, which lets this thread run the scan handed over by the
        // woken thread. The fake bus then names the test's own thread as the one that enumerated.
        QTRY_COMPARE_WITH_TIMEOUT(a.Frontend.Gepostet(USBANZAHL_UPDATE), 1, 30000);
        QCOMPARE(a.Bus->ZaehlThread, QThread::currentThread());
        // A second wake gives FT1 its second sighting, which creates the record.
        a.Verwalter->USBVerwalterThread()->Wecke();
        QTRY_COMPARE_WITH_TIMEOUT(a.Verwalter->GetAnzahlDevices(), 1, 30000);
    }

    // Released while a scan is handed over but not yet run: no deadlock, no scan.
    void freigabeMitAusstehendemScan()
    {
        // Kept on the heap, with the manager reset alone, so the bus owned by the enumeration
        // stays readable afterwards.
        auto a = std::make_unique<VerwalterAufbau>(TUSBDeviceVerwalter::TOptionen{1h, true});
        a->Verwalter->USBVerwalterThread()->Wecke();
        // Destroying the manager while the handed-over scan is still queued must return.
        // processEvents would then run any scan still pending, which the null enumerating thread
        // rules out.
        a->Verwalter.reset();
        QCoreApplication::processEvents();
        QVERIFY(a->Bus->ZaehlThread == nullptr);
    }

    // Records go last, each telling its bridge to end.
    void freigabe()
    {
        auto a = std::make_unique<VerwalterAufbau>();
        a->Stecke("FT1");
        a->Verwalter->DurchsucheUSB();
        a->Verwalter->DurchsucheUSB();
        a->Verwalter->Uebernimm(a->Gespeichert(QStringLiteral("FT9")));
        // FT1, from two scans, and FT9, from storage, each hold an open bridge link.
        QCOMPARE(a->L.Bruecke.OffeneLinks(), 2);
        a->Verwalter.reset();
        // Resetting the manager closes both links, and the first message each link sent is the
        // shutdown command.
        QCOMPARE(a->L.Bruecke.OffeneLinks(), 0);
        QCOMPARE(a->L.Bruecke.Gesendet(QStringLiteral("FT1")).value(0), QStringLiteral(":PIPE:SHUTDOWN"));
        QCOMPARE(a->L.Bruecke.Gesendet(QStringLiteral("FT9")).value(0), QStringLiteral(":PIPE:SHUTDOWN"));
    }
};

QTEST_GUILESS_MAIN(TestUSBVerwalter)
#include "tst_usbverwalter.moc"

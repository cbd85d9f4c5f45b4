/*
 * Tests the service terminal's HID logic in two ways. HidAufbau drives a THidTerminal
 * synchronously on the test thread, feeding it the fake transport's device list and reading its
 * state, so retries and waits are measured on the virtual clock. A charger that never answers, for
 * example, costs six attempts of three 1000 ms reads: 18 sends and 18000 ms. THidDienst tests hand
 * a fake transport to the service, which works on its own thread. They wait with QTRY macros for
 * its callbacks or for lines reaching a fake charger.
 */
#include "fakehid.h"
#include "service/hiddienst.h"
#include "service/hidterminal.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {
// The line each enumerated Power unit is expected to receive first, as the fake records it without
// CR LF.
const QString Zeile094 = QStringLiteral("?09400220");

// A terminal on virtual time with fake chargers to plug in.
struct HidAufbau {
    // The terminal gets Transport and a reference to Uhr, so it reads the clock as reads advance
    // it. An empty zufall leaves the serial source to the terminal.
    explicit HidAufbau(THidTerminal::TZufall zufall = {})
        : Terminal(Transport, std::ref(Uhr), std::move(zufall))
    {
    }
    std::shared_ptr<TFakeHidLadegeraet> Stecke(const QString &produkt,
                                               const QString &seriennummer = QStringLiteral("000000012345"),
                                               TFakeHidLadegeraet::TVerhalten verhalten = TFakeHidLadegeraet::Antwortet)
    {
        return Transport.Stecke(produkt, std::make_shared<TFakeHidLadegeraet>(seriennummer, verhalten));
    }
    THidStand Aufzaehlen()
    {
        // Enumeration runs synchronously here, so every exchange with the plugged chargers has
        // ended when Stand is read.
        Terminal.HidCtlDeviceChange(Transport.Aufzaehlen());
        return Terminal.Stand();
    }

    // Uhr and Transport are declared before Terminal, so both exist when Terminal's constructor
    // receives them.
    TVirtuelleUhr Uhr;
    TFakeHidTransport Transport{&Uhr};
    THidTerminal Terminal;
};
} // namespace

// The service terminal's HID logic against a fake charger on a virtual clock.
class TestHidTerminal : public QObject {
    Q_OBJECT
private slots:
    void ausgabeReports()
    {
        const QList<QByteArray> reports = HidAusgabeReports(QStringLiteral("ABCDEFGHIJ"));
        // Seven characters fit in one report, so ten give 7 + 3, with the count in the last byte
        // and the rest padded with zeros. An empty string gives no report.
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0], QByteArray("\0ABCDEFG\x07", 9));
        QCOMPARE(reports[1], QByteArray("\0HIJ\0\0\0\0\x03", 9));
        QVERIFY(HidAusgabeReports(QString()).isEmpty());
        // Only the low byte of a character goes out.
        QCOMPARE(HidAusgabeReports(QString(QChar(0x0141)))[0], QByteArray("\0\x41\0\0\0\0\0\0\x01", 9));
    }

    void sendezeileVorbelegung() { QCOMPARE(MitPruefsumme(u"?002"), QStringLiteral("?00200209")); }

    void produkte_data()
    {
        QTest::addColumn<QString>("produkt");
        QTest::addColumn<int>("anzahl");
        QTest::addColumn<QStringList>("seriennummern");
        QTest::addColumn<int>("zeilenAn094");
        // A name containing Power unit is counted, receives one ?094 line and reports its serial.
        // A Volmar Compact is counted with an empty serial and receives nothing. An empty or
        // foreign name is not counted, yet enumeration still ends in Aufgezaehlt.
        QTest::newRow("Power unit NI: mit Seriennummer") << "Power unit NI" << 1 << QStringList{"000000012345"} << 1;
        QTest::newRow("Power unit im Namen") << "HF Power unit 2" << 1 << QStringList{"000000012345"} << 1;
        QTest::newRow("Compact: leere Zeile") << "Volmar Compact" << 1 << QStringList{QString()} << 0;
        QTest::newRow("leerer Name") << "" << 0 << QStringList{} << 0;
        QTest::newRow("fremdes Geraet") << "USB Keyboard" << 0 << QStringList{} << 0;
    }
    void produkte()
    {
        QFETCH(QString, produkt);
        QFETCH(int, anzahl);
        QFETCH(QStringList, seriennummern);
        QFETCH(int, zeilenAn094);
        HidAufbau a;
        auto ladegeraet = a.Stecke(produkt);
        const THidStand stand = a.Aufzaehlen();
        QCOMPARE(stand.AnzahlDevices, anzahl);
        QCOMPARE(stand.Seriennummern, seriennummern);
        QCOMPARE(stand.Status, THidTerminal::Aufgezaehlt);
        if (anzahl)
            QCOMPARE(stand.getDeviceDescription(0), produkt);
        QCOMPARE(ladegeraet->GesendeteZeilen().size(), zeilenAn094);
        if (zeilenAn094)
            QCOMPARE(ladegeraet->GesendeteZeilen().first(), Zeile094);
    }

    void nullenSeriennummerWirdVergeben()
    {
        // The injected source replaces the random serial, so the ?194 line can be predicted in
        // full.
        HidAufbau a([] { return QStringLiteral("470011223344"); });
        auto ladegeraet = a.Stecke(QStringLiteral("Power unit"), QStringLiteral("000000000000"));
        // The charger reports twelve zeros and is given the source's serial, written with ?194
        // plus checksum right after the ?094 line. The fake stores the serial and echoes it.
        QCOMPARE(a.Aufzaehlen().Seriennummern, QStringList{QStringLiteral("470011223344")});
        const QString erwartet = QStringLiteral("?194470011223344");
        QCOMPARE(ladegeraet->GesendeteZeilen(), (QStringList{Zeile094, erwartet + bildepruefsumme(erwartet)}));
    }

    void zufallsSeriennummerHatZwoelfZiffern()
    {
        HidAufbau a;
        auto ladegeraet = a.Stecke(QStringLiteral("Power unit"), QStringLiteral("000000000000"));
        const THidStand stand = a.Aufzaehlen();
        const QString zeile = ladegeraet->GesendeteZeilen().value(1);
        // The line is ?194, 12 digits and a 5-digit checksum computed over its first 16
        // characters.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\?194\\d{12}\\d{5}$")).match(zeile).hasMatch(), qPrintable(zeile));
        QCOMPARE(zeile.right(5), bildepruefsumme(zeile.left(16)));
        QCOMPARE(stand.Seriennummern, QStringList{zeile.mid(4, 12)});
    }

    // Six attempts of three sends of 1000 ms each, then the placeholder.
    void stummesLadegeraetKostetAchtzehnSendungen()
    {
        HidAufbau a;
        auto ladegeraet = a.Stecke(QStringLiteral("Power unit"), QString(), TFakeHidLadegeraet::Stumm);
        QCOMPARE(a.Aufzaehlen().Seriennummern, QStringList{THidTerminal::KeineSeriennummer});
        // Each unanswered read advances the virtual clock by its 1000 ms, so 18 sends leave it at
        // 18000.
        QCOMPARE(ladegeraet->GesendeteZeilen(), QStringList(18, Zeile094));
        QCOMPARE(a.Uhr(), 18000);
    }

    // The third send of the first attempt gets the answer.
    void antwortNachZweiStillenSendungen()
    {
        HidAufbau a;
        auto ladegeraet = a.Stecke(QStringLiteral("Power unit"), QStringLiteral("ABC123456789"));
        ladegeraet->UnbeantworteteZeilen = 2;
        QCOMPARE(a.Aufzaehlen().Seriennummern, QStringList{QStringLiteral("ABC123456789")});
        // Two silent reads cost 2000 ms. The third send is answered, so no further attempt
        // follows.
        QCOMPARE(ladegeraet->GesendeteZeilen().size(), 3);
        QCOMPARE(a.Uhr(), 2000);
    }

    void falscheSummeWirdVerworfen()
    {
        HidAufbau a;
        a.Stecke(QStringLiteral("Power unit"), QStringLiteral("ABC123456789"), TFakeHidLadegeraet::FalscheSumme);
        // An answer with a wrong checksum is dropped, leaving the placeholder just as a silent
        // charger does.
        QCOMPARE(a.Aufzaehlen().Seriennummern, QStringList{THidTerminal::KeineSeriennummer});
    }

    // A failure line is an answer: its characters 5 to 16 become the text.
    void fehlerzeileZaehltAlsAntwort()
    {
        HidAufbau a;
        auto ladegeraet = a.Stecke(QStringLiteral("Power unit"), QString(), TFakeHidLadegeraet::Fehlerzeile);
        // Before enumeration there is no current device, so the command fails without reaching the
        // charger; hence only one line is counted below.
        QVERIFY(!a.Terminal.HidBefehlAusfuehren(Zeile094, true, 1000)); // no current device yet
        // The 13-character failure line leaves 9 characters after its first 4, efehler with CR LF,
        // and these become the serial. The single recorded line shows the failure line is not
        // retried.
        QCOMPARE(a.Aufzaehlen().Seriennummern, QStringList{QStringLiteral("efehler\r\n")});
        QCOMPARE(ladegeraet->GesendeteZeilen().size(), 1);
    }

    void gleicheSeriennummerNurEinmal()
    {
        HidAufbau a;
        a.Stecke(QStringLiteral("Power unit"), QStringLiteral("111111111111"));
        a.Stecke(QStringLiteral("Power unit NI"), QStringLiteral("111111111111"));
        a.Stecke(QStringLiteral("Power unit"), QStringLiteral("222222222222"));
        const THidStand stand = a.Aufzaehlen();
        QCOMPARE(stand.AnzahlDevices, 3);
        // Devices are counted per entry but serials once each: three devices, two serials, and
        // index 2 gives an empty string.
        QCOMPARE(stand.Seriennummern, (QStringList{"111111111111", "222222222222"}));
        QCOMPARE(stand.GetDeviceSerial(2), QString());
    }

    // A device gone mid-exchange fails every send at once instead of waiting.
    void verschwundenesGeraet()
    {
        HidAufbau a;
        a.Stecke(QStringLiteral("Power unit"))->Weg = true;
        // The device is still enumerated but every write fails, so the placeholder appears without
        // any read waiting and the clock stays at 0.
        QCOMPARE(a.Aufzaehlen().Seriennummern, QStringList{THidTerminal::KeineSeriennummer});
        QCOMPARE(a.Uhr(), 0);
    }

    // With nothing in MeineSeriennummer the current device is the one with an
    // empty serial line (a Compact charger), or none.
    void aktuellesGeraetNachAufzaehlung()
    {
        HidAufbau a;
        THidTerminal &terminal = a.Terminal;
        a.Stecke(QStringLiteral("Power unit"));
        auto compact = a.Stecke(QStringLiteral("Volmar Compact"));
        a.Aufzaehlen();
        // The line goes out with CR LF, and the fake records it without.
        terminal.sendeDaten(QStringLiteral("?00200209\r\n"));
        QCOMPARE(compact->GesendeteZeilen(), QStringList{"?00200209"});

        terminal.MeineSeriennummer = QStringLiteral("000000012345");
        // Once MeineSeriennummer names the Power unit, Seriennummer2Hid makes it the caption, and
        // the next send no longer reaches the Compact.
        terminal.Seriennummer2Hid();
        QCOMPARE(terminal.Caption, terminal.MeineSeriennummer);
        terminal.sendeDaten(QStringLiteral("?00200209\r\n"));
        QCOMPARE(compact->GesendeteZeilen().size(), 1);
    }

    // What comes back after the send line: up to the CR LF, or nothing once
    // the time is up.
    void empfangNachSendezeile()
    {
        HidAufbau a;
        auto compact = a.Stecke(QStringLiteral("Volmar Compact"));
        a.Aufzaehlen();
        a.Terminal.sendeDaten(QStringLiteral("?00200209\r\n"));
        const QString antwort = QStringLiteral("*002") + bildepruefsumme(QStringLiteral("*002"));
        // The answer comes back with its CR LF.
        QCOMPARE(a.Terminal.Empfange(1000), antwort + QStringLiteral("\r\n"));

        compact->Verhalten = TFakeHidLadegeraet::Stumm;
        a.Terminal.sendeDaten(QStringLiteral("?00200209\r\n"));
        const qint64 vorher = a.Uhr();
        QCOMPARE(a.Terminal.Empfange(1000), QString());
        // A silent charger yields an empty string only after the full 1000 ms on the virtual
        // clock.
        QVERIFY(a.Uhr() - vorher >= 1000);

        a.Terminal.WaehleGeraet(5);
        // Index 5 does not exist with one device plugged, so no device is current and receiving
        // yields an empty string.
        QCOMPARE(a.Terminal.Stand().AktuellesGeraet, -1);
        QCOMPARE(a.Terminal.Empfange(1000), QString());
    }

    void seriennummerErsetzen()
    {
        HidAufbau a;
        a.Stecke(QStringLiteral("Power unit"));
        a.Aufzaehlen();
        // Replacing a serial changes its entry in Stand's serial list in place.
        a.Terminal.ErsetzeSeriennummer(QStringLiteral("000000012345"), QStringLiteral("NEU000000001"));
        QCOMPARE(a.Terminal.Stand().Seriennummern, QStringList{"NEU000000001"});
    }

    // Plugging and unplugging is noticed by the service's own re-enumeration.
    void dienstBemerktStecken()
    {
        TVirtuelleUhr uhr;
        // The raw pointer stays usable for plugging, because the service owns the transport and
        // lives until the end of the test.
        TFakeHidTransport *transport = new TFakeHidTransport(&uhr);
        std::atomic<int> wechsel{0};
        // The fourth option is called on each change of the device set. Its first call comes from
        // the service's start, with nothing plugged.
        THidDienst dienst(std::unique_ptr<THidTransport>(transport),
                          {std::chrono::hours(1), std::ref(uhr), {}, [&] { ++wechsel; }});
        QTRY_COMPARE_WITH_TIMEOUT(wechsel.load(), 1, 10000);
        QCOMPARE(dienst.HidStand().AnzahlDevices, 0);

        auto ladegeraet = transport->Stecke(QStringLiteral("Power unit"));
        auto compact = transport->Stecke(QStringLiteral("Volmar Compact"));
        dienst.Wecke();
        QTRY_COMPARE_WITH_TIMEOUT(wechsel.load(), 2, 10000);
        // The Power unit's serial is read, and the Compact adds an empty entry.
        QCOMPARE(dienst.HidStand().Seriennummern, (QStringList{"000000012345", QString()}));

        // The send line goes to the current device, here the Compact charger.
        dienst.Sende(QStringLiteral("?00200209"));
        QTRY_COMPARE_WITH_TIMEOUT(compact->GesendeteZeilen(), QStringList{"?00200209"}, 10000);

        dienst.Wecke(); // nothing changed: no rebuild
        transport->Ziehe(ladegeraet);
        dienst.Wecke();
        QTRY_COMPARE_WITH_TIMEOUT(wechsel.load(), 3, 10000);
        // After the unplug only the Compact's description remains.
        QCOMPARE(dienst.HidStand().Beschreibungen, QStringList{"Volmar Compact"});
    }

    // The send line goes to the device the user picked; its answer comes back
    // to the caller and every change of the choice is announced.
    void dienstSendetAnGewaehltesGeraet()
    {
        TVirtuelleUhr uhr;
        auto *transport = new TFakeHidTransport(&uhr);
        auto erstes = transport->Stecke(QStringLiteral("Power unit"));
        auto zweites = transport->Stecke(QStringLiteral("Power unit NI"),
                                         std::make_shared<TFakeHidLadegeraet>(QStringLiteral("000000067890")));
        THidDienst dienst(std::unique_ptr<THidTransport>(transport), {std::chrono::hours(1), std::ref(uhr), {}, {}});
        std::atomic<int> meldungen{0};
        dienst.SetzeBeobachter([&] { ++meldungen; });
        dienst.Wecke();
        QTRY_COMPARE_WITH_TIMEOUT(dienst.HidStand().AnzahlDevices, 2, 10000);
        // With two Power units and no Compact, enumeration leaves no device current.
        QCOMPARE(dienst.HidStand().AktuellesGeraet, -1);

        QMutex lock;
        QStringList antworten;
        const auto merke = [&](const QString &antwort) {
            QMutexLocker l(&lock);
            antworten << antwort;
        };
        const auto anzahl = [&] {
            QMutexLocker l(&lock);
            return antworten.size();
        };
        // No device chosen: nothing goes out, nothing comes back.
        dienst.Sende(QStringLiteral("?00200209"), merke);
        // With no device chosen, the callback still runs, with an empty answer.
        QTRY_COMPARE_WITH_TIMEOUT(anzahl(), 1, 10000);

        const int vorher = meldungen;
        // Choosing a device notifies the observer set by SetzeBeobachter. The following send
        // reaches the second charger only.
        dienst.WaehleGeraet(1);
        dienst.Sende(QStringLiteral("?00200209"), merke);
        QTRY_COMPARE_WITH_TIMEOUT(anzahl(), 2, 10000);
        QMutexLocker l(&lock);
        QCOMPARE(antworten, (QStringList{QString(), QStringLiteral("*002") + bildepruefsumme(QStringLiteral("*002"))}));
        QCOMPARE(dienst.HidStand().AktuellesGeraet, 1);
        QVERIFY(meldungen > vorher);
        QCOMPARE(zweites->GesendeteZeilen().count(QStringLiteral("?00200209")), 1);
        QVERIFY(!erstes->GesendeteZeilen().contains(QStringLiteral("?00200209")));
    }

    // A charger that never answers keeps only the service thread busy.
    void stummesLadegeraetBlockiertNiemanden()
    {
        auto transport = std::make_unique<TFakeHidTransport>();
        auto ladegeraet = transport->Stecke(
            QStringLiteral("Power unit"), std::make_shared<TFakeHidLadegeraet>(QString(), TFakeHidLadegeraet::Blockiert));
        // The transport has no virtual clock, so the Blockiert reads wait in real time on the
        // service thread.
        auto dienst = std::make_unique<THidDienst>(std::move(transport), THidDienst::TOptionen{});
        QTRY_VERIFY_WITH_TIMEOUT(!ladegeraet->GesendeteZeilen().isEmpty(), 10000);
        // While the service thread is stuck in the exchange, HidStand and ErsetzeSeriennummer
        // still return on the test thread, and the first enumeration is not yet published.
        QCOMPARE(dienst->HidStand().AnzahlDevices, 0);
        dienst->ErsetzeSeriennummer(QStringLiteral("a"), QStringLiteral("b"));
        dienst.reset(); // cuts the exchange short instead of waiting 18 s
        // Fewer than 18 recorded sends show the exchange ended early, before all its reads were
        // made.
        QVERIFY(ladegeraet->GesendeteZeilen().size() < 18);
    }
};

QTEST_GUILESS_MAIN(TestHidTerminal)
#include "tst_hidterminal.moc"

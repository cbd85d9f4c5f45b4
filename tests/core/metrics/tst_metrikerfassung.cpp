/*
 * Tests what ErfasseLadegeraet and ErfasseStand take from charger records and their poll workers.
 * LadegeraetAufbau supplies chargers with prepared data, a hand-advanced clock, a context and
 * simulated devices, and PolleAnlage runs one poll cycle. The tests check which readings each
 * product type reports, identity and readiness timing, and how the cycle count and cycle duration
 * behave, including while the analysis software holds polling.
 */
#include "charger/usbdevicethread.h"
#include "metrics/metrikerfassung.h"

#include "core/charger/ladegeraetaufbau.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {
using Daten = QHash<QString, QString>;
using Wert = std::optional<double>;
// Both overloads give one optional double type, so a single column type can compare int and double
// readings: an int is converted, and an empty value stays empty.
Wert AlsWert(const std::optional<double> &w) { return w; }
Wert AlsWert(const std::optional<int> &w) { return w ? Wert(*w) : std::nullopt; }
} // namespace

// What the metrics take from live charger records and their workers.
class TestMetrikerfassung : public QObject {
    Q_OBJECT
private slots:
    // Each type shows what its poll cycle reads, and nothing it never reads.
    void messwerteJeTyp_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<Daten>("daten");
        QTest::addColumn<Wert>("ampel");
        QTest::addColumn<Wert>("phase");
        QTest::addColumn<Wert>("spannung");
        QTest::addColumn<Wert>("strom");
        QTest::newRow("compact") << "Volmar Compact" << CompactDaten() << Wert(4) << Wert(4) << Wert(48.123)
                                 << Wert(12.34);
        // The padded values " 48.12" and " 100.5" come back as the numbers 48.12 and 100.5.
        const Daten hf = {{"002", "V3.02"}, {"001", "0048/0100"}, {"043", "002"}, {"054", " 48.12"},
                          {"055", " 100.5"}, {"056", " 253"}};
        QTest::newRow("hf 3.02") << "Volmar HF" << hf << Wert(2) << Wert() << Wert(48.12) << Wert(100.5);
        Daten hf200 = hf;
        // Only the version text changes, and with "V2.00" only the light value remains.
        hf200[QStringLiteral("002")] = QStringLiteral("V2.00");
        QTest::newRow("hf 2.00: light only") << "Volmar HF" << hf200 << Wert(2) << Wert() << Wert() << Wert();
        // This type reports none of the four readings.
        QTest::newRow("kelvor: hours only") << "Kelvor Expert" << Daten{{"002", "V1.10"}, {"020", "0000036000"}}
                                            << Wert() << Wert() << Wert() << Wert();
    }
    void messwerteJeTyp()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(Daten, daten);
        QFETCH(Wert, ampel);
        QFETCH(Wert, phase);
        QFETCH(Wert, spannung);
        QFETCH(Wert, strom);
        LadegeraetAufbau a;
        auto geraet = a.Neu(bezeichnung, QStringLiteral("S1"), daten);
        geraet->SetzeDevicePresent(true);

        // Restored or never read values are not shown as measured.
        TLadegeraetMetrik m = ErfasseLadegeraet(*geraet, a.Uhr.Jetzt());
        // Before the first poll no reading is present, even with data in the record.
        QVERIFY(!m.Ampelzustand && !m.Zustand && !m.Spannung && !m.Strom && !m.Temperatur);

        geraet->Verbindung().PolleAnlage();
        m = ErfasseLadegeraet(*geraet, a.Uhr.Jetzt());
        QVERIFY(m.Praesent);
        QCOMPARE(AlsWert(m.Ampelzustand), ampel);
        QCOMPARE(AlsWert(m.Zustand), phase);
        QCOMPARE(AlsWert(m.Spannung), spannung);
        QCOMPARE(AlsWert(m.Strom), strom);
        // Temperature is present exactly in the rows where a voltage is.
        QCOMPARE(m.Temperatur.has_value(), spannung.has_value());
    }

    void identitaetUndBereitschaft()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), CompactDaten());
        geraet->SetzeUserBezeichnung(QStringLiteral("Stapler \"7\""));
        geraet->SetzeUserGruppe(QStringLiteral("Halle 2"));
        geraet->SetzeBatteriegruppe(3);
        geraet->SetzeInUserListe(true);
        geraet->Verbindung().PolleAnlage();

        TLadegeraetMetrik m = ErfasseLadegeraet(*geraet, a.Uhr.Jetzt());
        QCOMPARE(m.Seriennummer, QStringLiteral("C1"));
        QCOMPARE(m.Bezeichnung, QStringLiteral("Stapler \"7\""));
        QCOMPARE(m.Gruppe, QStringLiteral("Halle 2"));
        QCOMPARE(m.Batteriegruppe, 3);
        QCOMPARE(m.Produkt, QStringLiteral("Volmar Compact"));
        QCOMPARE(m.Software, QStringLiteral("V2.15 40000000"));
        // Uebernommen follows the user-list flag set above, and without a green report there is no
        // ready time yet.
        QVERIFY(m.Uebernommen);
        QVERIFY(!m.Bereit);
        QVERIFY(!m.BereitSeitSekunden);

        // Green from now on: the ready period starts with the first green
        // report and runs on through a short interruption.
        geraet->SetzeAmpelgreen(true);
        // Green at 0 ms and at 90000 ms, not green at 90300 ms: Bereit is false, but the period
        // still counts from the first green report, giving 90.3 s.
        a.Uhr.Vorstellen(90'000);
        geraet->SetzeAmpelgreen(true);
        a.Uhr.Vorstellen(300);
        geraet->SetzeAmpelgreen(false);
        m = ErfasseLadegeraet(*geraet, a.Uhr.Jetzt());
        QVERIFY(!m.Bereit);
        QVERIFY(m.BereitSeitSekunden);
        QCOMPARE(*m.BereitSeitSekunden, 90.3);
        // 600 ms later, 900 ms after the last green report, the period has ended and no ready time
        // is reported.
        a.Uhr.Vorstellen(600);
        geraet->SetzeAmpelgreen(false);
        QVERIFY(!ErfasseLadegeraet(*geraet, a.Uhr.Jetzt()).BereitSeitSekunden);
    }

    // A cycle's time is what its waits cost on the clock: nothing for an
    // answering charger, five probes with two port pauses each for a silent one.
    void pollzyklusDauer()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), CompactDaten());
        auto zweites = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C2"), CompactDaten());
        std::vector<std::unique_ptr<TUSBDevice>> liste;
        liste.push_back(std::move(geraet));
        liste.push_back(std::move(zweites));
        TUSBDevice &c1 = *liste[0];

        // Before any poll both chargers are counted, with no cycles and no cycle time.
        TMetrikStand stand = ErfasseStand(liste, a.Kontext);
        QCOMPARE(stand.Programm.Ladegeraete, 2);
        QCOMPARE(stand.Programm.PollRunden, quint64(0));
        QVERIFY(!stand.Ladegeraete[0].LetzteRundeSekunden);

        c1.Verbindung().PolleAnlage();
        // A charger that answers costs no clock time, so its cycle takes 0.0 s.
        QCOMPARE(ErfasseLadegeraet(c1, a.Uhr.Jetzt()).LetzteRundeSekunden, std::optional<double>(0.0));
        a.Geraete[QStringLiteral("C1")].Stumm = true;
        c1.Verbindung().PolleAnlage();
        liste[1]->Verbindung().PolleAnlage();

        stand = ErfasseStand(liste, a.Kontext);
        QCOMPARE(stand.Ladegeraete[0].LetzteRundeSekunden, std::optional<double>(0.7));
        QCOMPARE(stand.Ladegeraete[1].LetzteRundeSekunden, std::optional<double>(0.0));
        // Three cycles are counted: two of C1 and one of C2. The program's cycle time equals the
        // silent cycle's 0.7 s, because the other two cost nothing.
        QCOMPARE(stand.Programm.PollRunden, quint64(3));
        QCOMPARE(stand.Programm.PollRundenSekunden, 0.7);

        // While the analysis software holds polling, cycles return at once
        // and are not counted as cycle times.
        a.Kontext.MeridexDevice = liste[1].get();
        c1.Verbindung().PolleAnlage();
        stand = ErfasseStand(liste, a.Kontext);
        QVERIFY(stand.Programm.PollingGehalten);
        // The held cycle adds neither to the count nor to C1's last cycle time.
        QCOMPARE(stand.Programm.PollRunden, quint64(3));
        QCOMPARE(stand.Ladegeraete[0].LetzteRundeSekunden, std::optional<double>(0.7));
        // Cleared again, so the context is left without a selected device.
        a.Kontext.MeridexDevice = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestMetrikerfassung)
#include "tst_metrikerfassung.moc"

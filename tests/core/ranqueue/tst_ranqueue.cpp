/*
 * Checks three things. First, the per-battery-group charger queues of TRanqueue. Second, the
 * layout RanqueueRaster computes for a number of groups in use. Third, the colour AmpelFarbe maps
 * a charger state to, and how TAmpelanzeige mails and sets a charger's green flag. Devices are
 * built on a LadegeraetAufbau, whose Kontext and Post the checks use. Each data-driven slot is
 * paired with a *_data table whose columns it fetches by name.
 */
#include "charger/ampelanzeige.h"
#include "charger/usbdevicethread.h"
#include "core/charger/ladegeraetaufbau.h"
#include "ranqueue/ranqueue.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

// The battery-group queues and what showing a traffic light means for them.
class TestRanqueue : public QObject {
    Q_OBJECT
private slots:
    void warteschlangen()
    {
        LadegeraetAufbau a;
        TRanqueue ranqueue;
        QList<int> kopfwechsel;
        // Records each group whose head changes, so the checks can count head changes per addition
        // and removal.
        ranqueue.OnKopfGeaendert = [&](int gruppe) { kopfwechsel << gruppe; };
        std::vector<std::unique_ptr<TUSBDevice>> geraete;
        for (const char *serial : {"A", "B", "C", "X", "Y"}) {
            geraete.push_back(std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), a.Kontext));
            geraete.back()->SetzeSerienNummer(QLatin1String(serial));
            geraete.back()->SetzeBatteriegruppe(1);
        }
        geraete[3]->SetzeBatteriegruppe(0); // "keine Gruppe"
        geraete[4]->SetzeBatteriegruppe(7); // outside 1-6

        // A (index 0) is added twice, and X and Y carry groups 0 and 7. The queue keeps A once in
        // its first place. Only the first addition, which made A the head, fires the callback.
        for (int i : {0, 1, 2, 0, 3, 4})
            ranqueue.AddCharger2RanqueueList(*geraete[i]);
        QCOMPARE(ranqueue.Warteschlange(1), (QStringList{"A", "B", "C"}));
        QCOMPARE(ranqueue.Kopf(1), QStringLiteral("A"));
        QCOMPARE(kopfwechsel, QList<int>{1});
        QVERIFY(ranqueue.Warteschlange(0).isEmpty());
        QVERIFY(ranqueue.Warteschlange(7).isEmpty());

        ranqueue.RemoveChargerFromRanqueueList(*geraete[1]); // not the head
        QCOMPARE(kopfwechsel, QList<int>{1});
        // Removing the head moves C up, since B was already removed, and fires exactly one head
        // change for group 1.
        ranqueue.RemoveChargerFromRanqueueList(*geraete[0]);
        QCOMPARE(ranqueue.Kopf(1), QStringLiteral("C"));
        QCOMPARE(kopfwechsel, (QList<int>{1, 1}));
        ranqueue.RemoveChargerFromRanqueueList(*geraete[0]); // already gone
        QCOMPARE(kopfwechsel.size(), 2);
    }

    void raster_data()
    {
        QTest::addColumn<QList<int>>("batteriegruppen");
        QTest::addColumn<QList<int>>("inBenutzung");
        QTest::addColumn<int>("zeilen");
        QTest::addColumn<int>("spalten");
        QTest::addColumn<int>("punkt");
        // Each row gives a group list, the groups kept in use, and the expected rows, columns and
        // size. 0 groups give 1 x 0 at 140, 1 gives 1 x 1 at 320, and 5 give 2 x 3 at 140.
        QTest::newRow("keine") << QList<int>{0, 0} << QList<int>{} << 1 << 0 << 140;
        // GruppenInBenutzung drops 0 and 9, keeps 5 once and sorts, giving {2, 5}. Two groups then
        // lay out as one row of two at 240.
        QTest::newRow("2 und 5") << QList<int>{5, 0, 2, 5, 9} << QList<int>{2, 5} << 1 << 2 << 240;
        QTest::newRow("eine") << QList<int>{3} << QList<int>{3} << 1 << 1 << 320;
        QTest::newRow("fuenf") << QList<int>{1, 2, 3, 4, 6} << QList<int>{1, 2, 3, 4, 6} << 2 << 3 << 140;
    }
    void raster()
    {
        QFETCH(QList<int>, batteriegruppen);
        QFETCH(QList<int>, inBenutzung);
        QFETCH(int, zeilen);
        QFETCH(int, spalten);
        QFETCH(int, punkt);
        QCOMPARE(GruppenInBenutzung(batteriegruppen), inBenutzung);
        // The layout is computed from the count of groups in use alone, not from which groups they
        // are.
        const TRanqueueRaster r = RanqueueRaster(int(inBenutzung.size()));
        QCOMPARE(r.Zeilen, zeilen);
        QCOMPARE(r.Spalten, spalten);
        QCOMPARE(r.Schriftgroesse, punkt);
    }

    void ampelfarben_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("wert");
        QTest::addColumn<int>("farbe"); // -1 = unchanged
        // The value -1 stands for no state and gives silver, as 0 does.
        QTest::newRow("kein Zustand") << int(TVolmarCompact) << 0 << -1 << int(TAmpelfarbe::Silber);
        QTest::newRow("aus") << int(TVolmarCompact) << 0 << 0 << int(TAmpelfarbe::Silber);
        QTest::newRow("rot+gelb") << int(TVolmarCompact) << 0 << 3 << int(TAmpelfarbe::Gelb);
        QTest::newRow("wartungsfrei+gruen") << int(TVolmarCompact) << 0 << 12 << int(TAmpelfarbe::Gruen);
        QTest::newRow("wartungsfrei") << int(TVolmarHFX) << 0 << 8 << int(TAmpelfarbe::Silber);
        QTest::newRow("unbekanntes Bit") << int(TKelvor) << 0 << 16 << -1;
        // The same value 12 gives green on a Volmar Compact, orange on a Volmar HF at version 302,
        // and no colour at version 301. So the version takes part in the mapping.
        QTest::newRow("HF 302 orange") << int(TVolmarHF) << 302 << 12 << int(TAmpelfarbe::Orange);
        QTest::newRow("HF 301 orange") << int(TVolmarHF) << 301 << 4 << int(TAmpelfarbe::Orange);
        QTest::newRow("HF 301 unbekannt") << int(TVolmarHF) << 301 << 12 << -1;
    }
    void ampelfarben()
    {
        QFETCH(int, art);
        QFETCH(int, version);
        QFETCH(int, wert);
        QFETCH(int, farbe);
        const auto f = AmpelFarbe(TUSBKind(art), version, wert);
        // No colour is compared as -1, the table's marker for leaving the display unchanged.
        QCOMPARE(f ? int(*f) : -1, farbe);
    }

    void ampelanzeigeMailtUndSetztGruen()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), CompactDaten());
        // true builds the overview tile, which can mail; false builds the group tile, which the
        // checks below show never mails.
        TAmpelanzeige uebersicht(true);
        TAmpelanzeige gruppe(false);

        // No data yet: nothing is mailed, but the green flag follows.
        uebersicht.SetzeAmpelzustand(4, geraet.get(), &a.Post);
        QVERIFY(geraet->Ampelgreen());
        // Without polled data no mail goes out, even though state 4 sets the green flag.
        QVERIFY(a.Post.Aufrufe().isEmpty());

        geraet->Verbindung().PolleAnlage(); // first data
        // Vergiss clears the calls recorded so far, so only mails caused by the following states
        // are counted.
        a.Post.Vergiss();
        uebersicht.SetzeAmpelzustand(1, geraet.get(), &a.Post); // flag set only now
        uebersicht.SetzeAmpelzustand(1, geraet.get(), &a.Post);
        QVERIFY(a.Post.Aufrufe().isEmpty());
        QVERIFY(!geraet->Ampelgreen());
        // Repeating state 1 mails nothing. The step from 1 to 2 on the overview tile sends exactly
        // one mail, named after the serial C1.
        uebersicht.SetzeAmpelzustand(2, geraet.get(), &a.Post);
        QCOMPARE(a.Post.Aufrufe(), QStringList{"Ampel C1"});
        gruppe.SetzeAmpelzustand(1, geraet.get(), &a.Post);
        gruppe.SetzeAmpelzustand(2, geraet.get(), &a.Post);
        QCOMPARE(a.Post.Aufrufe().size(), 1); // the group tile never mails

        // -1 paints silver and leaves the green flag alone.
        uebersicht.SetzeAmpelzustand(4, geraet.get(), &a.Post);
        QVERIFY(geraet->Ampelgreen());
        // SetzeAmpelzustand returns the colour it painted.
        QCOMPARE(uebersicht.SetzeAmpelzustand(-1, geraet.get(), &a.Post), std::optional(TAmpelfarbe::Silber));
        QVERIFY(geraet->Ampelgreen());
    }
};

QTEST_GUILESS_MAIN(TestRanqueue)
#include "tst_ranqueue.moc"

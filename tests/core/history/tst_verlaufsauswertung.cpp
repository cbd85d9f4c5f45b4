#include "history/verlaufsauswertung.h"

#include <QtTest>

using namespace corvane;

namespace {

constexpr qint64 Minute = 60'000;
constexpr qint64 Beginn = 1'790'000'000'000; // some time in 2026
constexpr qint64 KeineUmstellung = std::numeric_limits<qint64>::min();

struct TBericht {
    qint64 Minute; // steady time and, unless `Wand` says otherwise, wall time
    bool Verfuegbar = true;
    int Phase = 0;
    int Ampel = 0;
    double Spannung = 0, Strom = 0;
    qint64 Wand = KeineUmstellung; // wall-clock minute once the clock was set
};

TVerlaufsSchnappschuss Schnappschuss(const TBericht &b, TUSBKind art = TVolmarCompact)
{
    TVerlaufsSchnappschuss s;
    s.Seriennummer = QStringLiteral("A1");
    s.Bezeichnung = QStringLiteral("Volmar Compact");
    s.Art = art;
    s.Verfuegbar = b.Verfuegbar;
    s.Zustand.Zustand = b.Phase;
    s.Zustand.Ampelzustand = b.Ampel;
    s.Zustand.IstSpannung = b.Spannung;
    s.Zustand.IstStrom = b.Strom;
    s.Zustand.Elektrolytmangelread = true;
    s.Monoton = b.Minute * Minute;
    s.Zeit = Beginn + (b.Wand == KeineUmstellung ? b.Minute : b.Wand) * Minute;
    return s;
}

template <typename T>
QList<T> Nur(const std::vector<TVerlaufsZeile> &zeilen)
{
    QList<T> liste;
    for (const TVerlaufsZeile &z : zeilen)
        if (const T *t = std::get_if<T>(&z))
            liste << *t;
    return liste;
}

QList<TVerlaufsZyklus> Zyklusstaende(const std::vector<TVerlaufsZeile> &zeilen)
{
    QList<TVerlaufsZyklus> liste;
    for (const zeile::Zyklus &z : Nur<zeile::Zyklus>(zeilen))
        liste << z.Wert;
    return liste;
}

std::vector<TVerlaufsZeile> Lauf(TVerlaufsAuswertung &a, const QList<TBericht> &berichte, TUSBKind art = TVolmarCompact)
{
    std::vector<TVerlaufsZeile> zeilen;
    for (const TBericht &b : berichte)
        a.Verarbeite(Schnappschuss(b, art), zeilen);
    return zeilen;
}

// Reports every minute from `von` to `bis` (inclusive) with the given values.
QList<TBericht> Minuetlich(qint64 von, qint64 bis, int phase, double spannung, double strom)
{
    QList<TBericht> liste;
    for (qint64 m = von; m <= bis; ++m)
        liste << TBericht{m, true, phase, 0, spannung, strom};
    return liste;
}

} // namespace

// From state reports to history rows: events on changes, thinned samples and
// charge cycles with their duration and energy.
class TestVerlaufsauswertung : public QObject {
    Q_OBJECT
private slots:
    void ereignisseNurBeiAenderung()
    {
        TVerlaufsAuswertung a(10 * Minute, {});
        const auto zeilen = Lauf(a, {{0, false}, {1, true, 0, 0}, {2, true, 0, 0}, {3, true, 4, 1},
                                     {4, true, 4, 1}, {5, false, 4, 1}, {6, false}, {7, true, 4, 1}});
        QList<QPair<int, int>> ereignisse;
        for (const zeile::Ereignis &e : Nur<zeile::Ereignis>(zeilen))
            ereignisse << qMakePair(int(e.Wert.Art), e.Wert.Wert);
        // Never answering before minute 1: no "lost" at first; phase and light
        // are not repeated after the charger comes back unchanged.
        const QList<QPair<int, int>> erwartet{
            {1, 1}, {2, 0}, {3, 0}, {4, 0}, // minute 1: answering, phase, light, electrolyte
            {2, 4}, {3, 1},                 // minute 3
            {1, 0},                         // minute 5: lost
            {1, 1},                         // minute 7: back
        };
        QCOMPARE(ereignisse, erwartet);
        QCOMPARE(Nur<zeile::Ladegeraet>(zeilen).size(), 1);
    }

    void messwerteAufDasIntervallAusgeduennt()
    {
        TVerlaufsAuswertung a(10 * Minute, {});
        std::vector<TVerlaufsZeile> zeilen;
        // A report every 45 s for an hour, one phase change at 25:30.
        for (qint64 ms = 0; ms <= 60 * Minute; ms += 45'000) {
            TVerlaufsSchnappschuss s = Schnappschuss({0, true, ms >= 1530'000 ? 4 : 0, 0, 24, 1});
            s.Monoton = ms;
            s.Zeit = Beginn + ms;
            a.Verarbeite(s, zeilen);
        }
        QList<qint64> sekunden;
        for (const zeile::Messwert &m : Nur<zeile::Messwert>(zeilen))
            sekunden << (m.Wert.Zeit - Beginn) / 1000;
        // At the start, then whenever 10 min have passed since the last one;
        // the phase change takes one at once and restarts the interval.
        QCOMPARE(sekunden, (QList<qint64>{0, 630, 1260, 1530, 2160, 2790, 3420}));
    }

    void zyklusMitDauerUndEnergie_data()
    {
        // One phase per 10 minutes, reported every minute; charging phases at
        // 50 V and 60 A (3 kW, 50 Wh a minute), the others without current.
        QTest::addColumn<QList<int>>("phasen");
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<int>("beginnMin");
        QTest::addColumn<int>("dauerMin");
        QTest::addColumn<double>("energie");
        // Trapezoids: 29 full minutes and the half minute of the step down.
        QTest::newRow("fertig") << QList<int>{0, 4, 4, 5, 8, 9} << int(TZyklusErgebnis::Fertig) << 10 << 30 << 1475.0;
        QTest::newRow("gleich Konservierung") << QList<int>{0, 4, 9} << int(TZyklusErgebnis::Fertig) << 10 << 10
                                              << 475.0;
        QTest::newRow("Batterie gezogen") << QList<int>{0, 4, 5, 0} << int(TZyklusErgebnis::Unterbrochen) << 10
                                          << 20 << 975.0;
        QTest::newRow("Geraetestoerung") << QList<int>{4, 4, 10} << int(TZyklusErgebnis::Unterbrochen) << 0 << 20
                                         << 975.0;
        QTest::newRow("Sulfatation beginnt, Unterbrechung endet")
            << QList<int>{3, 4, 11, 0} << int(TZyklusErgebnis::Unterbrochen) << 0 << 20 << 975.0;
        QTest::newRow("Suche Akkulink zaehlt nicht")
            << QList<int>{4, 21, 5, 8} << int(TZyklusErgebnis::Fertig) << 0 << 30 << 975.0;
        QTest::newRow("laeuft noch") << QList<int>{0, 4, 5} << int(TZyklusErgebnis::Laeuft) << 10 << 19 << 950.0;
    }
    void zyklusMitDauerUndEnergie()
    {
        QFETCH(QList<int>, phasen);
        QFETCH(int, ergebnis);
        QFETCH(int, beginnMin);
        QFETCH(int, dauerMin);
        QFETCH(double, energie);
        TVerlaufsAuswertung a(Minute, {});
        QList<TBericht> berichte;
        for (int i = 0; i < phasen.size(); ++i) {
            const bool laedt = phasen[i] >= 1 && phasen[i] <= 7;
            berichte += Minuetlich(i * 10, i * 10 + 9, phasen[i], laedt ? 50 : 0, laedt ? 60 : 0);
        }
        const auto stand = Zyklusstaende(Lauf(a, berichte));
        QVERIFY(!stand.isEmpty());
        for (const TVerlaufsZyklus &z : stand)
            QCOMPARE(z.Beginn, Beginn + beginnMin * Minute); // one cycle only
        const TVerlaufsZyklus &z = stand.last();
        QCOMPARE(int(z.Ergebnis), ergebnis);
        QCOMPARE(z.Dauer, dauerMin * Minute);
        QCOMPARE(z.Energie, energie);
        if (ergebnis != int(TZyklusErgebnis::Laeuft))
            QCOMPARE(z.Ende, z.Beginn + z.Dauer);
    }

    void uhrEineStundeZurueck()
    {
        TVerlaufsAuswertung a(10 * Minute, {});
        QList<TBericht> berichte = Minuetlich(0, 30, 4, 50, 60);
        // At minute 31 the wall clock is set back an hour; steady time goes on.
        for (qint64 m = 31; m <= 60; ++m)
            berichte << TBericht{m, true, m < 60 ? 4 : 8, 0, 50, 60, m - 60};
        const auto zeilen = Lauf(a, berichte);
        // Samples keep their 10-minute rhythm instead of pausing for an hour.
        QList<qint64> messwerte;
        for (const zeile::Messwert &m : Nur<zeile::Messwert>(zeilen))
            messwerte << (m.Wert.Zeit - Beginn) / Minute;
        QCOMPARE(messwerte, (QList<qint64>{0, 10, 20, 30, -20, -10, 0}));
        const TVerlaufsZyklus z = Zyklusstaende(zeilen).last();
        QCOMPARE(int(z.Ergebnis), int(TZyklusErgebnis::Fertig));
        QCOMPARE(z.Dauer, 60 * Minute);
        QCOMPARE(z.Energie, 60 * 50.0);
    }

    void lueckeUndAbwesenheitOhneEnergie()
    {
        TVerlaufsAuswertung a(Minute, {});
        QList<TBericht> berichte{{0, true, 4, 0, 50, 60}, {1, true, 4, 0, 50, 60}, {2, false, 4, 0, 50, 60},
                                 {3, false, 4, 0, 50, 60}, {4, true, 4, 0, 50, 60}, {5, true, 4, 0, 50, 60},
                                 // polling held for 20 minutes: too long a gap to integrate
                                 {25, true, 4, 0, 50, 60}, {26, true, 8, 0, 50, 60}};
        const TVerlaufsZyklus z = Zyklusstaende(Lauf(a, berichte)).last();
        QCOMPARE(z.Energie, 3 * 50.0); // minutes 0-1, 4-5 and 25-26 at 3 kW
        QCOMPARE(z.Dauer, 26 * Minute);
    }

    void zyklusEinesFruherenLaufsWirdFortgesetzt()
    {
        TVerlaufsZyklus offen;
        offen.Beginn = Beginn - 60 * Minute;
        offen.Zuletzt = Beginn - 30 * Minute;
        offen.Dauer = 30 * Minute;
        offen.Energie = 1000;
        QStringList gefragt;
        TVerlaufsAuswertung a(Minute, [&](const QString &serial) {
            gefragt << serial;
            return std::optional(offen);
        });
        const auto zeilen = Lauf(a, {{0, true, 5, 0, 50, 60}, {1, true, 5, 0, 50, 60}, {2, true, 8, 0, 0, 0}});
        QCOMPARE(gefragt, QStringList{"A1"}); // once per charger
        const auto stand = Zyklusstaende(zeilen);
        QCOMPARE(stand.last().Beginn, offen.Beginn);
        QCOMPARE(int(stand.last().Ergebnis), int(TZyklusErgebnis::Fertig));
        // 30 min recorded before, 30 min while nobody recorded, 2 min now.
        QCOMPARE(stand.last().Dauer, 62 * Minute);
        QCOMPARE(stand.last().Energie, 1000 + 50.0 + 25.0);
    }

    void wasDerTypNichtMeldetWirdNichtAufgezeichnet()
    {
        TVerlaufsAuswertung a(Minute, {});
        const auto kelvor = Lauf(a, Minuetlich(0, 5, 4, 50, 60), TKelvor);
        QCOMPARE(Nur<zeile::Ereignis>(kelvor).size(), 1); // presence only
        QVERIFY(Nur<zeile::Messwert>(kelvor).isEmpty());
        QVERIFY(Nur<zeile::Zyklus>(kelvor).isEmpty());
    }

    void serienwechselNimmtDenStandMit()
    {
        TVerlaufsAuswertung a(10 * Minute, {});
        std::vector<TVerlaufsZeile> zeilen = Lauf(a, Minuetlich(0, 3, 4, 50, 60));
        a.Serienwechsel(QStringLiteral("A1"), QStringLiteral("B2"), Beginn + 4 * Minute, zeilen);
        TVerlaufsSchnappschuss s = Schnappschuss({5, true, 8, 0, 50, 60});
        s.Seriennummer = QStringLiteral("B2");
        zeilen.clear();
        a.Verarbeite(s, zeilen);
        // The running cycle ends under the new serial; no new presence or identity.
        const auto stand = Zyklusstaende(zeilen);
        QCOMPARE(stand.size(), 1);
        QCOMPARE(stand[0].Beginn, Beginn);
        QCOMPARE(int(stand[0].Ergebnis), int(TZyklusErgebnis::Fertig));
        QVERIFY(Nur<zeile::Ladegeraet>(zeilen).isEmpty());
        const auto ereignisse = Nur<zeile::Ereignis>(zeilen);
        QCOMPARE(ereignisse.size(), 1);
        QCOMPARE(ereignisse[0].Seriennummer, QStringLiteral("B2"));
        QCOMPARE(int(ereignisse[0].Wert.Art), int(TEreignisArt::Ladephase));
    }
};

QTEST_GUILESS_MAIN(TestVerlaufsauswertung)
#include "tst_verlaufsauswertung.moc"

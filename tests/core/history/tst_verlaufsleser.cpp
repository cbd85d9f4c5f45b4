/*
 * Reads back a sample history that a fixture writes into a temporary directory. It goes three
 * ways: the CSV export, LadeVerlauf for the history window, and the table models filled from that
 * result. Each test builds its own Beispiel, so every test gets a freshly written file, and Min
 * turns sample minutes into epoch milliseconds. TReihenverdichter, which thins a series into
 * buckets, is also tested on its own, as is the parsing of command-line dates in a fixed zone.
 */
#include "fixtures/tempumgebung.h"
#include "fixtures/verlaufsbeispiel.h"
#include "history/verlaufsexport.h"
#include "history/verlaufsleser.h"
#include "history/verlaufsmodelle.h"

#include <QBuffer>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Converts a sample minute to epoch milliseconds: Min(0) is the sample's start, and negative
// minutes fall before it.
qint64 Min(qint64 minute) { return BeispielBeginn + minute * BeispielMinute; }

// The sample history, written once per test.
struct Beispiel {
    TempUmgebung Umgebung;
    // Member initializers run in declaration order: the temp environment exists before the file
    // name is taken, and the file is written before Ok is stored.
    QString Datei = Umgebung.datei(QStringLiteral("Verlauf.sqlite"));
    bool Ok = SchreibeBeispielverlauf(Datei);

    // Exports one charger's rows between von and bis as CSV into memory, and stores the result
    // code when ergebnis is given.
    QByteArray Csv(qint64 von, qint64 bis, TExportergebnis *ergebnis = nullptr,
                   const QString &serial = BeispielSerial) const
    {
        TVerlaufsexport auftrag;
        auftrag.Datei = Datei;
        auftrag.Seriennummer = serial;
        auftrag.Von = von;
        auftrag.Bis = bis;
        // Export times are written in this zone, which the expected offsets +02:00 and +01:00
        // depend on.
        auftrag.Zone = QTimeZone("Europe/Berlin");
        QBuffer puffer;
        puffer.open(QIODevice::WriteOnly);
        const TExportergebnis e = SchreibeVerlaufCsv(auftrag, puffer);
        if (ergebnis)
            *ergebnis = e;
        return puffer.data();
    }
};

} // namespace

// Reading the history back: the CSV export, the window's period (series,
// bands, cycles, events) and its lists, and the dates of the command line.
class TestVerlaufsleser : public QObject {
    Q_OBJECT
private slots:
    void csvWieErwartet()
    {
        Beispiel b;
        QVERIFY(b.Ok);
        // Compares the export of a wide period byte for byte with the expected file under the
        // source directory named by CORVANE_SOURCE_DIR.
        const QByteArray ist = b.Csv(Min(-60), Min(300));
        QFile erwartet(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/tests/core/history/daten/beispielverlauf.csv"));
        QVERIFY(erwartet.open(QIODevice::ReadOnly));
        const QByteArray soll = erwartet.readAll();
        if (ist != soll) {
            // On a mismatch the actual output is saved to the temp directory, and its path goes
            // into the failure message for diffing.
            QFile aus(QDir::temp().filePath(QStringLiteral("beispielverlauf.ist.csv")));
            if (aus.open(QIODevice::WriteOnly))
                aus.write(ist);
            QFAIL(qPrintable(QStringLiteral("differs from the expected file; written to ") + aus.fileName()));
        }
    }

    void csvEinesZeitraums()
    {
        Beispiel b;
        QVERIFY(b.Ok);
        // The first entry is the CSV header.
        const QList<QByteArray> zeilen = b.Csv(Min(100), Min(200)).trimmed().split('\n');
        // The cycle that began before the period comes first, at its start.
        QVERIFY(zeilen[1].startsWith("2026-10-25T01:40:00+02:00,Ladezyklus,VF0001,1,fertig,"));
        QVERIFY(zeilen[2].startsWith("2026-10-25T02:10:00+01:00,Messwert,"));
        QVERIFY(zeilen.last().startsWith("2026-10-25T03:40:00+01:00,Messwert,"));
        QCOMPARE(zeilen.size(), 1 + 1 + 7 + 4); // header, cycle, samples 100-190, two phase and two light events

        TExportergebnis ergebnis = TExportergebnis::Ok;
        // An unknown serial writes nothing and reports KeinLadegeraet.
        QVERIFY(b.Csv(Min(0), Min(300), &ergebnis, QStringLiteral("XX1")).isEmpty());
        QCOMPARE(int(ergebnis), int(TExportergebnis::KeinLadegeraet));
        Beispiel ohne;
        // A file that was never written reports KeinVerlauf instead.
        ohne.Datei = ohne.Umgebung.datei(QStringLiteral("fehlt.sqlite"));
        ohne.Csv(Min(0), Min(300), &ergebnis);
        QCOMPARE(int(ergebnis), int(TExportergebnis::KeinVerlauf));
    }

    void zeitraumFuerDasFenster()
    {
        Beispiel b;
        QVERIFY(b.Ok);
        // An empty Fehler means the load succeeded.
        const TVerlaufsdaten d = LadeVerlauf(b.Datei, BeispielSerial, Min(-60), Min(300));
        QVERIFY2(d.Fehler.isEmpty(), qPrintable(d.Fehler));
        QCOMPARE(d.Ladegeraet.Name, QStringLiteral("Stapler 7"));
        QCOMPARE(d.Messwerte, 16);
        QCOMPARE(d.Spannung.size(), 16); // fewer than one per bucket: all of them
        QCOMPARE(d.Strom.first(), QPointF(double(Min(0)), 0.0));
        QCOMPARE(d.Temperatur.last(), QPointF(double(Min(230)), 29.0));
        // Waiting gets no band, nor does the time the charger was lost.
        const QList<TPhasenband> baender{
            {Min(10), Min(130), 4, TPhasengruppe::Hauptladung},
            {Min(130), Min(190), 5, TPhasengruppe::Nachladung},
            {Min(190), Min(200), 8, TPhasengruppe::Ladeende},
            {Min(215), Min(230), 9, TPhasengruppe::Erhaltung},
        };
        QCOMPARE(d.Baender, baender);
        QCOMPARE(d.Zyklen.size(), 1);
        // The single cycle runs 180 sample minutes, from minute 10 to minute 190, where the
        // end-of-charge phase begins.
        QCOMPARE(d.Zyklen[0].Dauer, 180 * BeispielMinute);
        QCOMPARE(d.Zyklen[0].Energie, 5040.0);
        QCOMPARE(d.Ereignisse.size(), 14);

        // A period that starts in the middle of the main charge knows its phase.
        const TVerlaufsdaten mitte = LadeVerlauf(b.Datei, BeispielSerial, Min(60), Min(150));
        // The first band begins at the period start, minute 60, not at minute 10.
        QCOMPARE(mitte.Baender, (QList<TPhasenband>{{Min(60), Min(130), 4, TPhasengruppe::Hauptladung},
                                                     {Min(130), Min(145), 5, TPhasengruppe::Nachladung}}));
        QCOMPARE(mitte.Zyklen.size(), 1);

        // An unknown serial is reported through Fehler.
        QVERIFY(!LadeVerlauf(b.Datei, QStringLiteral("XX1"), Min(0), Min(10)).Fehler.isEmpty());
    }

    void verdichter_data()
    {
        QTest::addColumn<QList<QPointF>>("punkte");
        QTest::addColumn<QList<QPointF>>("erwartet");
        // Two buckets across [0, 100).
        QTest::newRow("Tiefst- und Hoechstwert je Eimer in Zeitfolge")
            << QList<QPointF>{{0, 5}, {10, 9}, {20, 1}, {30, 5}, {60, 3}}
            << QList<QPointF>{{10, 9}, {20, 1}, {60, 3}};
        // Equal values collapse to the bucket's first point.
        QTest::newRow("gleiche Werte: ein Punkt") << QList<QPointF>{{0, 2}, {10, 2}, {20, 2}}
                                                  << QList<QPointF>{{0, 2}};
        QTest::newRow("leer") << QList<QPointF>{} << QList<QPointF>{};
        // A point earlier than the one before it, as after a clock set back, opens a new bucket,
        // so the output keeps arrival order.
        QTest::newRow("Uhr zurueck beginnt neuen Eimer") << QList<QPointF>{{60, 1}, {70, 4}, {10, 2}}
                                                         << QList<QPointF>{{60, 1}, {70, 4}, {10, 2}};
    }
    void verdichter()
    {
        QFETCH(QList<QPointF>, punkte);
        QFETCH(QList<QPointF>, erwartet);
        // The range 0 to 100 in 2 buckets gives 50 per bucket. In the first row the lower bucket
        // keeps its maximum (10,9) and minimum (20,1) in time order, and the upper bucket keeps
        // its only point (60,3).
        TReihenverdichter v(0, 100, 2);
        for (const QPointF &p : punkte)
            v.Fuege(qint64(p.x()), p.y());
        QCOMPARE(v.Ergebnis(), erwartet);
    }

    void einJahrBleibtKlein()
    {
        // A year of minutes into 1500 buckets: at most two points per bucket caps the result at
        // 3000, at least one per bucket gives 1500, and the peak 96 of minute % 97 must survive.
        TReihenverdichter v(0, 525'600, 1500);
        for (qint64 minute = 0; minute < 525'600; ++minute)
            v.Fuege(minute, double(minute % 97));
        const QList<QPointF> punkte = v.Ergebnis();
        QVERIFY(punkte.size() <= 3000);
        QVERIFY(punkte.size() >= 1500);
        QCOMPARE(std::max_element(punkte.begin(), punkte.end(),
                                  [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); })
                     ->y(),
                 96.0);
    }

    void listenDesFensters()
    {
        Beispiel b;
        QVERIFY(b.Ok);
        const TVerlaufsdaten d = LadeVerlauf(b.Datei, BeispielSerial, Min(-60), Min(300));
        TZyklenModell zyklen;
        TEreignisModell ereignisse;
        zyklen.Setze(d);
        ereignisse.Setze(d);
        QCOMPARE(zyklen.rowCount(), 1);
        QCOMPARE(zyklen.headerData(TZyklenModell::Energie, Qt::Horizontal).toString(), QStringLiteral("Energie (Wh)"));
        // Durations show hours, minutes and seconds, so 180 minutes is 3:00:00.
        QCOMPARE(zyklen.index(0, TZyklenModell::Dauer).data().toString(), QStringLiteral("3:00:00"));
        QCOMPARE(zyklen.index(0, TZyklenModell::Ergebnis).data().toString(), QStringLiteral("fertig"));
        QCOMPARE(zyklen.index(0, TZyklenModell::Beginn).data().toString(), Zeitanzeige(Min(10)));
        QCOMPARE(ereignisse.rowCount(), 14);
        QStringList texte;
        for (int i = 0; i < ereignisse.rowCount(); ++i)
            texte << ereignisse.index(i, TEreignisModell::Ereignis).data().toString() + QLatin1Char(' ')
                         + ereignisse.index(i, TEreignisModell::Wert).data().toString();
        // Each text joins the event kind and its value's display text, in event order.
        QCOMPARE(texte.mid(0, 6), (QStringList{"Anwesenheit anwesend", "Ladephase Warte auf Batterie", "Ampel aus",
                                               "Elektrolyt in Ordnung", "Ladephase Hauptladung", "Ampel rot"}));
        QCOMPARE(texte.mid(10), (QStringList{"Anwesenheit verloren", "Anwesenheit anwesend",
                                             "Ladephase Konservierungsladung", "Elektrolyt Mangel"}));
        // Hours do not wrap at a day, and the milliseconds are dropped: 31 h 5 min 499 ms shows
        // 31:05:00.
        QCOMPARE(Daueranzeige(31 * 3600'000 + 5 * 60'000 + 499), QStringLiteral("31:05:00"));
    }

    void zeitpunktDerBefehlszeile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ende");
        QTest::addColumn<QString>("utc"); // empty: malformed
        QTest::newRow("Tag") << "2026-10-25" << false << "2026-10-24T22:00:00Z";
        // Read as an end, a bare day covers the whole day, so the result is the following local
        // midnight.
        QTest::newRow("Tag als Ende schliesst ihn ein") << "2026-10-25" << true << "2026-10-25T23:00:00Z";
        QTest::newRow("Ortszeit") << "2026-10-25T08:30" << false << "2026-10-25T07:30:00Z";
        QTest::newRow("mit Sekunden") << "2026-07-01T08:30:15" << false << "2026-07-01T06:30:15Z";
        QTest::newRow("UTC") << "2026-10-25T08:30:15Z" << false << "2026-10-25T08:30:15Z";
        // An explicit offset is used as given: 08:30 at minus 3:30 is 12:00 UTC.
        QTest::newRow("Versatz") << "2026-10-25T08:30-03:30" << false << "2026-10-25T12:00:00Z";
        QTest::newRow("Monat 13") << "2026-13-01" << false << "";
        QTest::newRow("deutsche Form") << "25.10.2026" << false << "";
        QTest::newRow("Stunde 25") << "2026-10-25T25:00" << false << "";
        // An offset of +24:00 is rejected.
        QTest::newRow("Versatz zu gross") << "2026-10-25T08:30+24:00" << false << "";
        QTest::newRow("leer") << "" << false << "";
        // Trailing characters after a valid date make the whole text invalid.
        QTest::newRow("Rest dahinter") << "2026-10-25x" << false << "";
    }
    void zeitpunktDerBefehlszeile()
    {
        QFETCH(QString, text);
        QFETCH(bool, ende);
        QFETCH(QString, utc);
        // Returns an optional millisecond value that is empty for malformed text; the zone applies
        // only to texts without Z or an offset.
        const auto ms = LeseZeitpunkt(text, ende, QTimeZone("Europe/Berlin"));
        if (utc.isEmpty()) {
            QVERIFY(!ms);
            return;
        }
        QVERIFY(ms);
        // Compared as an ISO string in UTC, so the expected values need no zone.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODate), utc);
    }
};

QTEST_GUILESS_MAIN(TestVerlaufsleser)
#include "tst_verlaufsleser.moc"

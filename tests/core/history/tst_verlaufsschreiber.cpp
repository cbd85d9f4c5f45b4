/*
 * Tests the charger history recorder against a real SQLite file: a scripted simulated charger,
 * damaged files, full and read-only disks, schemas from a newer version, daily pruning, serial and
 * name changes, user settings, and a process killed with SIGKILL. Aufzeichnung builds a recorder
 * whose wall clock and monotonic clock the test moves by hand, and it collects the recorder's
 * reports under a lock. Each test feeds snapshots through Melde, then calls Synchronisiere before
 * it reads the tables back with DatenbankZeilen. The same binary also runs as the SIGKILL child:
 * main checks an environment variable and runs Kindlauf instead of the tests.
 */
#include "core/charger/ladegeraetaufbau.h"
#include "discovery/usbverwalter.h"
#include "fixtures/stillerladeraum.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/verlaufsbeispiel.h"
#include "history/verlaufsleser.h"
#include "history/verlaufsschreiber.h"
#include "history/verlaufswerte.h"
#include "laderaum.h"
#include "settings/benutzerwerte.h"
#include "settings/einstellungsdatei.h"

#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace corvane;
using namespace corvane::test;

namespace {

// Both constants are in milliseconds, the unit of every clock in this file.
constexpr qint64 Sekunde = 1000;
// 24 × 3600 × 1000 ms, one day.
constexpr qint64 Tag = 86'400'000;

// A recorder on clocks the test sets, collecting its reports.
struct Aufzeichnung {
    TempUmgebung Umgebung;
    // Initialised after Umgebung because members are initialised in declaration order, so the
    // temporary directory exists before its path is taken.
    QString Datei = Umgebung.datei(QStringLiteral("Verlauf.sqlite"));
    // Wall time starts at BeispielBeginn and monotonic time starts at 0. Both are atomic so the
    // test can move them while the recorder reads them through its callbacks without a data race.
    std::atomic<qint64> Zeit{BeispielBeginn};
    std::atomic<qint64> Monoton{0};
    std::mutex MeldungenLock;
    QStringList Meldungen;
    // Declared last, so it is destroyed first, before the clocks and the report list its callbacks
    // capture through this.
    std::unique_ptr<TVerlaufsschreiber> Schreiber;

    // Creates the recorder, so it must run before Melde or Schreiber is used. The default interval
    // is one sample a minute.
    void Starte(qint64 intervall = 60 * Sekunde)
    {
        TVerlaufsschreiber::TOptionen o;
        o.Datei = Datei;
        o.AbtastintervallMs = intervall;
        o.Zeit = [this] { return Zeit.load(); };
        o.Monoton = [this] { return Monoton.load(); };
        Schreiber = std::make_unique<TVerlaufsschreiber>(o);
        // The callback may run on another thread, so it appends under MeldungenLock.
        Schreiber->SetzeMeldung([this](const QString &text) {
            std::lock_guard lock(MeldungenLock);
            Meldungen << text;
        });
    }
    // Returns a copy taken under the lock, so the caller can index it while the recorder keeps
    // reporting.
    QStringList Gemeldet()
    {
        std::lock_guard lock(MeldungenLock);
        return Meldungen;
    }
    // A report of charger `serial` at the test's clocks.
    void Melde(const QString &serial, int phase = 0, bool verfuegbar = true, double spannung = 0, double strom = 0)
    {
        TVerlaufsSchnappschuss s;
        s.Seriennummer = serial;
        s.Bezeichnung = QStringLiteral("Volmar Compact");
        s.Art = TVolmarCompact;
        s.Verfuegbar = verfuegbar;
        s.Zustand.Zustand = phase;
        s.Zustand.IstSpannung = spannung;
        s.Zustand.IstStrom = strom;
        // Stamps the snapshot with the current values of both clocks, so moving Zeit or Monoton
        // before a call dates that report.
        s.Zeit = Zeit;
        s.Monoton = Monoton;
        Schreiber->Melde(s);
    }
    // Counts rows in the named table directly from the file, so it sees only what has been written
    // and not what still waits in memory.
    int Anzahl(const char *tabelle) const
    {
        return DatenbankZeilen(Datei, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabelle)))
            .value(0)
            .value(0)
            .toInt();
    }
};

// Empty in a normal test run. killNeun sets it to the database path for the child process it
// starts.
QString Kind() { return qEnvironmentVariable("CORVANE_VERLAUF_KIND"); }

// The child of killNeun: records into `datei` until it is killed, and says
// after each confirmed write how many samples it has reported.
int Kindlauf(const QString &datei)
{
    TVerlaufsschreiber::TOptionen o;
    o.Datei = datei;
    // The monotonic clock advances 10 ms per report, which exceeds the 1 ms interval, so every
    // report becomes a stored sample.
    o.AbtastintervallMs = 1; // every report is a sample
    o.BuendelMs = 10;
    std::atomic<qint64> monoton{0};
    o.Monoton = [&] { return monoton.load(); };
    TVerlaufsschreiber schreiber(o);
    QTextStream aus(stdout);
    // An upper bound: the parent kills the child long before the loop ends.
    for (int i = 1; i <= 200'000; ++i) {
        monoton += 10;
        TVerlaufsSchnappschuss s;
        s.Seriennummer = QStringLiteral("K1");
        s.Art = TVolmarCompact;
        s.Verfuegbar = true;
        s.Zustand.Zustand = 4;
        // The voltage carries the report's number, so report i is stored as i × 1000 thousandths,
        // and the parent can check that no sample is missing.
        s.Zustand.IstSpannung = i;
        s.Zeit = BeispielBeginn + monoton;
        s.Monoton = monoton;
        schreiber.Melde(s);
        // Prints only after a sync that succeeded with no outage, so every printed number is a
        // count of reports the recorder has confirmed.
        if (i % 100 == 0 && schreiber.Synchronisiere() && !schreiber.Gestoert())
            aus << "bestaetigt " << i << Qt::endl;
    }
    return 0;
}

} // namespace

// The recorder against a real SQLite file: what it writes for a polled
// charger, and how it lives through damaged files, full and read-only disks,
// a kill -9, pruning and serial changes.
class TestVerlaufsschreiber : public QObject {
    Q_OBJECT
private slots:
    void skriptAufDemSimuliertenBus()
    {
        LadegeraetAufbau a;
        TVerlaufsschreiber::TOptionen o;
        o.Datei = a.Umgebung.datei(QStringLiteral("Verlauf.sqlite"));
        // Both clocks follow the simulated bus clock; wall time is that clock offset by
        // BeispielBeginn.
        o.Zeit = [&a] { return BeispielBeginn + a.Uhr.Millisekunden(); };
        o.Monoton = [&a] { return a.Uhr.Millisekunden(); };
        TVerlaufsschreiber schreiber(o);

        // The scripted charger's data starts from CompactDaten; the loop below overwrites three of
        // its entries.
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("SB1"), CompactDaten());
        // As the application object does: every event of the record feeds the recorder.
        const auto melde = [&schreiber](TUSBDevice *g) { schreiber.Melde(*g); };
        geraet->OnDevicePresentChange = melde;
        geraet->OnStateChanged = melde;
        // Standard information is queried once before the polls begin.
        geraet->FrageStandardinformationenAb();

        struct TAbschnitt {
            qint64 AbSekunde;
            const char *Phase, *Lampe, *Messwerte;
        };
        const TAbschnitt skript[] = {
            {0, "000", "000", "00000;00000;00020"},
            {60, "004", "001", "48000;05000;00025"},  // main charge: 48 V, 50 A
            {360, "005", "002", "54000;01000;00030"}, // post charge: 54 V, 10 A
            {540, "008", "004", "52000;00000;00031"}, // end of charge
        };
        // A poll every 30 s for 12 minutes of virtual time.
        for (qint64 s = 0; s <= 720; s += 30) {
            // Sections are applied in order, and a later section overwrites an earlier one, so the
            // last section whose start has passed wins. For example, at s = 390 the sections for
            // 0, 60 and 360 apply, and 360 is left in force.
            for (const TAbschnitt &abschnitt : skript)
                if (s >= abschnitt.AbSekunde) {
                    auto &daten = a.Geraete[QStringLiteral("SB1")].Daten;
                    daten[QStringLiteral("020")] = QLatin1String(abschnitt.Phase);
                    daten[QStringLiteral("005")] = QLatin1String(abschnitt.Lampe);
                    daten[QStringLiteral("034")] = QLatin1String(abschnitt.Messwerte);
                }
            // Advances by the gap to s × 1000 ms, not by a fixed 30 s, so the poll lands exactly
            // on the scripted second.
            a.Uhr.Vorstellen(s * Sekunde - a.Uhr.Millisekunden());
            geraet->FragePollingInformationenAb();
        }
        // Waits until what was reported has been written, so the queries below read the database
        // file.
        QVERIFY(schreiber.Synchronisiere());
        QVERIFY(!schreiber.Gestoert());

        QList<QVariantList> ereignisse = DatenbankZeilen(
            o.Datei, QStringLiteral("SELECT (zeit - %1) / 1000, art, wert FROM ereignis ORDER BY rowid").arg(BeispielBeginn));
        const QList<QVariantList> erwartet{
            {0, 1, 1},   {0, 2, 0},   {0, 3, 0},   {0, 4, 0}, // answering, waiting, no lamp, electrolyte fine
            {60, 2, 4},  {60, 3, 1},                         // main charge, red
            {360, 2, 5}, {360, 3, 2},                        // post charge, yellow
            {540, 2, 8}, {540, 3, 4},                        // end of charge, green
        };
        QCOMPARE(ereignisse, erwartet);

        // A sample a minute at most, and one at each phase change (on the
        // minute here); the values in thousandths.
        const auto messwerte = DatenbankZeilen(
            o.Datei, QStringLiteral("SELECT (zeit - %1) / 1000, phase, spannung, strom, temperatur FROM messwert "
                                    "ORDER BY zeit")
                         .arg(BeispielBeginn));
        // Polls come every 30 s, but at most one sample is kept per minute, so 0 to 720 s gives
        // 720 / 60 + 1 = 13 rows.
        QCOMPARE(messwerte.size(), 13);
        for (int i = 0; i < messwerte.size(); ++i)
            QCOMPARE(messwerte[i][0].toInt(), i * 60);
        // The third row, at 120 s, is in main charge: 48 V and 50 A are stored as 48000 and 50000
        // thousandths, and temperature as 25000.
        QCOMPARE(messwerte[2], (QVariantList{120, 4, 48000, 50000, 25000}));

        // One cycle from the main charge to the end of charge: 8 minutes;
        // 2400 W for 270 s, the step to 540 W, 540 W for 150 s, the step to 0.
        const auto zyklen = DatenbankZeilen(
            o.Datei, QStringLiteral("SELECT (beginn - %1) / 1000, (ende - %1) / 1000, dauer, energie, ergebnis FROM zyklus")
                         .arg(BeispielBeginn));
        QCOMPARE(zyklen.size(), 1);
        QCOMPARE(zyklen[0][0].toInt(), 60);
        QCOMPARE(zyklen[0][1].toInt(), 540);
        QCOMPARE(zyklen[0][2].toLongLong(), 480 * Sekunde);
        // The energy is in watt-hours: 2400 W × 270 s = 180 Wh; the step from 2400 W to 540 W over
        // one 30 s poll counts at the mean power, (2400 + 540) / 2 × 30 s = 12.25 Wh; 540 W × 150
        // s = 22.5 Wh; the step from 540 W to 0 gives 270 W × 30 s = 2.25 Wh.
        QCOMPARE(zyklen[0][3].toDouble(), 180.0 + 12.25 + 22.5 + 2.25);
        QCOMPARE(zyklen[0][4].toInt(), int(TZyklusErgebnis::Fertig));
    }

    void beschaedigteDateiWirdBeiseiteGelegt_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::newRow("keine Datenbank") << false;
        QTest::newRow("zerstoerte Tabellenliste") << true;
    }
    void beschaedigteDateiWirdBeiseiteGelegt()
    {
        QFETCH(bool, sqlite);
        Aufzeichnung a;
        QByteArray inhalt;
        if (sqlite) {
            {
                // The connection is scoped to this block so that no QSqlDatabase handle still
                // refers to it when removeDatabase is called.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kaputt"));
                db.setDatabaseName(a.Datei);
                QVERIFY(db.open());
                QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("kaputt"));
            QFile datei(a.Datei);
            QVERIFY(datei.open(QIODevice::ReadWrite));
            inhalt = datei.readAll();
            // Page 1 after the file header holds the table list: overwrite it.
            inhalt.replace(100, 3996, QByteArray(3996, '\xff'));
            datei.seek(0);
            datei.write(inhalt);
        } else {
            // Plain text that is not a database at all.
            inhalt = "Stapler,Halle\n1,2\n";
            QFile datei(a.Datei);
            QVERIFY(datei.open(QIODevice::WriteOnly));
            datei.write(inhalt);
        }

        a.Starte();
        a.Melde(QStringLiteral("D1"));
        // A damaged file is not an outage: the recorder moves it aside, starts a fresh one, and
        // reports once.
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(!a.Schreiber->Gestoert());
        const QStringList gemeldet = a.Gemeldet();
        QCOMPARE(gemeldet.size(), 1);
        QVERIFY2(gemeldet[0].contains(QLatin1String("moved aside")), qPrintable(gemeldet[0]));

        const QStringList beiseite =
            QDir(a.Umgebung.pfad()).entryList({QStringLiteral("Verlauf.sqlite.defekt-*")}, QDir::Files);
        QCOMPARE(beiseite.size(), 1);
        QFile alt(a.Umgebung.datei(beiseite[0]));
        QVERIFY(alt.open(QIODevice::ReadOnly));
        // The moved file holds exactly the bytes that were there before, so nothing is lost by
        // moving it aside.
        QCOMPARE(alt.readAll(), inhalt);
        // A fresh database receives D1's first report as three events.
        QCOMPARE(a.Anzahl("ereignis"), 3); // presence, phase and light of D1
    }

    void volleOderSchreibgeschuetzteDisk_data()
    {
        QTest::addColumn<bool>("voll");
        QTest::newRow("voll") << true;
        QTest::newRow("schreibgeschuetzt") << false;
    }
    void volleOderSchreibgeschuetzteDisk()
    {
        QFETCH(bool, voll);
        Aufzeichnung a;
        a.Starte();
        a.Melde(QStringLiteral("V0"));
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(!a.Schreiber->Gestoert());

        // Switches the simulated full disk or the simulated read-only disk on or off, depending on
        // the row.
        const auto stoerung = [&](bool an) {
            voll ? a.Schreiber->SimuliereVolleDisk(an) : a.Schreiber->SimuliereSchreibschutz(an);
        };
        stoerung(true);
        // Enough new chargers to need new pages.
        for (int i = 1; i <= 2000; ++i)
            a.Melde(QStringLiteral("V%1").arg(i));
        // Synchronisiere still returns true during the outage; Gestoert is what tells that nothing
        // reached the file.
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(a.Schreiber->Gestoert());
        for (int i = 2001; i <= 2100; ++i)
            a.Melde(QStringLiteral("V%1").arg(i));
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(a.Schreiber->Gestoert());
        QCOMPARE(a.Gemeldet().size(), 1); // one report for the whole outage
        QVERIFY2(a.Gemeldet()[0].contains(QLatin1String("stopped")), qPrintable(a.Gemeldet()[0]));
        // Only V0, written before the outage, is in the file.
        QCOMPARE(a.Anzahl("ladegeraet"), 1);

        stoerung(false);
        // Once the simulated fault is cleared, one sync writes everything held back in memory and
        // ends the outage.
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(!a.Schreiber->Gestoert());
        QCOMPARE(a.Gemeldet().size(), 2);
        QVERIFY2(a.Gemeldet()[1].contains(QLatin1String("resumed")), qPrintable(a.Gemeldet()[1]));
        // What waited in memory is there.
        QCOMPARE(a.Anzahl("ladegeraet"), 2101);
        // Three events for each of V0 to V2100.
        QCOMPARE(a.Anzahl("ereignis"), 3 * 2101);
    }

    void aufbewahrungLoeschtEinmalAmTag()
    {
        Aufzeichnung a;
        // A one-second sampling interval, so the reports below are far enough apart to be stored
        // as samples.
        a.Starte(Sekunde);
        // An old finished cycle, and one of the same age that still runs.
        a.Melde(QStringLiteral("ALT"), 4, true, 50, 10);
        a.Melde(QStringLiteral("LAEUFT"), 4, true, 50, 10);
        a.Zeit += 600 * Sekunde;
        a.Monoton += 600 * Sekunde;
        // After 600 s, ALT reaches end of charge (phase 8) and closes its cycle; LAEUFT stays in
        // main charge, so its cycle keeps running.
        a.Melde(QStringLiteral("ALT"), 8);
        QVERIFY(a.Schreiber->Synchronisiere());
        QCOMPARE(a.Anzahl("zyklus"), 2);

        // 401 days later: pruned at the next daily run, not before.
        a.Zeit += 401 * Tag;
        // Wall time jumps 401 days, but the monotonic clock moves only an hour, so no daily run is
        // due yet and both cycles stay.
        a.Monoton += 3600 * Sekunde;
        a.Melde(QStringLiteral("NEU"), 0);
        QVERIFY(a.Schreiber->Synchronisiere());
        QCOMPARE(a.Anzahl("zyklus"), 2);
        const int vorher = a.Anzahl("messwert");

        // Only the monotonic clock advances a whole day. A sync with no new report is enough to
        // run the pruning.
        a.Monoton += Tag;
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(!a.Schreiber->Gestoert());
        QCOMPARE(a.Anzahl("zyklus"), 1); // the running one stays
        QCOMPARE(DatenbankZeilen(a.Datei, QStringLiteral("SELECT ergebnis FROM zyklus")).value(0).value(0).toInt(),
                 int(TZyklusErgebnis::Laeuft));
        const auto uebrig = DatenbankZeilen(
            a.Datei, QStringLiteral("SELECT DISTINCT l.seriennummer FROM messwert m JOIN ladegeraet l ON l.id = "
                                    "m.ladegeraet UNION SELECT DISTINCT l.seriennummer FROM ereignis e JOIN ladegeraet "
                                    "l ON l.id = e.ladegeraet"));
        // Samples and events of ALT and LAEUFT are gone. Only NEU, reported after the jump, keeps
        // rows, even though LAEUFT's running cycle stays.
        QCOMPARE(uebrig, (QList<QVariantList>{{QStringLiteral("NEU")}}));
        QVERIFY(a.Anzahl("messwert") < vorher);
    }

    void verlaufFolgtNeuerSeriennummerUndNeuemNamen_data()
    {
        QTest::addColumn<bool>("neueZuerst");
        QTest::newRow("Wechsel gemeldet, dann Berichte") << false;
        QTest::newRow("Berichte unter der neuen zuerst") << true;
    }
    void verlaufFolgtNeuerSeriennummerUndNeuemNamen()
    {
        QFETCH(bool, neueZuerst);
        Aufzeichnung a;
        // A one-second interval, so every report in this test is sampled.
        a.Starte(Sekunde);
        a.Melde(QStringLiteral("ALT1"), 4, true, 50, 10);
        QVERIFY(a.Schreiber->Synchronisiere());
        // The charger's row id, which must survive the serial change.
        const qint64 id = DatenbankZeilen(a.Datei, QStringLiteral("SELECT id FROM ladegeraet"))[0][0].toLongLong();

        a.Monoton += 60 * Sekunde;
        a.Zeit += 60 * Sekunde;
        if (neueZuerst)
            a.Melde(QStringLiteral("NEU1"), 5, true, 54, 5);
        // From here on, reports under NEU1 belong to ALT1's row.
        a.Schreiber->SeriennummerGeaendert(QStringLiteral("ALT1"), QStringLiteral("NEU1"));
        a.Monoton += 60 * Sekunde;
        a.Zeit += 60 * Sekunde;
        a.Melde(QStringLiteral("NEU1"), 8, true, 52, 0);
        QVERIFY(a.Schreiber->Synchronisiere());
        QVERIFY(!a.Schreiber->Gestoert());

        // One charger row: the old id now carries the new serial, and no second row is left over.
        QCOMPARE(DatenbankZeilen(a.Datei, QStringLiteral("SELECT id, seriennummer FROM ladegeraet")),
                 (QList<QVariantList>{{id, QStringLiteral("NEU1")}}));
        QCOMPARE(DatenbankZeilen(a.Datei, QStringLiteral("SELECT DISTINCT ladegeraet FROM ereignis")),
                 (QList<QVariantList>{{id}}));
        // The cycle begun under the old serial ends under the new one.
        const auto zyklen = DatenbankZeilen(a.Datei, QStringLiteral("SELECT ladegeraet, ergebnis FROM zyklus"));
        // When NEU1 reported first, its cycle is a second row. The cycle that ends in phase 8 is
        // the last row either way, and it is under the old id.
        QCOMPARE(zyklen.size(), neueZuerst ? 2 : 1);
        QCOMPARE(zyklen.last(), (QVariantList{id, int(TZyklusErgebnis::Fertig)}));

        // The old serial still finds the charger; a new name keeps its history.
        TVerlaufsleser leser(a.Datei);
        // The reader still resolves the old serial to the same row.
        QCOMPARE(leser.Finde(QStringLiteral("ALT1")).value().Id, id);
        TVerlaufsSchnappschuss s;
        s.Seriennummer = QStringLiteral("NEU1");
        // A snapshot with a new name updates the name but keeps the row and its history.
        s.Name = QStringLiteral("Stapler 9");
        s.Art = TVolmarCompact;
        s.Verfuegbar = true;
        s.Zustand.Zustand = 8;
        a.Schreiber->Melde(s);
        QVERIFY(a.Schreiber->Synchronisiere());
        QCOMPARE(leser.Finde(QStringLiteral("NEU1")).value().Name, QStringLiteral("Stapler 9"));
        QCOMPARE(leser.Finde(QStringLiteral("NEU1")).value().Id, id);
    }

    void neueresSchemaBleibtUnberuehrt()
    {
        Aufzeichnung a;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("zukunft"));
            db.setDatabaseName(a.Datei);
            QVERIFY(db.open());
            // A schema version above any this recorder writes.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("zukunft"));
        a.Starte();
        a.Melde(QStringLiteral("Z1"));
        QVERIFY(a.Schreiber->Synchronisiere());
        // A newer schema stops recording: it is reported as an outage and not repaired.
        QVERIFY(a.Schreiber->Gestoert());
        QCOMPARE(a.Gemeldet().size(), 1);
        QVERIFY2(a.Gemeldet()[0].contains(QLatin1String("newer")), qPrintable(a.Gemeldet()[0]));
        // The version is left as it was, and no copy is moved aside (checked below).
        QCOMPARE(DatenbankZeilen(a.Datei, QStringLiteral("PRAGMA user_version")), (QList<QVariantList>{{99}}));
        QVERIFY(QDir(a.Umgebung.pfad()).entryList({QStringLiteral("*.defekt-*")}).isEmpty());
    }

    void eigeneEinstellungen_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("an");
        QTest::addColumn<int>("intervall");
        QTest::addColumn<int>("tage");
        // With no entries, the defaults apply: recording on, 60 for the interval, 400 days.
        QTest::newRow("nichts gesetzt") << "" << true << 60 << 400;
        QTest::newRow("gesetzt") << "Aufzeichnen=0\nAbtastintervall=15\nAufbewahrungstage=30\n" << false << 15 << 30;
        // Unusable values fall back to the defaults, one by one: text "true" counts as on, "abc"
        // is not a number, and 0 days is out of range.
        QTest::newRow("unbrauchbar") << "Aufzeichnen=true\nAbtastintervall=abc\nAufbewahrungstage=0\n" << true << 60
                                     << 400;
        QTest::newRow("false als Text") << "Aufzeichnen=false\n" << false << 60 << 400;
    }
    void eigeneEinstellungen()
    {
        QFETCH(QString, ini);
        QFETCH(bool, an);
        QFETCH(int, intervall);
        QFETCH(int, tage);
        TempUmgebung umgebung;
        QDir().mkpath(QFileInfo(TBenutzerwerte::Ablage()).absolutePath());
        QFile datei(TBenutzerwerte::Ablage());
        QVERIFY(datei.open(QIODevice::WriteOnly));
        // Other groups come before [Verlauf], so the values must be read from their own group and
        // not from the first keys in the file.
        datei.write("[Allgemein]\nSprache=de\n[Verlauf]\n" + ini.toUtf8());
        datei.close();
        QCOMPARE(TVerlaufswerte::Aufzeichnen(), an);
        QCOMPARE(TVerlaufswerte::Abtastintervall(), intervall);
        QCOMPARE(TVerlaufswerte::Aufbewahrungstage(), tage);
    }

    void laderaumZeichnetNebenDenEinstellungenAuf()
    {
        TempUmgebung umgebung;
        TLaderaum laderaum(nullptr, StilleEinrichtung());
        laderaum.ErzeugeVariablen();
        QVERIFY(laderaum.Verlauf());
        // The database lies in the same directory as the settings file.
        QCOMPARE(laderaum.Verlauf()->Datei(),
                 QFileInfo(TEinstellungsdatei::StandardSettingsdatei()).absoluteDir().filePath("Verlauf.sqlite"));
        laderaum.USBDeviceVerwalter().NeuesDeviceHinzufuegen(QStringLiteral("LR1"), QStringLiteral("Volmar Compact"));
        TUSBDevice *geraet = laderaum.FindeLadegeraet(QStringLiteral("LR1"));
        QVERIFY(geraet);
        // Marks the device as having received its data once, which lets the presence event below
        // count it as answering.
        geraet->SetzeDatenEinmalEmpfangen();
        // The presence event should give one event of kind 1 with value 1 for LR1.
        laderaum.DevicePresentChange(geraet); // as the record's poll cycle reports its end
        QVERIFY(laderaum.Verlauf()->Synchronisiere());
        QCOMPARE(DatenbankZeilen(laderaum.Verlauf()->Datei(),
                                 QStringLiteral("SELECT l.seriennummer, e.art, e.wert FROM ereignis e "
                                                "JOIN ladegeraet l ON l.id = e.ladegeraet WHERE e.art = 1")),
                 (QList<QVariantList>{{QStringLiteral("LR1"), 1, 1}}));
        // Closed explicitly before the temporary directory is removed.
        laderaum.Schliessen();
    }

    // Last: under ThreadSanitizer a process may start no thread after it has
    // started a child (QProcess forks as vfork does).
    void killNeunBehaeltJedeBestaetigteZeile()
    {
        TempUmgebung umgebung;
        const QString datei = umgebung.datei(QStringLiteral("Verlauf.sqlite"));
        QProcess kind;
        QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
        umwelt.insert(QStringLiteral("CORVANE_VERLAUF_KIND"), datei);
        kind.setProcessEnvironment(umwelt);
        // Starts this same binary with no arguments. The environment variable turns it into the
        // child that runs Kindlauf.
        kind.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(kind.waitForStarted(10000));
        QByteArray ausgabe;
        int bestaetigt = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                ausgabe += kind.readAllStandardOutput();
                // The whole output so far is parsed again each time, and the last confirmation
                // seen wins. A cut-off final line can only parse to a smaller number, so the check
                // stays on the safe side.
                const QList<QByteArray> zeilen = ausgabe.split('\n');
                for (const QByteArray &z : zeilen)
                    if (z.startsWith("bestaetigt "))
                        bestaetigt = z.mid(11).toInt();
                return bestaetigt >= 1000;
            }(),
            60000);
        // The child stops without any cleanup, so only what the recorder had durably written
        // survives.
        kind.kill(); // SIGKILL, in the middle of recording
        QVERIFY(kind.waitForFinished(10000));
        ausgabe += kind.readAllStandardOutput();
        // Confirmations printed just before the kill are counted as well, which makes the check
        // below stricter.
        for (const QByteArray &z : ausgabe.split('\n'))
            if (z.startsWith("bestaetigt "))
                bestaetigt = z.mid(11).toInt();

        // The file is not damaged by the kill.
        QCOMPARE(DatenbankZeilen(datei, QStringLiteral("PRAGMA integrity_check")),
                 (QList<QVariantList>{{QStringLiteral("ok")}}));
        const int gespeichert = DatenbankZeilen(datei, QStringLiteral("SELECT count(*) FROM messwert"))[0][0].toInt();
        // Every confirmed sample survived. More may be present, written after the last
        // confirmation.
        QVERIFY2(gespeichert >= bestaetigt, qPrintable(QStringLiteral("%1 < %2").arg(gespeichert).arg(bestaetigt)));
        // The samples are the reports in order, without a gap.
        QCOMPARE(DatenbankZeilen(datei, QStringLiteral("SELECT max(spannung) / 1000 FROM messwert"))[0][0].toInt(),
                 gespeichert);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The child run never reaches the tests and returns only Kindlauf's exit code.
    if (!Kind().isEmpty())
        return Kindlauf(Kind());
    TestVerlaufsschreiber test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_verlaufsschreiber.moc"

// The charge history: database growth per charger and day with the default
// sampling interval, and loading a year of one charger's samples for the
// plot against a bare SELECT of the same rows.
#include "fixtures/tempumgebung.h"
#include "history/verlaufsdatenbank.h"
#include "history/verlaufsleser.h"
#include "history/verlaufsschreiber.h"

#include "messwerte.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace corvane;

namespace {

// Time constants in milliseconds; Tag is 1440 minutes.
constexpr qint64 Minute = 60'000;
constexpr qint64 Tag = 1440 * Minute;
constexpr qint64 Beginn = 1'767'225'600'000; // 2026-01-01T00:00:00Z
// One sample a minute for 365 days: 365 × 1440 = 525600.
constexpr int JahresZeilen = 525'600;
const QString Serial = QStringLiteral("JAHR0001");

// The charge cycle of the simulated charger (simulated time in minutes):
// waiting 10, main charge 300, post charge 120, end of charge 60,
// conservation 360 with a current pulse every 10 minutes.
TVerlaufsSchnappschuss Bericht(const QString &serial, qint64 ms, int zyklus)
{
    // The cycle lasts 10+300+120+60+360 = 850 minutes. The position in it is ms modulo 850
    // minutes, converted to fractional minutes; for example, 900 minutes gives m = 50, which falls
    // in the main charge.
    const double m = double(ms % (850 * Minute)) / double(Minute);
    TVerlaufsSchnappschuss s;
    s.Seriennummer = serial;
    s.Bezeichnung = QStringLiteral("Volmar Compact");
    s.Art = TVolmarCompact;
    s.Softwareversion = 302;
    s.Verfuegbar = true;
    TZustandsinformationen &z = s.Zustand;
    z.Elektrolytmangelread = true;
    if (m < 10) {
        z.Zustand = 0;
    } else if (m < 310) {
        z.Zustand = 4;
        z.Ampelzustand = 1;
        // Over the 300 minutes the voltage rises linearly from 49.2 to 57.6 (24 × 2.05 to 24 ×
        // 2.40), the current falls from 80 to 40 and the temperature climbs from 20 to 38. At m =
        // 160 this gives 53.4, 60 and 29.
        z.IstSpannung = 24 * (2.05 + 0.35 * (m - 10) / 300);
        z.IstStrom = 80 - 40 * (m - 10) / 300;
        z.IstTemperatur = std::round(20 + 18 * (m - 10) / 300);
        // The shortage is flagged only in every third cycle (zyklus % 3 == 2), and there only in
        // the second half of the main charge.
        z.Elektrolytmangel = zyklus % 3 == 2 && m > 160;
    } else if (m < 430) {
        z.Zustand = 5;
        z.Ampelzustand = 2;
        // Continues from 57.6 up to 63.6 while the current falls from 20 to 5.
        z.IstSpannung = 24 * (2.40 + 0.25 * (m - 310) / 120);
        z.IstStrom = 20 - 15 * (m - 310) / 120;
        z.IstTemperatur = 38;
    } else if (m < 490) {
        z.Zustand = 8;
        z.Ampelzustand = 4;
        z.IstSpannung = 24 * 2.20;
        z.IstTemperatur = std::round(38 - 10 * (m - 430) / 60);
    } else {
        z.Zustand = 9;
        z.Ampelzustand = 4;
        z.IstSpannung = 24 * 2.20;
        // A 5 A pulse during the first minute of each ten, otherwise 0. The temperature falls from
        // 28 toward 20 at m = 850.
        z.IstStrom = std::fmod(m, 10.0) < 1 ? 5 : 0;
        z.IstTemperatur = 28 - 8 * (m - 490) / 360;
    }
    // Zeit is wall time counted from Beginn; Monoton is the raw offset.
    s.Zeit = Beginn + ms;
    s.Monoton = ms;
    return s;
}

// CPU time of this thread in ms: the machine is shared, and wall-clock time
// would mostly measure the neighbours.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

qint64 Dateigroesse(const QString &datei)
{
    // The -wal sidecar is added because SQLite in WAL mode keeps pages there until a checkpoint. A
    // missing -wal file contributes 0, since QFileInfo reports size 0 for absent files.
    return QFileInfo(datei).size() + QFileInfo(datei + QStringLiteral("-wal")).size();
}

// One day of reports every 750 ms for `anzahl` chargers through the recorder
// with its defaults; the growth of the file per charger and day in bytes.
double WachstumJeLadegeraetUndTag(int anzahl, double &berichteJeSekunde)
{
    test::TempUmgebung umgebung;
    const QString datei = umgebung.datei(QStringLiteral("Verlauf.sqlite"));
    qint64 leer = 0;
    QElapsedTimer uhr;
    {
        // A simulated clock read through both lambdas, so the writer's timestamps follow the loop
        // rather than real time and a whole day runs as fast as the CPU allows.
        std::atomic<qint64> jetzt{0};
        TVerlaufsschreiber::TOptionen o;
        o.Datei = datei;
        o.Zeit = [&] { return Beginn + jetzt.load(); };
        o.Monoton = [&] { return jetzt.load(); };
        TVerlaufsschreiber schreiber(o);
        schreiber.Synchronisiere();
        // Measured after the first sync, so the initial file is subtracted from the growth.
        leer = Dateigroesse(datei);
        uhr.start();
        qint64 berichte = 0;
        // 86400000 / 750 gives 115200 ticks per day, each reporting every charger; with 10
        // chargers that is 1152000 reports.
        for (qint64 ms = 0; ms < Tag; ms += 750) {
            jetzt = ms;
            for (int i = 0; i < anzahl; ++i) {
                // Each charger starts at another point of its cycle.
                const qint64 versetzt = ms + qint64(i) * 97 * Minute;
                schreiber.Melde(Bericht(QStringLiteral("TAG%1").arg(i, 4, 10, QLatin1Char('0')), versetzt,
                                        int(versetzt / (850 * Minute))));
                ++berichte;
            }
            // Every 10 simulated minutes, that is every 800 ticks.
            if (ms % (10 * Minute) == 0)
                schreiber.Synchronisiere(); // keeps the queue in memory short
        }
        schreiber.Synchronisiere();
        // The rate uses wall-clock time and includes the periodic syncs.
        berichteJeSekunde = double(berichte) / (double(uhr.nsecsElapsed()) / 1e9);
    }
    // Taken after the writer's scope has closed, so whatever its destruction still writes is
    // counted. The result is divided by anzahl to give a per-charger figure.
    return double(Dateigroesse(datei) - leer) / anzahl;
}

// A year of one charger's samples, one a minute.
struct TJahr {
    test::TempUmgebung Umgebung;
    QString Datei = Umgebung.datei(QStringLiteral("Verlauf.sqlite"));
    qint64 Id = 0;

    TJahr()
    {
        TVerlaufsdatenbank db(Datei);
        if (!db.Oeffne())
            return;
        std::vector<TVerlaufsZeile> zeilen;
        zeilen.push_back(zeile::Ladegeraet{Serial, QStringLiteral("Volmar Compact"), {}, TVolmarCompact, 302});
        int zyklus = 0;
        // Starting at -1 forces an event for the very first sample. The cycle counter rises each
        // time the waiting phase begins, so it reads 1 from the second sample on.
        int phase = -1;
        for (int i = 0; i < JahresZeilen; ++i) {
            const TVerlaufsSchnappschuss s = Bericht(Serial, i * Minute, zyklus);
            if (s.Zustand.Zustand != phase) {
                phase = s.Zustand.Zustand;
                zeilen.push_back(zeile::Ereignis{Serial, {s.Zeit, TEreignisArt::Ladephase, phase, {}}});
                zyklus += phase == 0 ? 1 : 0;
            }
            zeilen.push_back(zeile::Messwert{Serial,
                                             {s.Zeit, phase, s.Zustand.IstSpannung, s.Zustand.IstStrom,
                                              s.Zustand.IstTemperatur}});
            // Rows are written in batches of 20000 to bound memory; the remainder is written after
            // the loop.
            if (zeilen.size() >= 20'000) {
                db.Schreibe(zeilen);
                zeilen.clear();
            }
        }
        db.Schreibe(zeilen);
        db.Schliesse();
        TVerlaufsleser leser(Datei);
        // If the charger is not found, the Id of a default-constructed entry is used.
        Id = leser.Finde(Serial).value_or(TLadegeraetEintrag{}).Id;
    }
};

TJahr &Jahr()
{
    // Function-local static: it is built on the first call, which is main's Id check, so the build
    // is never timed. All later callers reuse it.
    static TJahr jahr;
    return jahr;
}

qint64 BloseAbfrage()
{
    // A named connection, kept apart from the default one. Its handles live in the inner block
    // because removeDatabase expects every copy of the connection to be gone.
    const QString name = QStringLiteral("bench.blos");
    qint64 summe = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Jahr().Datei);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        QSqlQuery abfrage(db);
        // Forward-only keeps the query from caching rows it has already passed.
        abfrage.setForwardOnly(true);
        abfrage.prepare(QStringLiteral("SELECT zeit, phase, spannung, strom, temperatur FROM messwert "
                                       "WHERE ladegeraet = ? AND zeit >= ? AND zeit < ? ORDER BY zeit"));
        abfrage.bindValue(0, Jahr().Id);
        abfrage.bindValue(1, Beginn);
        // The range is half-open and covers exactly 365 days from Beginn.
        abfrage.bindValue(2, Beginn + 365 * Tag);
        abfrage.exec();
        // Converting and summing all five columns makes every value be read, and the sum is
        // returned so the work cannot be dropped.
        while (abfrage.next())
            summe += abfrage.value(0).toLongLong() + abfrage.value(1).toLongLong() + abfrage.value(2).toLongLong()
                     + abfrage.value(3).toLongLong() + abfrage.value(4).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return summe;
}

qint64 PlotLaden()
{
    const TVerlaufsdaten d = LadeVerlauf(Jahr().Datei, Serial, Beginn, Beginn + 365 * Tag);
    // This sum also serves main as a row-count check against JahresZeilen.
    return d.Messwerte + d.Spannung.size() + d.Baender.size();
}

void BM_BloseAbfrageEinesJahres(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BloseAbfrage());
}
void BM_PlotEinesJahres(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlotLaden());
}
BENCHMARK(BM_BloseAbfrageEinesJahres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotEinesJahres)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (Jahr().Id == 0) {
        std::printf("history: the year of samples could not be written\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, so that both sides see the same machine load.
    std::vector<double> plot, blos, wand;
    QElapsedTimer uhr;
    qint64 zeilen = 0;
    // Seven rounds; wall-clock time is recorded for the plot only.
    for (int i = 0; i < 7; ++i) {
        uhr.start();
        double cpu = CpuMs();
        zeilen = PlotLaden();
        plot.push_back(CpuMs() - cpu);
        wand.push_back(double(uhr.nsecsElapsed()) / 1e6);
        cpu = CpuMs();
        benchmark::DoNotOptimize(BloseAbfrage());
        blos.push_back(CpuMs() - cpu);
    }
    const double p = bench::Median(plot);
    const double b = bench::Median(blos);
    std::printf("history: a year of one charger (%d samples): plot series CPU %.0f ms, bare SELECT CPU %.0f ms, "
                "ratio %.2f (goal <= 2)\n",
                JahresZeilen, p, b, p / b);
    std::printf("history: opening a year of one charger's history: CPU %.0f ms, wall clock %.0f ms on this shared "
                "machine (goal well under 1000 ms)\n",
                p, bench::Median(wand));
    // Uses the count from the last round.
    if (zeilen < JahresZeilen)
        std::printf("history: only %lld rows were read\n", static_cast<long long>(zeilen));

    double rate = 0;
    // Ten chargers. The result is bytes per charger and day, printed as KB by dividing by 1024.
    const double wachstum = WachstumJeLadegeraetUndTag(10, rate);
    std::printf("history: database growth per charger and day %.0f KB with a 60 s sampling interval "
                "(goal <= 200 KB); the recorder took %.0f reports/s\n",
                wachstum / 1024.0, rate);
    benchmark::Shutdown();
    return 0;
}

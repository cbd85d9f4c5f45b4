// One device-manager scan over a simulated bus of 200 adapters that all have
// records, against a bare read and parse of the same bus file.
#include "charger/kontext.h"
#include "charger/usbdevice.h"
#include "discovery/simulationsquelle.h"
#include "discovery/usbaufzaehlung.h"
#include "discovery/usbverwalter.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"

#include <QCoreApplication>
#include <QFile>

#include "messwerte.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace corvane;
using corvane::bench::Median;
using namespace corvane::test;

namespace {

constexpr int Adapter = 200;

// CPU time of this thread in microseconds: the machine is shared, and a
// wall-clock ratio would mostly measure the neighbours.
double CpuMikrosekunden()
{
    // Zero-initialised before the call; the seconds are scaled by 1e6 and the nanoseconds divided
    // by 1e3, so 2 s and 500000 ns give 2000500 µs.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Per-iteration CPU times in microseconds. Each benchmark is registered twice, so each vector
// collects the samples of both of its runs before main reduces them to medians.
std::vector<double> ScanZeiten;
std::vector<double> LeseZeiten;

// Built once in main and shared by all benchmarks. The enumeration and the manager are optional so
// that they are constructed in the body, only after the bus file exists.
struct Aufbau {
    TempUmgebung Umgebung;
    // Relies on Umgebung being declared first, because members are initialised in declaration
    // order; Kontext likewise needs Uhr and Bruecke above it.
    QString Bus = Umgebung.datei(QStringLiteral("bus.json"));
    TTestUhr Uhr;
    TTestBruecke Bruecke;
    TLadegeraetKontext Kontext{Uhr, Bruecke};
    std::optional<TUSBAufzaehlung> Aufzaehlung;
    std::optional<TUSBDeviceVerwalter> Verwalter;

    Aufbau()
    {
        Kontext.PollThreadsStarten = false;
        QStringList eintraege;
        // Adapter 7 gets the serial SIM0007. The description cycles through
        // AkzeptierteBeschreibungen by index modulo its size, so descriptions repeat across the
        // 200 adapters.
        for (int i = 0; i < Adapter; ++i)
            eintraege << QStringLiteral("{\"serial\": \"SIM%1\", \"description\": \"%2\", \"timescale\": 60}")
                             .arg(i, 4, 10, QLatin1Char('0'))
                             .arg(QLatin1String(AkzeptierteBeschreibungen[i % std::size(AkzeptierteBeschreibungen)]));
        QFile datei(Bus);
        // Every benchmark depends on the file, so a failed open aborts the program through qFatal.
        if (!datei.open(QIODevice::WriteOnly))
            qFatal("cannot write the bus file");
        datei.write("{\"adapters\": [\n" + eintraege.join(QStringLiteral(",\n")).toUtf8() + "\n]}\n");
        datei.close();

        std::vector<std::unique_ptr<TAdapterQuelle>> quellen;
        quellen.push_back(std::make_unique<TSimulationsQuelle>(Bus));
        Aufzaehlung.emplace(std::move(quellen), nullptr);
        // Emplaced after Aufzaehlung, since the manager is handed a reference to it.
        Verwalter.emplace(Kontext, *Aufzaehlung, TUSBDeviceVerwalter::TEreignis{}, nullptr,
                          TUSBDeviceVerwalter::TOptionen{std::chrono::hours(1), false});
        Verwalter->SetzeDataLoaded(true);
        // Two scans: every adapter gets its record.
        Verwalter->DurchsucheUSB();
        Verwalter->DurchsucheUSB();
        // Anything other than one record per adapter aborts the setup rather than benchmarking a
        // different list.
        if (Verwalter->GetAnzahlDevices() != Adapter)
            qFatal("expected %d records, got %d", Adapter, Verwalter->GetAnzahlDevices());
    }
};

// Points at the Aufbau on main's stack only while RunSpecifiedBenchmarks runs; it is null before
// and after.
Aufbau *Gemeinsam = nullptr;

void BM_DurchsucheUSB(benchmark::State &state)
{
    for (auto _ : state) {
        const double t0 = CpuMikrosekunden();
        Gemeinsam->Verwalter->DurchsucheUSB();
        ScanZeiten.push_back(CpuMikrosekunden() - t0);
    }
    // Repeated scans over an unchanged bus must leave exactly Adapter records; otherwise the run
    // is marked as failed.
    if (Gemeinsam->Verwalter->GetAnzahlDevices() != Adapter)
        state.SkipWithError("the scan changed the record list");
}

void BM_BusLesen(benchmark::State &state)
{
    for (auto _ : state) {
        const double t0 = CpuMikrosekunden();
        auto liste = LeseSimulationsbus(Gemeinsam->Bus);
        // Keeps the parsed list alive so that the read and parse cannot be discarded.
        benchmark::DoNotOptimize(liste);
        LeseZeiten.push_back(CpuMikrosekunden() - t0);
    }
}

// Interleaved, so that both see the same machine load.
BENCHMARK(BM_BusLesen)->Iterations(500)->Unit(benchmark::kMicrosecond);
// The alternating registration runs read, scan, read, scan, so each side's samples come from two
// separated runs under similar load.
BENCHMARK(BM_DurchsucheUSB)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusLesen)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DurchsucheUSB)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Aufbau aufbau;
        Gemeinsam = &aufbau;
        benchmark::RunSpecifiedBenchmarks();
        Gemeinsam = nullptr;
    }
    const double scan = Median(ScanZeiten);
    const double lesen = Median(LeseZeiten);
    std::printf("discovery scan of %d adapters with %d records: median CPU %.1f us (goal well under 10000 us), "
                "bare read+parse of the bus file median CPU %.1f us, ratio %.2f (goal <= 3)\n",
                Adapter, Adapter, scan, lesen, lesen > 0 ? scan / lesen : 0);
    benchmark::Shutdown();
    return 0;
}

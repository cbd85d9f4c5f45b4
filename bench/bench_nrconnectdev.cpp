// One NrConnectDev run against the emulator with eight free devices that all get
// connected. The driver stand-in reports a port attached `verzoegerung` ms after
// the server accepted it. Reported: the whole run, and the time from the last
// port state change to the end of the program (goal: under one second).
#include "emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using nrc::test::TEmuGeraet;
using nrc::test::TGeraeteserverEmulator;

namespace {

// Milliseconds on the steady clock; the difference taken at 272 is meaningful only while
// emu.LetzteZustandsaenderungMs comes from the same clock.
std::int64_t JetztMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AchtGeraeteVerbinden(benchmark::State &state)
{
    // The Arg given at registration, 0 or 250, is used as the emulator's delay in milliseconds
    // before it reports a port as attached.
    const int verzoegerung = static_cast<int>(state.range(0));
    double nachLetzterAenderung = 0;
    int laeufe = 0;
    for (auto _ : state) {
        // A new folder and a new emulator for each iteration, so no driver files and no switch
        // commands carry over from the run before.
        QTemporaryDir ordner;
        TGeraeteserverEmulator emu;
        QList<TEmuGeraet> geraete;
        // Eight devices, Lader0 to Lader7, with serials "0M1" to "7M1".
        for (int i = 0; i < 8; ++i)
            geraete.append({"Lader" + QByteArray::number(i), "Ladegeraet", QByteArray::number(i) + "M1", {}});
        emu.SetzeGeraete(geraete);
        emu.TreiberOrdner = ordner.path();
        emu.ZustandVerzoegerungMs = verzoegerung;

        // The child finds the emulator only through these variables: search and command ports on
        // loopback, the driver in the temporary folder, and the shim preloaded into it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NRCONNECTDEV_SEARCH_TARGET", "127.0.0.1");
        env.insert("NRCONNECTDEV_SEARCH_PORT", QString::number(emu.Suchport()));
        env.insert("NRCONNECTDEV_COMMAND_PORT", QString::number(emu.Befehlsport()));
        env.insert("NRCONNECTDEV_DRIVER", ordner.filePath("nruptp"));
        env.insert("NRC_TREIBER_ORDNER", ordner.path());
        env.insert("LD_PRELOAD", NRC_TREIBERSHIM);

        // Taken before start(), so the time reported includes launching the process.
        const auto anfang = std::chrono::steady_clock::now();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(NRC_PROGRAMM, {"/C", "/I127.0.0.1"});
        QElapsedTimer uhr;
        uhr.start();
        // Pumps this thread's events in 5 ms slices while the child runs, and gives up after 120 s
        // even if the child is still running.
        while (p.state() != QProcess::NotRunning && uhr.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            p.waitForFinished(1);
        }
        const std::int64_t ende = JetztMs();
        const auto dauer = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
        // Success means exit code 1 and exactly eight switch commands; anything else marks the
        // benchmark as failed and stops its iterations.
        if (p.exitCode() != 1 || emu.Schaltbefehle.size() != 8) {
            state.SkipWithError("run did not connect all eight devices");
            break;
        }
        // Reported instead of the loop's own timing, which works because of UseManualTime at 281.
        state.SetIterationTime(dauer);
        // Summed and divided by the number of good runs at 275. For example, runs that end 300 and
        // 500 ms after the last change give 400.
        nachLetzterAenderung += static_cast<double>(ende - emu.LetzteZustandsaenderungMs);
        ++laeufe;
    }
    // With no good run there is nothing to average, so no counter is set.
    if (laeufe > 0)
        state.counters["ms_nach_letzter_Aenderung"] = nachLetzterAenderung / laeufe;
}

} // namespace

BENCHMARK(AchtGeraeteVerbinden)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AchtGeraeteVerbinden)->Arg(250)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

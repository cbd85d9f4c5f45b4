// The charger link against a bare TCP ping-pong: one exchange through a worker
// and a Linkagent simulator, and the core polling many simulated chargers.
#include "charger/befehle.h"
#include "charger/kontext.h"
#include "charger/tcpbruecke.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"

#include "messwerte.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace corvane;
using corvane::bench::Median;
using Uhrzeit = std::chrono::steady_clock;

namespace {

// User plus system CPU of the whole process, all threads included, in seconds.
double CpuSekunden()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// For a line such as "VmRSS:   12345 kB", mid(6), trimmed and split give 12345, in kB. Returns -1
// if the file cannot be opened or the line is missing.
long RssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &zeile : status.readAll().split('\n'))
        if (zeile.startsWith("VmRSS:"))
            return zeile.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// In place of Linkagent, for reference: a forked process that connects to
// the worker's port and answers every line with the same good answer to
// "?002", doing nothing else. What remains of a round trip is the worker's.
std::vector<pid_t> EchoBruecken;

// Has the shape of a program starter: the program path is ignored and the port comes from
// argumente[3], which becomes 0 if absent. In the parent it returns whether fork succeeded and
// records the child for reaping.
bool StarteEchoBruecke(const QString &, const QStringList &argumente)
{
    const quint16 port = quint16(argumente.value(3).toUInt());
    // Built before fork, so the child needs no Qt allocation.
    const QByteArray antwort = MitZeilenende({MitPruefsumme(u"*002V1.35 Volmar Compact")});
    const pid_t kind = fork();
    if (kind != 0) {
        if (kind > 0)
            EchoBruecken.push_back(kind);
        return kind > 0;
    }
    // Only system calls from here on: the parent has threads.
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = htons(port);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    bool verbunden = false;
    // Up to 200 tries, 10 ms apart, for the worker to start listening. Without a connection the
    // read loop is skipped and the child exits.
    for (int versuch = 0; versuch < 200 && !verbunden; ++versuch) {
        verbunden = connect(s, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0;
        if (!verbunden)
            usleep(10'000);
    }
    const int an = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &an, sizeof an);
    char puffer[512];
    // Answers only when a read ends in a newline, so a line split across reads gets one answer.
    // The loop ends on EOF, on a read error or when a write fails.
    for (ssize_t n; verbunden && (n = read(s, puffer, sizeof puffer)) > 0;)
        if (puffer[n - 1] == '\n' && write(s, antwort.constData(), size_t(antwort.size())) < 0)
            break;
    // _exit skips the atexit handlers and static destructors inherited from the parent.
    _exit(0);
}

// What this process spent in CPU seconds, and how far `zaehler` went, over
// the next `sekunden`.
struct TFenster {
    double Cpu;
    long Zuwachs;
};

// Both values are sampled across the same sleep, so callers divide Cpu by Zuwachs to get CPU per
// unit.
TFenster Miss(const std::atomic<long> &zaehler, int sekunden)
{
    const long vorher = zaehler;
    const double cpu0 = CpuSekunden();
    std::this_thread::sleep_for(std::chrono::seconds(sekunden));
    return {CpuSekunden() - cpu0, zaehler - vorher};
}

// Simulated chargers behind real Linkagent processes, in a private folder.
struct Simulation {
    QTemporaryDir Ordner;
    TSystemUhr Uhr;
    TTcpBrueckenFabrik Bruecken;
    TLadegeraetKontext Kontext{Uhr, Bruecken};
    std::vector<std::unique_ptr<TUSBDevice>> Geraete;

    Simulation(int anzahl, bool pollen, const std::function<void(TUSBDevice &)> &vorbereiten = {},
               TProgrammStarter starter = StarteLosgeloest)
        : Bruecken(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin")), std::move(starter))
    {
        QByteArray bus = "{\"adapters\": [";
        for (int i = 0; i < anzahl; ++i)
            bus += QByteArray(i ? "," : "") + "{\"serial\": \"BENCH" + QByteArray::number(i)
                   + "\", \"description\": \"Volmar Compact\", \"startPhase\": 4}";
        bus += "]}";
        QFile datei(Ordner.filePath(QStringLiteral("bus.json")));
        datei.open(QIODevice::WriteOnly);
        datei.write(bus);
        datei.close();
        // Process-wide environment, so each new Simulation overwrites the values of the previous
        // one.
        qputenv("CORVANE_SIMULATION", datei.fileName().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Ordner.path().toLocal8Bit());
        Kontext.PollThreadsStarten = pollen;
        Kontext.PollIntervallMs = 750;
        Kontext.ReinitDatei = Ordner.filePath(QStringLiteral("Reinit"));
        // Below the ephemeral range, where the bridges' own connections live.
        Kontext.PortZaehler = 10000 + (getpid() % 20000);
        for (int i = 0; i < anzahl; ++i) {
            auto g = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), Kontext);
            // vorbereiten runs before the serial number is set.
            if (vorbereiten)
                vorbereiten(*g);
            g->SetzeSerienNummer(QStringLiteral("BENCH%1").arg(i));
            Geraete.push_back(std::move(g));
        }
    }
    ~Simulation()
    {
        // Beendet is set before the devices are destroyed.
        Kontext.Beendet = true;
        Geraete.clear();
    }

    // Waits (bounded) until the first charger's bridge answers.
    bool Bereit()
    {
        const QString probe = MitPruefsumme(u"?002");
        // Up to 100 probes, each waiting at most 100 ms.
        for (int versuch = 0; versuch < 100; ++versuch)
            if (Geraete.front()->Verbindung().fuehrebefelaus(probe, true, 100))
                return true;
        return false;
    }
};

// A blocking echo pair on loopback: the bare cost of a line there and back.
// The echo runs in a forked process, as a bridge does, or on a thread of this
// process for reference.
struct PingPong {
    // -1 marks a socket that is not open. In the forked case the parent's Server is set back to
    // -1.
    int Lauscher = -1, Client = -1, Server = -1;
    std::thread Gegenstelle;
    pid_t Kind = -1;

    PingPong(size_t antwortLaenge, bool eigenerProzess)
    {
        Lauscher = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0 so the kernel picks a free one; getsockname writes it back into
        // adresse for the connect.
        bind(Lauscher, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse);
        socklen_t laenge = sizeof adresse;
        getsockname(Lauscher, reinterpret_cast<sockaddr *>(&adresse), &laenge);
        listen(Lauscher, 1);
        Client = socket(AF_INET, SOCK_STREAM, 0);
        // The connect completes before accept because listen's backlog holds the pending
        // connection.
        connect(Client, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse);
        Server = accept(Lauscher, nullptr, nullptr);
        const int an = 1;
        setsockopt(Client, IPPROTO_TCP, TCP_NODELAY, &an, sizeof an);
        setsockopt(Server, IPPROTO_TCP, TCP_NODELAY, &an, sizeof an);
        // The answer is antwortLaenge bytes ending in a newline, so antwortLaenge must be at least
        // 1.
        std::string antwort(antwortLaenge - 1, 'a');
        antwort += '\n';
        if (eigenerProzess) {
            Kind = fork();
            // The child drops its copy of Client and echoes on Server. The parent then closes its
            // own Server, leaving the child as the only holder.
            if (Kind == 0) {
                close(Client);
                Echo(Server, antwort);
                _exit(0);
            }
            close(Server);
            Server = -1;
        } else {
            // The thread uses this, so Beende must join it before the object goes away.
            Gegenstelle = std::thread([this, antwort] { Echo(Server, antwort); });
        }
    }
    ~PingPong() { Beende(); }
    // Ends the echo; returns the CPU seconds of the child process (0 for a thread).
    double Beende()
    {
        // Client < 0 means the pair has already ended, which makes a destructor call after an
        // explicit Beende do nothing.
        if (Client < 0)
            return 0;
        double kindCpu = 0;
        // Shutting down Client makes the peer's read return 0, so Echo returns. wait4 then reaps
        // the child and supplies its rusage.
        shutdown(Client, SHUT_RDWR);
        if (Kind > 0) {
            rusage r{};
            int status = 0;
            if (wait4(Kind, &status, 0, &r) == Kind)
                kindCpu = r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        } else {
            shutdown(Server, SHUT_RDWR);
            Gegenstelle.join();
            close(Server);
        }
        close(Client);
        close(Lauscher);
        Client = -1;
        return kindCpu;
    }
    // Ends when the client side shuts down.
    static void Echo(int socket, const std::string &antwort)
    {
        char puffer[512];
        for (;;) {
            const ssize_t n = read(socket, puffer, sizeof puffer);
            if (n <= 0)
                return;
            if (puffer[n - 1] == '\n' && write(socket, antwort.data(), antwort.size()) < 0)
                return;
        }
    }
    // Returns true once a read ends in a newline, and false on a write error, a read error or EOF.
    bool RundeReise(const std::string &zeile)
    {
        if (write(Client, zeile.data(), zeile.size()) < 0)
            return false;
        char puffer[512];
        for (;;) {
            const ssize_t n = read(Client, puffer, sizeof puffer);
            if (n <= 0)
                return false;
            if (puffer[n - 1] == '\n')
                return true;
        }
    }
};

std::vector<double> AustauschZeiten, EchoAustauschZeiten, PingPongZeiten, ThreadPingPongZeiten;
double PingPongCpuProRunde = 0;
double AustauschCpu = 0; // of this process per fuehrebefelaus
// Nine command characters plus CR LF. The worker benchmarks pass only the first nine; the
// ping-pongs send all eleven.
const std::string Anfrage = "?00200209\r\n";
// Set by BM_fuehrebefelaus so the raw ping-pong answers are just as long; 26 is used if that
// benchmark did not run.
size_t AntwortLaenge = 0;

void BM_fuehrebefelaus(benchmark::State &state)
{
    Simulation sim(1, false);
    if (!sim.Bereit()) {
        state.SkipWithError("Linkagent did not answer");
        return;
    }
    TUSBDeviceThread &w = sim.Geraete.front()->Verbindung();
    const QString befehl = QString::fromLatin1(Anfrage.data(), 9);
    // Read after Bereit's probe, so the buffer holds that answer.
    AntwortLaenge = size_t(w.Empfangspuffer().size());
    const double cpu0 = CpuSekunden();
    for (auto _ : state) {
        const auto t0 = Uhrzeit::now();
        if (!w.fuehrebefelaus(befehl, true, 1000))
            state.SkipWithError("no answer");
        AustauschZeiten.push_back(std::chrono::duration<double, std::micro>(Uhrzeit::now() - t0).count());
    }
    // CPU per iteration for the whole process, including the worker's own threads.
    AustauschCpu = (CpuSekunden() - cpu0) / double(state.iterations());
}

void BM_fuehrebefelausGegenEcho(benchmark::State &state)
{
    {
        Simulation sim(1, false, {}, StarteEchoBruecke);
        if (!sim.Bereit()) {
            state.SkipWithError("the echo bridge did not answer");
            return;
        }
        TUSBDeviceThread &w = sim.Geraete.front()->Verbindung();
        const QString befehl = QString::fromLatin1(Anfrage.data(), 9);
        for (auto _ : state) {
            const auto t0 = Uhrzeit::now();
            if (!w.fuehrebefelaus(befehl, true, 1000))
                state.SkipWithError("no answer");
            EchoAustauschZeiten.push_back(std::chrono::duration<double, std::micro>(Uhrzeit::now() - t0).count());
        }
    }
    // Released: each echo process has read the end of its connection.
    for (const pid_t kind : EchoBruecken)
        waitpid(kind, nullptr, 0);
    EchoBruecken.clear();
}

// Both ends' CPU counts, the child's from its rusage once it has ended.
void BM_RohesPingPong(benchmark::State &state)
{
    PingPong pp(AntwortLaenge ? AntwortLaenge : 26, true);
    long runden = 0;
    const double cpu0 = CpuSekunden();
    for (auto _ : state) {
        const auto t0 = Uhrzeit::now();
        if (!pp.RundeReise(Anfrage))
            state.SkipWithError("ping-pong broke");
        PingPongZeiten.push_back(std::chrono::duration<double, std::micro>(Uhrzeit::now() - t0).count());
        ++runden;
    }
    // The child's CPU is added, so both ends of every round trip are counted.
    const double cpu = CpuSekunden() - cpu0 + pp.Beende();
    PingPongCpuProRunde = runden ? cpu / runden : 0;
}

void BM_RohesPingPongThreads(benchmark::State &state)
{
    PingPong pp(AntwortLaenge ? AntwortLaenge : 26, false);
    for (auto _ : state) {
        const auto t0 = Uhrzeit::now();
        if (!pp.RundeReise(Anfrage))
            state.SkipWithError("ping-pong broke");
        ThreadPingPongZeiten.push_back(std::chrono::duration<double, std::micro>(Uhrzeit::now() - t0).count());
    }
}

// Registration order matters: this one runs first and sets AntwortLaenge for the ping-pongs.
BENCHMARK(BM_fuehrebefelaus)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fuehrebefelausGegenEcho)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RohesPingPong)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RohesPingPongThreads)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The bare ping-pong under the poll load's pattern: one client thread and one
// echo process per charger, eight round trips every 750-799 ms. With a hundred
// threads and processes taking turns every cache is cold, which the tight
// ping-pong above never sees; this is the floor the poll load stands on.
struct TRoheLast {
    double ClientCpuProRunde = 0; // this process
    double GegenstelleCpuProRunde = 0; // the echo processes
};

TRoheLast RohePollLast(int anzahl, int sekunden)
{
    std::vector<std::unique_ptr<PingPong>> paare;
    for (int i = 0; i < anzahl; ++i)
        paare.push_back(std::make_unique<PingPong>(AntwortLaenge ? AntwortLaenge : 26, true));
    std::atomic<bool> halt{false};
    std::atomic<long> runden{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < anzahl; ++i)
        threads.emplace_back([&, i] {
            // Seeded with the index, so each thread gets its own repeatable sleep sequence.
            std::mt19937 zufall{unsigned(i)};
            while (!halt) {
                for (int j = 0; j < 8; ++j) {
                    if (!paare[size_t(i)]->RundeReise(Anfrage))
                        return;
                    ++runden;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(750 + zufall() % 50));
            }
        });
    // One second of warm-up before the measured window.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto [cpu, gemessen] = Miss(runden, sekunden);
    halt = true;
    for (auto &t : threads)
        t.join();
    // All rounds, warm-up and tail included, to match the echo CPU, which covers each child's
    // whole life. Client CPU uses only the measured window.
    const long alle = runden;
    double gegenstelle = 0;
    for (auto &p : paare)
        gegenstelle += p->Beende();
    TRoheLast last;
    if (gemessen > 0)
        last.ClientCpuProRunde = cpu / double(gemessen);
    if (alle > 0)
        last.GegenstelleCpuProRunde = gegenstelle / double(alle);
    std::printf("raw load: %d client threads and echo processes, %ld round trips in %d s, client CPU per round trip "
                "%.1f us, echo processes %.1f us\n",
                anzahl, gemessen, sekunden, last.ClientCpuProRunde * 1e6, last.GegenstelleCpuProRunde * 1e6);
    return last;
}

// The core polling many Compact chargers at the default interval: CPU of this
// process per exchange, and its resident memory.
void PollLast(int anzahl, int sekunden, const TRoheLast &roh)
{
    std::atomic<long> zyklen{0};
    // Each OnStateChanged callback counts one cycle.
    Simulation sim(anzahl, true, [&](TUSBDevice &g) { g.OnStateChanged = [&](TUSBDevice *) { ++zyklen; }; });
    // Warm up: bridges connect, every charger is identified.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const auto [cpu, gemessen] = Miss(zyklen, sekunden);
    long praesent = 0;
    for (auto &g : sim.Geraete)
        praesent += g->DevicePresent() ? 1 : 0;
    // A present Compact answers the probe and seven queries each cycle.
    const double austausche = double(gemessen) * 8;
    const double cpuProAustausch = austausche > 0 ? cpu / austausche : 0;
    std::printf("poll load: %d chargers (%ld present), %d s, %ld cycles, %.0f exchanges, CPU %.2f s\n", anzahl,
                praesent, sekunden, gemessen, austausche, cpu);
    std::printf("poll load: CPU per exchange %.1f us, raw ping-pong CPU per round trip %.1f us, ratio %.2f (goal <= 2)\n",
                cpuProAustausch * 1e6, PingPongCpuProRunde * 1e6,
                PingPongCpuProRunde > 0 ? cpuProAustausch / PingPongCpuProRunde : 0);
    std::printf("poll load: for reference, against the raw ping-pong under the same load: CPU per exchange %.1f us, "
                "raw client CPU per round trip %.1f us, ratio %.2f\n",
                cpuProAustausch * 1e6, roh.ClientCpuProRunde * 1e6,
                roh.ClientCpuProRunde > 0 ? cpuProAustausch / roh.ClientCpuProRunde : 0);
    // Read while the simulation is still alive, so its devices are included.
    std::printf("poll load: resident memory %.1f MB (goal <= 80)\n", RssKiB() / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double austausch = Median(AustauschZeiten);
    const double roh = Median(PingPongZeiten);
    std::printf("round trip: fuehrebefelaus median %.1f us, raw ping-pong with a peer process median %.1f us, "
                "ratio %.2f (goal <= 1.3)\n",
                austausch, roh, roh > 0 ? austausch / roh : 0);
    std::printf("round trip: CPU of the core process per fuehrebefelaus %.1f us\n", AustauschCpu * 1e6);
    std::printf("round trip: for reference, fuehrebefelaus against a bare echo process in place of Linkagent "
                "median %.1f us, ratio %.2f to the raw ping-pong\n",
                Median(EchoAustauschZeiten), roh > 0 ? Median(EchoAustauschZeiten) / roh : 0);
    std::printf("round trip: for reference, raw ping-pong between two threads of one process median %.1f us\n",
                Median(ThreadPingPongZeiten));
    // A positive CORVANE_BENCH_POLL_SECONDS overrides the 30 s default; unset, zero or non-numeric
    // values give 30.
    const int sekunden = qEnvironmentVariableIntValue("CORVANE_BENCH_POLL_SECONDS") > 0
                             ? qEnvironmentVariableIntValue("CORVANE_BENCH_POLL_SECONDS")
                             : 30;
    // Runs before the poll load so the two never overlap.
    const TRoheLast rohLast = RohePollLast(100, sekunden);
    PollLast(100, sekunden, rohLast);
    benchmark::Shutdown();
    return 0;
}

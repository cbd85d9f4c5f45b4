// The metrics endpoint with 200 chargers: one scrape over loopback HTTP
// against building the same text with no server around it.
#include "charger/uhr.h"
#include "charger/usbdevicethread.h"
#include "metrics/metrikerfassung.h"
#include "metrics/metrikserver.h"

#include "core/charger/ladegeraetaufbau.h"

#include "messwerte.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int AnzahlLadegeraete = 200;

// 200 polled chargers with names, groups and battery groups, and a server
// over them that builds the text for every request.
struct TUmgebung {
    test::LadegeraetAufbau Aufbau;
    std::vector<std::unique_ptr<TUSBDevice>> Liste;
    std::unique_ptr<TMetrikServer> Server;

    TUmgebung()
    {
        for (int i = 0; i < AnzahlLadegeraete; ++i) {
            const QString serial = QStringLiteral("FT%1").arg(i, 6, 10, QLatin1Char('0'));
            Liste.push_back(Aufbau.Neu(QStringLiteral("Volmar Compact"), serial, test::CompactDaten()));
            TUSBDevice &geraet = *Liste.back();
            geraet.SetzeUserBezeichnung(QStringLiteral("Stapler %1 \"Halle Süd\"").arg(i));
            geraet.SetzeUserGruppe(QStringLiteral("Halle %1").arg(i % 7));
            geraet.SetzeBatteriegruppe(i % 7);
            geraet.SetzeDevicePresent(true);
            geraet.Verbindung().PolleAnlage();
            geraet.SetzeAmpelgreen(i % 2 == 0);
        }
        TMetrikServer::TGrenzen grenzen;
        grenzen.ZwischenspeicherMs = 0;
        Server = std::make_unique<TMetrikServer>(Aufbau.Uhr, [this] { return Text(); }, grenzen);
        if (!Server->Lausche(QStringLiteral("127.0.0.1"), 0))
            std::fprintf(stderr, "metrics server: %s\n", qPrintable(Server->Fehler()));
    }

    // What the application object's source does: copies, then the text.
    QByteArray Text() const
    {
        const TMetrikStand stand = ErfasseStand(Liste, Aufbau.Kontext);
        return FormatiereMetriken(stand.Programm, stand.Ladegeraete);
    }
};

// Built on first use, released before the application object: the server's
// thread needs it to end.
std::unique_ptr<TUmgebung> DieUmgebung;

TUmgebung &Umgebung()
{
    if (!DieUmgebung)
        DieUmgebung = std::make_unique<TUmgebung>();
    return *DieUmgebung;
}

double CpuSekunden()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// One scrape as a monitoring server makes it: connect, GET, read to the end.
qsizetype Abruf(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in ziel{};
    ziel.sin_family = AF_INET;
    ziel.sin_port = htons(port);
    ziel.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    qsizetype gelesen = -1;
    static const char anfrage[] = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(fd, reinterpret_cast<sockaddr *>(&ziel), sizeof ziel) == 0
        && ::send(fd, anfrage, sizeof anfrage - 1, 0) == ssize_t(sizeof anfrage - 1)) {
        static char puffer[256 * 1024];
        gelesen = 0;
        // Bounded: the text is far below this many full buffers.
        for (int i = 0; i < 100000; ++i) {
            const ssize_t n = ::recv(fd, puffer, sizeof puffer, 0);
            if (n <= 0)
                break;
            gelesen += n;
        }
    }
    ::close(fd);
    return gelesen;
}

void BM_Formatieren(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Umgebung().Text().size());
}
void BM_Abruf(benchmark::State &state)
{
    const quint16 port = Umgebung().Server->Port();
    for (auto _ : state)
        benchmark::DoNotOptimize(Abruf(port));
}
BENCHMARK(BM_Formatieren)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Abruf)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    TUmgebung &u = Umgebung();
    const quint16 port = u.Server->Port();
    const QByteArray text = u.Text();
    const qsizetype antwort = Abruf(port);
    // Median of interleaved runs, so that both sides see the same machine load.
    std::vector<double> abruf, formatieren;
    QElapsedTimer uhr;
    for (int i = 0; i < 41; ++i) {
        uhr.start();
        benchmark::DoNotOptimize(Abruf(port));
        abruf.push_back(double(uhr.nsecsElapsed()));
        uhr.start();
        benchmark::DoNotOptimize(u.Text().size());
        formatieren.push_back(double(uhr.nsecsElapsed()));
    }
    const double a = bench::Median(abruf);
    const double f = bench::Median(formatieren);
    double last[1] = {0};
    getloadavg(last, 1);
    std::printf("metrics: %d chargers, text %lld bytes, answer %lld bytes, load average %.1f on %d CPUs\n",
                AnzahlLadegeraete, static_cast<long long>(text.size()), static_cast<long long>(antwort), last[0],
                QThread::idealThreadCount());
    std::printf("metrics: one scrape over loopback HTTP median %.0f us, the same text without a server median %.0f us, "
                "ratio %.2f (goal <= 2)\n",
                a / 1000, f / 1000, a / f);
    // On a busy machine the scrape's median mostly measures how long the
    // server's thread waits for a CPU; the fastest runs and the CPU spent
    // show the work itself.
    const double aMin = *std::min_element(abruf.begin(), abruf.end());
    const double fMin = *std::min_element(formatieren.begin(), formatieren.end());
    std::printf("metrics: for reference, fastest scrape %.0f us, fastest text %.0f us, ratio %.2f\n", aMin / 1000,
                fMin / 1000, aMin / fMin);
    double cpu0 = CpuSekunden();
    for (int i = 0; i < 200; ++i)
        Abruf(port);
    const double cpuAbruf = (CpuSekunden() - cpu0) / 200;
    cpu0 = CpuSekunden();
    for (int i = 0; i < 200; ++i)
        benchmark::DoNotOptimize(u.Text().size());
    const double cpuText = (CpuSekunden() - cpu0) / 200;
    std::printf("metrics: for reference, CPU of the whole process (server, client, kernel) per scrape %.0f us, "
                "per text without a server %.0f us, ratio %.2f\n",
                cpuAbruf * 1e6, cpuText * 1e6, cpuAbruf / cpuText);

    // A thousand scrapes back to back against the server as it runs, with its
    // short-lived text: what a flood from loopback costs.
    TSystemUhr systemuhr;
    TMetrikServer wieImBetrieb(systemuhr, [&u] { return u.Text(); });
    wieImBetrieb.Lausche(QStringLiteral("127.0.0.1"), 0);
    const double cpuVorher = CpuSekunden();
    uhr.start();
    for (int i = 0; i < 1000; ++i)
        Abruf(wieImBetrieb.Port());
    const double dauer = double(uhr.nsecsElapsed()) / 1e9;
    const double cpu = CpuSekunden() - cpuVorher;
    const qint64 frist = TMetrikServer::TGrenzen().ZwischenspeicherMs;
    std::printf("metrics: 1000 scrapes back to back in %.2f s (%.0f a second), %llu texts built (goal <= %.0f, one "
                "per %lld ms), CPU per scrape %.0f us\n",
                dauer, 1000 / dauer, static_cast<unsigned long long>(wieImBetrieb.Erstellungen()),
                1 + std::floor(dauer * 1000 / double(frist)), static_cast<long long>(frist), cpu / 1000 * 1e6);

    benchmark::Shutdown();
    DieUmgebung.reset();
    return 0;
}

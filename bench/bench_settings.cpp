// The settings file with 500 chargers: loading and saving against a bare
// QDomDocument parse and serialisation of the same document.
#include "charger/anzeigewerte.h"
#include "settings/einstellungsdatei.h"
#include "util/utils.h"

#include "fixtures/tempumgebung.h"

#include "messwerte.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

// Number of chargers written to the settings file that every measurement reads or writes.
constexpr int AnzahlLadegeraete = 500;

// Both overrides work on the public Liste, so the test can fill it before saving and count it
// after loading.
class TBestand : public TLadegeraeteBestand {
public:
    QList<TLadegeraetDaten> Liste;
    QList<TLadegeraetDaten> Ladegeraete() const override { return Liste; }
    void GespeichertesLadegeraetAnlegen(const TLadegeraetDaten &daten) override { Liste << daten; }
};

// Every field that depends on i makes the entries differ. For example, i = 3 gives "FT000003 X",
// current 15.5, group "Halle 3" and a window Left of 60.
TLadegeraetDaten Ladegeraet(int i)
{
    TLadegeraetDaten d;
    d.SerienNummer = QStringLiteral("FT%1 X").arg(i, 6, 10, QLatin1Char('0'));
    d.Bezeichnung = QStringLiteral("Volmar Compact");
    d.Art = TVolmarCompact;
    d.AktuellerZustand.IstStrom = 12.5 + i;
    d.AktuellerZustand.BetriebsStunden = 1000.5 + i;
    d.NennDaten = QStringLiteral("24V/50A");
    d.SoftwareversionAsString = QStringLiteral("V3.02");
    d.UserBezeichnung = QStringLiteral("Lader %1").arg(i);
    d.UserGruppe = QStringLiteral("Halle %1").arg(i % 7);
    d.UserBild = ProgrammOrdner() + QStringLiteral("Pictures/a.gif");
    d.AngezeigteWerte = InitialeAnzeigewerte(TVolmarCompact);
    d.AngezeigteWerte.Fensterposition.Left = 20 * i;
    d.AngezeigteWerteInGruppe = d.AngezeigteWerte;
    return d;
}

// Members are built in declaration order: Temp comes before Pfad is computed, and Pfad and
// Optionen come before Datei, which is constructed from them.
struct TUmgebung {
    test::TempUmgebung Temp;
    QString Pfad = TEinstellungsdatei::StandardSettingsdatei();
    TAnwendungsOptionen Optionen;
    TBestand Bestand;
    TEinstellungsdatei Datei{Pfad, Optionen};

    TUmgebung()
    {
        Datei.SetzeBestand(&Bestand);
        Optionen.Passwort = QStringLiteral("Quorbel");
        Optionen.USBDeviceListe = {QStringLiteral("127.0.0.1")};
        for (int i = 0; i < AnzahlLadegeraete; ++i)
            Bestand.Liste << Ladegeraet(i);
        // Writes the file once, so the loading benchmarks and main have a 500-charger file to
        // read.
        Datei.SpeicherLadegeraeteeinstellungen();
    }
    QByteArray Inhalt() const
    {
        QFile datei(Pfad);
        datei.open(QIODevice::ReadOnly);
        return datei.readAll();
    }
};

// Function-local static, built on its first call; it is shared by all benchmarks and by main.
TUmgebung &Umgebung()
{
    static TUmgebung umgebung;
    return umgebung;
}

// Uses its own options and list on each call, so repeated loads never pile up entries in the
// shared Bestand; only the path is shared.
void Laden()
{
    TAnwendungsOptionen optionen;
    TBestand bestand;
    TEinstellungsdatei datei(Umgebung().Pfad, optionen);
    datei.SetzeBestand(&bestand);
    datei.LadeLadegeraeteEinstellungen();
    benchmark::DoNotOptimize(bestand.Liste.size());
}

void Speichern() { benchmark::DoNotOptimize(Umgebung().Datei.SpeicherLadegeraeteeinstellungen()); }

void DomParsen(const QByteArray &inhalt)
{
    QDomDocument dokument;
    benchmark::DoNotOptimize(dokument.setContent(inhalt));
}

void DomSerialisieren(const QDomDocument &dokument) { benchmark::DoNotOptimize(dokument.toByteArray(2).size()); }

void BM_Laden(benchmark::State &state)
{
    for (auto _ : state)
        Laden();
}
void BM_DomParsen(benchmark::State &state)
{
    // The file is read once, outside the loop, so only the parse is timed.
    const QByteArray inhalt = Umgebung().Inhalt();
    for (auto _ : state)
        DomParsen(inhalt);
}
void BM_Speichern(benchmark::State &state)
{
    for (auto _ : state)
        Speichern();
}
void BM_DomSerialisieren(benchmark::State &state)
{
    // Parsed once, outside the loop, so only serialisation is timed.
    QDomDocument dokument;
    dokument.setContent(Umgebung().Inhalt());
    for (auto _ : state)
        DomSerialisieren(dokument);
}
BENCHMARK(BM_Laden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomParsen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Speichern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomSerialisieren)->Unit(benchmark::kMillisecond);

// Median of interleaved runs, so that both sides see the same machine load.
template <typename A, typename B>
double Verhaeltnis(A unser, B dom)
{
    // Takes 15 alternating pairs and divides the two medians. For example, medians of 6 ms and 4
    // ms give 1.5.
    std::vector<double> a, b;
    QElapsedTimer uhr;
    for (int i = 0; i < 15; ++i) {
        uhr.start();
        unser();
        a.push_back(static_cast<double>(uhr.nsecsElapsed()));
        uhr.start();
        dom();
        b.push_back(static_cast<double>(uhr.nsecsElapsed()));
    }
    return bench::Median(a) / bench::Median(b);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The DOM side of both ratios works on these bytes, which are read after the benchmarks have
    // run.
    const QByteArray inhalt = Umgebung().Inhalt();
    QDomDocument dokument;
    dokument.setContent(inhalt);
    // Loading is measured before saving; both use the same file on disk.
    const double laden = Verhaeltnis(Laden, [&] { DomParsen(inhalt); });
    const double speichern = Verhaeltnis(Speichern, [&] { DomSerialisieren(dokument); });
    std::printf("settings file, %d chargers, %lld bytes\n", AnzahlLadegeraete, static_cast<long long>(inhalt.size()));
    std::printf("load ratio (LadeLadegeraeteEinstellungen / QDomDocument::setContent): %.2f (goal <= 1.5)\n", laden);
    std::printf("save ratio (SpeicherLadegeraeteeinstellungen / QDomDocument::toByteArray): %.2f (goal <= 1.5)\n", speichern);
    benchmark::Shutdown();
    return 0;
}

#include "ladezyklus.h"

#include <cmath>

namespace linkagent {

namespace {

// Voltages per cell, currents as a share of the nominal current; each value
// runs linearly from its start to its end across the phase.
struct TPhase {
    int Code;
    double Dauer; // simulated s
    double ZelleVon, ZelleBis;
    double StromVon, StromBis;
    double TempVon, TempBis;
    int Lampen;
};

constexpr TPhase Phasen[] = {
    {0, 600, 0.00, 0.00, 0.00, 0.00, 20, 20, 0},      // waiting for a battery
    {4, 18000, 2.05, 2.40, 1.00, 0.85, 20, 32, 1},    // main charge, red
    {5, 7200, 2.40, 2.65, 0.25, 0.05, 32, 38, 2},     // post charge, yellow
    {8, 3600, 2.65, 2.20, 0.00, 0.00, 38, 28, 4},     // end of charge, green
    {9, 21600, 2.23, 2.23, 0.02, 0.02, 28, 22, 4},    // conservation charge, green
};

constexpr double Konservierungstakt = 600;  // s between two conservation pulses
constexpr double Konservierungspuls = 120;  // s the pulse lasts
constexpr int GroessteLadezeit = 99999;     // five digits

double Zwischen(double von, double bis, double anteil) { return von + (bis - von) * anteil; }

} // namespace

double Zyklusdauer()
{
    double summe = 0;
    for (const TPhase &p : Phasen)
        summe += p.Dauer;
    return summe;
}

double PhasenBeginn(int phase)
{
    double beginn = 0;
    for (const TPhase &p : Phasen) {
        if (p.Code == phase)
            return beginn;
        beginn += p.Dauer;
    }
    return 0;
}

TMesswerte Ladezyklus(double simulierteSekunden, const TSimulatorEinstellungen &e)
{
    const double dauer = Zyklusdauer();
    const double t = std::max(0.0, simulierteSekunden);
    TMesswerte m;
    m.Zyklus = qint64(std::floor(t / dauer));
    const double imZyklus = t - double(m.Zyklus) * dauer;

    double beginn = 0;
    const TPhase *phase = &Phasen[0];
    for (const TPhase &p : Phasen) {
        phase = &p;
        if (imZyklus < beginn + p.Dauer)
            break;
        beginn += p.Dauer;
    }
    const double anteil = std::clamp((imZyklus - beginn) / phase->Dauer, 0.0, 1.0);
    const double zellen = e.Nennspannung / 2.0;

    m.Phase = phase->Code;
    m.Spannung = zellen * Zwischen(phase->ZelleVon, phase->ZelleBis, anteil);
    m.Strom = e.Nennstrom * Zwischen(phase->StromVon, phase->StromBis, anteil);
    if (phase->Code == 9 && std::fmod(imZyklus - beginn, Konservierungstakt) >= Konservierungspuls)
        m.Strom = 0;
    m.Temperatur = Zwischen(phase->TempVon, phase->TempBis, anteil);
    m.Lampen = phase->Lampen;
    if (e.Wartungsfrei && (m.Lampen & 4))
        m.Lampen |= 8;
    const double ladebeginn = PhasenBeginn(4);
    if (phase->Code != 0)
        m.Ladezeit = int(std::min<double>(GroessteLadezeit, imZyklus - ladebeginn));
    // Every Nth charge runs dry from the middle of the main charge on.
    const int n = e.ElektrolytalarmJeder;
    m.Elektrolytmangel = n > 0 && m.Zyklus % n == n - 1 && imZyklus >= ladebeginn + Phasen[1].Dauer / 2;
    return m;
}

} // namespace linkagent

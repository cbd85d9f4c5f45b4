#pragma once

#include "simulatoreinstellungen.h"

namespace linkagent {

// One moment of the simulated charge cycle.
struct TMesswerte {
    int Phase = 0;            // charge phase code
    double Spannung = 0;      // V
    double Strom = 0;         // A
    double Temperatur = 20;   // degrees Celsius
    int Lampen = 0;           // lamp bits: 1 red, 2 yellow, 4 green, 8 maintenance-free
    int Ladezeit = 0;         // s since the main charge began; 0 while waiting
    bool Elektrolytmangel = false;
    qint64 Zyklus = 0;        // how many charges came before this one
};

// Simulated seconds from the start of a cycle to the start of `phase`
// (0 for a code the cycle does not have).
double PhasenBeginn(int phase);
// Length of one whole cycle in simulated seconds.
double Zyklusdauer();

// The cycle runs forever: waiting for a battery, main charge, post charge,
// end of charge, conservation charge, then the battery is taken away.
TMesswerte Ladezyklus(double simulierteSekunden, const TSimulatorEinstellungen &e);

} // namespace linkagent

#pragma once

#include "charger/datentypen.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace linkagent {

// Faults a simulated charger injects on request. They stand in the bus file
// entry under "faults" and are re-read while the bridge runs.
struct TStoerungen {
    bool Stumm = false;                  // "silent": answer nothing at all
    double StummSekunden = 0;            // "silentSeconds": answer nothing for this span of real time
    int FalschePruefsummeJede = 0;       // "badChecksumEvery": every Nth answer has a checksum one digit off
    double FalschePruefsummeAnteil = 0;  // "badChecksumProbability": 0..1, drawn from "seed"
    quint32 Saat = 1;                    // "seed"
    QString Fehlerzeile;                 // "failureLine": "*Daneben", "*Lesefehler", "*Schreibfehler!"
    int FehlerzeileJede = 1;             // "failureEvery": every Nth answer is the failure line
    int VerzoegerungMs = 0;              // "delayMs": slow answers
    bool Geteilt = false;                // "split": every answer in two TCP segments
    int TeilpauseMs = 30;                // "splitPauseMs": pause between the two halves
    QStringList Ignorieren;              // "ignore": three-digit codes left unanswered
    bool Geraetestoerung = false;        // "deviceFault": the charger reports a device fault, red, no current

    friend bool operator==(const TStoerungen &, const TStoerungen &) = default;
};

// What one simulated charger is. Built from the bus file entry; every field
// but serial and description is optional.
struct TSimulatorEinstellungen {
    QString Seriennummer;
    QString Beschreibung;
    corvane::TUSBKind Art = corvane::TUnknown; // effective type: a Kelvor reporting 61470385 is an HFX
    QString Software;            // "software": the "?002" text
    int Variante = 1;            // "variant": the "?027" code of a Compact
    QChar HFXVariante = u'b';    // "hfxVariant": first character of the "?032" answer
    int Nennspannung = 24;       // "nominalVoltage", V
    int Nennstrom = 80;          // "nominalCurrent", A
    double Zeitraffer = 60;      // "timescale": simulated seconds per real second
    int Startphase = 0;          // "startPhase": phase code the cycle starts in (0, 4, 5, 8, 9)
    double Zyklusversatz = 0;    // "cycleOffset": simulated seconds added to the start
    double Betriebsstunden = 1000; // "operatingHours" at start
    int ElektrolytalarmJeder = 3;  // "electrolyteAlarmEvery": every Nth charge lacks electrolyte; 0 = never
    bool Wartungsfrei = false;   // "maintenanceFree": the maintenance-free lamp lights with green
    TStoerungen Stoerungen;      // "faults"
};

TStoerungen LeseStoerungen(const QJsonObject &eintrag);
TSimulatorEinstellungen LeseSimulatorEinstellungen(const QString &seriennummer, const QString &beschreibung,
                                                   const QJsonObject &eintrag);

// Version number of a version text as the charger record derives it: "V3.02" gives 302.
int VersionAusText(const QString &text);

} // namespace linkagent

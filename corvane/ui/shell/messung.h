#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane {

class Tmainformcorvane;

// An opt-in probe for the window's speed figures (scripts/fenster-last).
// With CORVANE_MESSUNG=<file> in the environment the window keeps in that
// file, as "key=value" lines with times in milliseconds since the epoch:
// when the first adopted charger's tile and when all of them show a
// traffic-light state, and the event loop's worst delay, measured by a 10 ms
// timer as its own lateness (over the whole run and from all tiles coloured
// on), with the UI thread's own CPU time in it and the time it waited for a
// CPU (the rest it slept, in a call that blocks). Without the variable
// nothing is created.
// Main thread; a child of the window, it ends with it.
class TMessung final : public QObject {
public:
    static constexpr int TaktMs = 10;
    // Delays above this count as a blocked UI thread.
    static constexpr int GrenzeMs = 50;

    // Creates the probe for `fenster` when the environment asks for one.
    static void FallsVerlangt(Tmainformcorvane &fenster);

    TMessung(Tmainformcorvane &fenster, const QString &datei);
    ~TMessung() override;

private:
    void Takt();
    void Zaehle();
    void Schreibe();

    // One interval between two ticks: its length beyond the tick, when it
    // ended (ms since the epoch) and the CPU time the UI thread spent in it;
    // the rest of a delay it waited for a CPU or in a call that blocks.
    struct TAbstand {
        double Ms = 0;
        qint64 Bei = -1;
        double RechenzeitMs = -1;
        double WartezeitMs = -1; // runnable, waiting for a CPU; -1: unknown
    };

    Tmainformcorvane &FFenster;
    QString FDatei;
    QTimer FTakt;
    QElapsedTimer FUhr;
    qint64 FLetzterTaktNs = -1;
    qint64 FLetzteRechenzeitNs = -1;
    qint64 FLetzteWartezeitNs = -1;
    qint64 FStart;
    qint64 FErsteKachel = -1;
    qint64 FAlleKacheln = -1;
    int FKacheln = 0;
    TAbstand FVerzoegerung;       // the longest delay of a tick
    TAbstand FVerzoegerungDanach; // the same once every tile showed its colour
    TAbstand FArbeit;       // the most CPU time between two ticks
    int FUeberGrenze = 0;
    bool FGeaendert = true;
    qint64 FGeschriebenMs = -1;
};

} // namespace corvane

#pragma once

#include "util/zeit.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace corvane {

class TUhr;
class TBrueckenFabrik;
class TLadegeraetBenachrichtigung;
class TUSBDevice;

// Port of the first bridge link: CORVANE_FIRST_BRIDGE_PORT, else 6010.
int ErsterBrueckenPort();
// The recovery note file "Reinit" in the user's roaming configuration folder.
QString StandardReinitDatei();

// The collaborators and process-wide values every charger record gets when it
// is built. Owned by the application object; outlives every record.
struct TLadegeraetKontext {
    TLadegeraetKontext(TUhr &uhr, TBrueckenFabrik &bruecken, TLadegeraetBenachrichtigung *benachrichtigung = nullptr)
        : Uhr(uhr)
        , Bruecken(bruecken)
        , Benachrichtigung(benachrichtigung)
    {
    }

    TUhr &Uhr;
    TBrueckenFabrik &Bruecken;
    TLadegeraetBenachrichtigung *Benachrichtigung; // may be null: no mails, no ready lists

    // Next bridge port; ports are never reused within a run. Taken on the
    // thread that sets serials.
    std::atomic<int> PortZaehler{ErsterBrueckenPort()};

    // The setting "Timeout" in ms; 5000 until the settings are loaded.
    std::atomic<int> PollIntervallMs{5000};
    TDateTime PollIntervall() const { return PollIntervallMs.load() / MillisekundenProTag; }

    // The charger the analysis software holds; while set, no charger is polled.
    std::atomic<TUSBDevice *> MeridexDevice{nullptr};

    // Poll cycles every worker completed since the start (cycles held for the
    // analysis software not counted), and their summed duration.
    std::atomic<quint64> PollRunden{0};
    std::atomic<qint64> PollRundenMs{0};

    // The application is terminating: every wait and exchange ends at once.
    std::atomic<bool> Beendet{false};

    // Tests drive poll cycles by hand and keep the poll threads from starting.
    bool PollThreadsStarten = true;

    QString ReinitDatei = StandardReinitDatei();
    std::mutex ReinitLock; // the note file is written from every worker thread
};

} // namespace corvane

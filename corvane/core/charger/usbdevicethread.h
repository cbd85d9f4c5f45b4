#pragma once

#include "charger/befehle.h"
#include "charger/brueckenlink.h"
#include "util/zeit.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace corvane {

class TUSBDevice;
struct TLadegeraetKontext;

// The worker of one charger: its end of the bridge link, the receive buffer,
// the lock that lets one command exchange run at a time, and the poll thread.
// Owned by its record and released with it, never earlier.
class TUSBDeviceThread final : public TZeilenEmpfaenger {
public:
    TUSBDeviceThread(TUSBDevice &owner, TLadegeraetKontext &kontext);
    // Stops the poll loop (a running wait or exchange ends at once), sends
    // ":PIPE:SHUTDOWN" and closes the link. Called by the owning record.
    ~TUSBDeviceThread() override;

    TUSBDeviceThread(const TUSBDeviceThread &) = delete;
    TUSBDeviceThread &operator=(const TUSBDeviceThread &) = delete;

    // Takes the next port of the kontext, listens there and launches a bridge.
    // Setting it again moves the link to a new port with a new bridge, after
    // telling the old bridge to end. Called on the thread that sets serials.
    void SetzeSerienNummer(const QString &Value);
    QString SerienNummer() const;
    // The port of the current bridge link; 0 before the serial is set.
    int Port() const { return FPort.load(); }

    // Starts the poll thread once; later calls do nothing.
    void Starte();
    // Ends the poll thread (a running wait or exchange ends at once) and waits
    // for it. The owner calls it before it lets go of the worker, as the last
    // cycle still reaches the owner. Idempotent.
    void Stoppe();
    bool Running() const { return FRunning.load(); }

    // One line to the bridge; dropped when no bridge is connected. Any thread.
    void WritePipe(const QString &str2Write);
    // ":PIPE:SHUTDOWN", then 10 ms for the bridge.
    void closePipe();

    // One poll cycle: identification while the record is incomplete, then the
    // poll queries. Runs on the poll thread or on a caller's thread.
    void PolleAnlage();

    // One exchange: sends `Befehl` (checksum included) and waits up to TIMEOUT
    // ms for its answer. True when an answer or a bridge failure line came; the
    // answer is then in Empfangspuffer(). Serialised per charger; any thread.
    bool fuehrebefelaus(const QString &Befehl, bool MUSTDELETE, int TIMEOUT);
    // The same exchange, telling an accepted answer from a bridge failure
    // line (Abgleich::Warten: no answer). When one came, `antwort` gets the
    // receive buffer as the exchange left it, before another exchange of
    // another thread can clear it.
    Abgleich Austausch(const QString &Befehl, bool MUSTDELETE, int TIMEOUT, QString &antwort);

    // Copy of the receive buffer (every received line + CR LF).
    QString Empfangspuffer() const;

    // Waits up to `ms`; returns early when the worker is released or the
    // application ends.
    void Warte(int ms);

    TDateTime FlastTimePolled() const { return FLastTimePolled.load(); }

    // The worker is being released or the application ends: stop what you do.
    bool Abbrechen() const;

    // The link delivers the bridge's lines here (see TBrueckenLink::Empfange).
    void EmpfangeZeile(QLatin1StringView zeile) override;

    // The receive buffer is cut back to about half of this when it grows past
    // it between exchanges.
    static constexpr qsizetype GroessterPuffer = 256 * 1024;

private:
    void Execute();
    Abgleich Tausche(const QString &Befehl, bool MUSTDELETE, int TIMEOUT, QString *antwort);

    TUSBDevice &MyOwner;
    TLadegeraetKontext &FKontext;

    std::mutex CriticalSection; // held for the whole of one exchange

    mutable std::mutex FSerienLock; // guards fSerienNummer
    QString fSerienNummer;
    std::atomic<int> FPort{0};

    // FPufferLock guards FEmpfangspuffer, FPufferStand and FAufwecken;
    // FSignal wakes waits on a new line and on release.
    mutable std::mutex FPufferLock;
    std::condition_variable FSignal;
    QString FEmpfangspuffer;
    quint64 FPufferStand = 0; // counts appended lines
    bool FAufwecken = false;   // the manual-reset wait event

    std::atomic<bool> FRunning{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<TDateTime> FLastTimePolled{0.0};
    std::thread FThread;
    std::minstd_rand FZufall; // poll thread only

    std::unique_ptr<TBrueckenLink> Liveserver; // declared last: released first
};

} // namespace corvane

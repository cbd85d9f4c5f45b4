#pragma once

#include <QObject>

#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace corvane {

class TUSBDevice;

// Runs blocking single-charger actions (lamp test, test mode, serial
// programming, the bridge's shutdown line) each on a thread of its own, so
// the thread that starts them never waits for a charger, and reports their
// end back on that thread through its event loop.
//
// A record with running jobs must not be released before Verwerfe() for it:
// that cuts the record's waits short (its worker stops for good) and waits
// for its jobs to end. The `fertig` of a job whose record was given up this
// way is never called; nothing touches the record afterwards.
//
// Threads: created, used and destroyed on one thread (the owner: the UI
// thread, or the main thread of the headless runner), which must run an event
// loop for `fertig` to be called. FAuftraege belongs to the owner thread; a
// job thread touches only its own TAuftrag::Ende (atomic) and posts an event.
class TGeraeteauftraege final : public QObject {
public:
    explicit TGeraeteauftraege(QObject *parent = nullptr);
    // Gives up every job as Verwerfe() does, for all records at once.
    ~TGeraeteauftraege() override;

    // Runs `arbeit(geraet)` on a new thread and, once it has returned, calls
    // `fertig` (may be empty) on the owner thread from its event loop. An
    // exception leaving `arbeit` is caught and logged; `fertig` still runs.
    void Starte(TUSBDevice &geraet, std::function<void(TUSBDevice &)> arbeit, std::function<void()> fertig);

    // `geraet` is about to be released: stops its worker (every wait and
    // exchange on it ends at once), waits for its jobs, drops their `fertig`.
    void Verwerfe(TUSBDevice &geraet);

    // Jobs started and not yet reported or given up.
    int Laufend() const { return int(FAuftraege.size()); }
    bool Laeuft(const TUSBDevice &geraet) const;

protected:
    bool event(QEvent *e) override;

private:
    struct TAuftrag;

    std::list<std::unique_ptr<TAuftrag>> FAuftraege;
};

} // namespace corvane

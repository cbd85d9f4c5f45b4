#pragma once

#include "service/hidterminal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {

// The service terminal at run time: a thread of its own that watches the HID
// devices (periodic re-enumeration, so arrival and removal are noticed without
// anybody asking), rebuilds the terminal's lists when they change and
// publishes the result. A charger that never answers keeps only this thread
// busy; readers get the last published list at once.
class THidDienst : public THidBestand {
public:
    struct TOptionen {
        std::chrono::milliseconds Pruefintervall{2000};
        THidTerminal::TMillisekunden Uhr;
        THidTerminal::TZufall Zufall;
        // Called on the service thread after every rebuild of the lists.
        std::function<void()> OnGeaendert;
    };

    // Starts the thread; its first look at the devices follows at once.
    THidDienst(std::unique_ptr<THidTransport> transport, TOptionen optionen);
    // Cuts a running exchange short and waits for the thread.
    ~THidDienst() override;
    THidDienst(const THidDienst &) = delete;
    THidDienst &operator=(const THidDienst &) = delete;

    // How long the send line waits for what the device sends back.
    static constexpr quint16 AntwortMs = 1000;

    // Any thread.
    THidStand HidStand() const override;
    // Any thread: `text` + CR LF goes to the current device on the service
    // thread. `antwort`, when given, then gets on that thread what the device
    // sent back within AntwortMs, up to its first CR LF (empty when nothing
    // came or no device is current). The requests of this class run in the
    // order they were made.
    void Sende(const QString &text, std::function<void(const QString &antwort)> antwort = {});
    // Any thread: device `index` of the published list becomes the current
    // one until the next enumeration.
    void WaehleGeraet(int index);
    // Any thread: the properties dialog gave a HID charger a new serial.
    void ErsetzeSeriennummer(const QString &alt, const QString &neu);
    // Any thread: look at the devices now instead of at the end of the interval.
    void Wecke();
    // Any thread: `beobachter` runs on the service thread, without a lock of
    // this class held, whenever the published state changed. What it uses
    // must outlive this object or be checked by it.
    void SetzeBeobachter(std::function<void()> beobachter);

private:
    using TAuftrag = std::function<void(THidTerminal &)>; // runs on the service thread
    void Reihe(TAuftrag auftrag);
    void Lauf();
    void Pruefe();
    void Veroeffentliche();

    std::unique_ptr<THidTransport> FTransport;
    TOptionen FOptionen;
    std::atomic<bool> FBeenden{false};
    THidTerminal FTerminal; // service thread only

    mutable std::mutex FLock; // guards everything below
    std::condition_variable FWecker;
    bool FGeweckt = false;
    QList<TAuftrag> FAuftraege;
    THidStand FStand;
    std::function<void()> FBeobachter;

    QList<THidGeraeteInfo> FLetzteGeraete; // service thread only
    bool FErstePruefung = true;            // service thread only
    std::thread FThread;
};

} // namespace corvane

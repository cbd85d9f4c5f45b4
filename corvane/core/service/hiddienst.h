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

    // Any thread.
    THidStand HidStand() const override;
    // Any thread: `text` + CR LF goes to the current device on the service thread.
    void Sende(const QString &text);
    // Any thread: the properties dialog gave a HID charger a new serial.
    void ErsetzeSeriennummer(const QString &alt, const QString &neu);
    // Any thread: look at the devices now instead of at the end of the interval.
    void Wecke();

private:
    void Lauf();
    void Pruefe();

    std::unique_ptr<THidTransport> FTransport;
    TOptionen FOptionen;
    std::atomic<bool> FBeenden{false};
    THidTerminal FTerminal; // service thread only

    mutable std::mutex FLock; // guards everything below
    std::condition_variable FWecker;
    bool FGeweckt = false;
    QStringList FSendungen;
    QList<QPair<QString, QString>> FErsetzungen;
    THidStand FStand;

    QList<THidGeraeteInfo> FLetzteGeraete; // service thread only
    bool FErstePruefung = true;            // service thread only
    std::thread FThread;
};

} // namespace corvane

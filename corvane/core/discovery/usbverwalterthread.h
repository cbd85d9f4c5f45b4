#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane {

// The device manager's scan thread: it only waits. Every `takt` it has
// `OnTime` run on the consuming thread (the one that built this object, which
// must run an event loop) and waits until that has run before it starts the
// next wait, so scans never pile up.
class TUSBVerwalterThread {
public:
    // Starts at once. Build it on the consuming thread.
    TUSBVerwalterThread(std::function<void()> OnTime, std::chrono::milliseconds takt);
    // Beende(); consuming thread.
    ~TUSBVerwalterThread();
    TUSBVerwalterThread(const TUSBVerwalterThread &) = delete;
    TUSBVerwalterThread &operator=(const TUSBVerwalterThread &) = delete;

    // Tells the thread to end, wakes it and waits for it. Call it on the
    // consuming thread (so no handed-over scan is running meanwhile); a scan
    // handed over but not yet run is not waited for.
    void Beende();
    // Cuts the current wait short: the next scan is handed over now. Any thread.
    void Wecke();

private:
    class TAnker;
    void Execute();
    void Takt(); // consuming thread

    std::function<void()> FOnTime;
    std::chrono::milliseconds FTakt;

    std::mutex FLock; // guards the three fields below
    std::condition_variable MyWaitevent;
    bool FSignal = false;
    bool FTerminated = false;
    quint64 FAuftrag = 0;  // number of the scan handed over last
    quint64 FErledigt = 0; // number of the last scan that has run
    std::unique_ptr<QObject> FAnker; // lives on the consuming thread: receives the hand-over
    std::thread FThread;
};

} // namespace corvane

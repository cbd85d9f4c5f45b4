#pragma once

#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane {

// The one thread with an event loop that owns every TCP server and socket.
// Nothing blocks it; other threads hand it work. Work crosses threads through
// a queue of our own under a std::mutex, so that race detectors see the hand-over.
class TEinAusgabeThread {
public:
    TEinAusgabeThread();
    ~TEinAusgabeThread(); // ends the loop; objects on the thread must be gone

    TEinAusgabeThread(const TEinAusgabeThread &) = delete;
    TEinAusgabeThread &operator=(const TEinAusgabeThread &) = delete;

    // Runs `arbeit` on the I/O thread and waits for it. Running it from the I/O
    // thread itself runs it at once.
    void Ausfuehren(const std::function<void()> &arbeit);
    // Queues `arbeit` on the I/O thread; queued work runs in order.
    void Einreihen(std::function<void()> arbeit);

    QThread *Thread() { return &FThread; }
    bool IstEigenerThread() const { return QThread::currentThread() == &FThread; }

private:
    class TAnker;
    void Abarbeiten();

    QThread FThread;
    TAnker *FAnker; // lives on FThread: receives the wake-up events
    std::mutex FLock; // guards FAuftraege
    std::deque<std::function<void()>> FAuftraege;
};

} // namespace corvane

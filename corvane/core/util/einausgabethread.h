#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace corvane {

// The one thread with an event loop that owns every TCP server and socket.
// Nothing blocks it; other threads hand it work.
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
    QThread FThread;
    QObject *FAnker; // lives on FThread: the target of queued work
};

} // namespace corvane

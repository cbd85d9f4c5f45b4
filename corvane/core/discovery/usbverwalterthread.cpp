/*
 * Drives a periodic callback on the consuming thread. A worker thread waits out each period, posts
 * an event to an anchor object that belongs to the thread that built it, and blocks until that
 * thread has run the callback, so at most one tick is pending at a time. Wecke shortens the wait,
 * and Beende ends the loop and joins the worker.
 */
#include "discovery/usbverwalterthread.h"

#include <QCoreApplication>
#include <QEvent>

namespace corvane {

namespace {
const QEvent::Type Scannen = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

// The hand-over is a bare event; what it asks for is read under FLock, so it
// never travels through Qt's queue.
class TUSBVerwalterThread::TAnker final : public QObject {
public:
    explicit TAnker(TUSBVerwalterThread &thread)
        : FThread(thread)
    {
    }
    bool event(QEvent *e) override
    {
        if (e->type() != Scannen)
            return QObject::event(e);
        FThread.Takt();
        return true;
    }

private:
    TUSBVerwalterThread &FThread;
};

TUSBVerwalterThread::TUSBVerwalterThread(std::function<void()> OnTime, std::chrono::milliseconds takt)
    : FOnTime(std::move(OnTime))
    , FTakt(takt)
    , FAnker(std::make_unique<TAnker>(*this))
    , FThread([this] { Execute(); })
{
}

TUSBVerwalterThread::~TUSBVerwalterThread()
{
    Beende();
}

void TUSBVerwalterThread::Beende()
{
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
    }
    MyWaitevent.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TUSBVerwalterThread::Wecke()
{
    {
        std::lock_guard lock(FLock);
        FSignal = true;
    }
    MyWaitevent.notify_all();
}

void TUSBVerwalterThread::Execute()
{
    std::unique_lock lock(FLock);
    for (;;) {
        // The wait ends on the period, Wecke or Beende; FSignal is cleared in every case, so one
        // wake-up yields one tick.
        MyWaitevent.wait_for(lock, FTakt, [this] { return FTerminated || FSignal; });
        FSignal = false;
        if (FTerminated)
            return;
        const quint64 auftrag = ++FAuftrag;
        // Posted to the anchor: once the anchor is gone, Qt drops the event.
        QCoreApplication::postEvent(FAnker.get(), new QEvent(Scannen));
        // Waiting for FErledigt to reach this number keeps ticks from piling up in the queue while
        // the consuming thread is busy.
        MyWaitevent.wait(lock, [this, auftrag] { return FTerminated || FErledigt == auftrag; });
    }
}

void TUSBVerwalterThread::Takt()
{
    quint64 auftrag;
    {
        std::lock_guard lock(FLock);
        if (FTerminated)
            return;
        auftrag = FAuftrag;
    }
    // Called without FLock held, so Wecke and Beende never wait for a scan.
    FOnTime();
    {
        std::lock_guard lock(FLock);
        FErledigt = auftrag;
    }
    MyWaitevent.notify_all();
}

} // namespace corvane

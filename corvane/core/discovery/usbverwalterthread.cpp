#include "discovery/usbverwalterthread.h"

namespace corvane {

TUSBVerwalterThread::TUSBVerwalterThread(QObject *ziel, std::function<void()> OnTime, std::chrono::milliseconds takt)
    : FZiel(ziel)
    , FOnTime(std::move(OnTime))
    , FTakt(takt)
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
    for (quint64 auftrag = 1;; ++auftrag) {
        MyWaitevent.wait_for(lock, FTakt, [this] { return FTerminated || FSignal; });
        FSignal = false;
        if (FTerminated)
            return;
        lock.unlock();
        // Posted to the target: if it is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            FZiel,
            [this, auftrag] {
                FOnTime();
                {
                    std::lock_guard fertig(FLock);
                    FErledigt = auftrag;
                }
                MyWaitevent.notify_all();
            },
            Qt::QueuedConnection);
        lock.lock();
        MyWaitevent.wait(lock, [this, auftrag] { return FTerminated || FErledigt == auftrag; });
    }
}

} // namespace corvane

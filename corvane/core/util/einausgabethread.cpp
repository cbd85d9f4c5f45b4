/*
 * Runs queued work in order on one QThread. Einreihen appends a function under FLock and posts a
 * wake-up event to TAnker, which lives on that thread; its event handler drains the queue through
 * Abarbeiten. Ausfuehren is built on Einreihen and blocks the caller until the work has run.
 */
#include "util/einausgabethread.h"

#include "util/threadsanitizer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <condition_variable>

namespace corvane {

namespace {
// Registered once, so the value differs from every other event type in the process.
const QEvent::Type Aufwecken = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

class TEinAusgabeThread::TAnker final : public QObject {
public:
    explicit TAnker(TEinAusgabeThread &thread)
        : FThread(thread)
    {
    }
    bool event(QEvent *e) override
    {
        if (e->type() != Aufwecken)
            return QObject::event(e);
        FThread.Abarbeiten();
        return true;
    }

private:
    TEinAusgabeThread &FThread;
};

TEinAusgabeThread::TEinAusgabeThread()
    : FAnker(new TAnker(*this))
{
    FThread.setObjectName(QStringLiteral("corvane-io"));
    FAnker->moveToThread(&FThread);
    // The anchor is deleted on its own thread after the loop ends.
    QObject::connect(&FThread, &QThread::finished, FAnker, &QObject::deleteLater);
    // Emitted on the I/O thread as its last act: everything it did is handed to whoever joins it.
    QObject::connect(&FThread, &QThread::finished, FAnker, [this] { CORVANE_UEBERGABE_FREIGEBEN(this); },
                     Qt::DirectConnection);
    FThread.start();
}

TEinAusgabeThread::~TEinAusgabeThread()
{
    FThread.quit();
    FThread.wait();
    CORVANE_UEBERGABE_ERHALTEN(this);
}

void TEinAusgabeThread::Abarbeiten()
{
    for (;;) {
        std::function<void()> arbeit;
        {
            std::lock_guard lock(FLock);
            if (FAuftraege.empty())
                return;
            // Work runs outside the lock, so it may queue more work without deadlock. One wake-up
            // may drain several items, and later wake-ups then find the queue empty.
            arbeit = std::move(FAuftraege.front());
            FAuftraege.pop_front();
        }
        arbeit();
    }
}

void TEinAusgabeThread::Einreihen(std::function<void()> arbeit)
{
    {
        std::lock_guard lock(FLock);
        FAuftraege.push_back(std::move(arbeit));
    }
    QCoreApplication::postEvent(FAnker, new QEvent(Aufwecken));
}

void TEinAusgabeThread::Ausfuehren(const std::function<void()> &arbeit)
{
    // Waiting here on the I/O thread would deadlock, because only this thread drains the queue.
    if (IstEigenerThread()) {
        arbeit();
        return;
    }
    std::mutex fertigLock;
    std::condition_variable fertigSignal;
    bool fertig = false;
    // The locals are captured by reference, which holds because the caller does not return until
    // fertig is set.
    Einreihen([&] {
        arbeit();
        std::lock_guard lock(fertigLock);
        fertig = true;
        fertigSignal.notify_one();
    });
    std::unique_lock lock(fertigLock);
    // The predicate covers a notify that arrives before the wait starts, and spurious wake-ups.
    fertigSignal.wait(lock, [&] { return fertig; });
}

} // namespace corvane

/*
 * Runs each job for a charger record on a thread of its own and reports its end on this object's
 * thread. A worker sets its Ende flag and posts an AuftragEnde event; event() then joins finished
 * threads and calls their fertig callbacks. Verwerfe and the destructor stop the record's
 * connection before joining its threads.
 */
#include "charger/geraeteauftraege.h"

#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <exception>

namespace corvane {

Q_LOGGING_CATEGORY(lcAuftraege, "corvane.charger.jobs")

namespace {
const QEvent::Type AuftragEnde = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

struct TGeraeteauftraege::TAuftrag {
    TUSBDevice *Geraet;
    std::function<void()> Fertig;
    std::atomic<bool> Ende{false};
    std::thread Thread;
};

TGeraeteauftraege::TGeraeteauftraege(QObject *parent)
    : QObject(parent)
{
}

TGeraeteauftraege::~TGeraeteauftraege()
{
    // Every connection is stopped before the first join, so no join waits while later jobs are
    // still unstopped.
    for (const auto &auftrag : FAuftraege)
        auftrag->Geraet->Verbindung().Stoppe();
    for (const auto &auftrag : FAuftraege)
        auftrag->Thread.join();
}

void TGeraeteauftraege::Starte(TUSBDevice &geraet, std::function<void(TUSBDevice &)> arbeit,
                               std::function<void()> fertig)
{
    auto auftrag = std::make_unique<TAuftrag>();
    auftrag->Geraet = &geraet;
    auftrag->Fertig = std::move(fertig);
    TAuftrag *a = auftrag.get();
    FAuftraege.push_back(std::move(auftrag));
    // The TAuftrag lives in its own unique_ptr and keeps its address, so the thread may hold `a`
    // while the list grows or shrinks.
    a->Thread = std::thread([this, a, arbeit = std::move(arbeit)] {
        try {
            arbeit(*a->Geraet);
        } catch (const std::exception &fehler) {
            qCWarning(lcAuftraege) << "charger job failed:" << fehler.what();
        } catch (...) {
            qCWarning(lcAuftraege) << "charger job failed";
        }
        // Ende is set before the event is posted, so event() finds the job finished when the event
        // arrives.
        a->Ende = true;
        QCoreApplication::postEvent(this, new QEvent(AuftragEnde));
    });
}

void TGeraeteauftraege::Verwerfe(TUSBDevice &geraet)
{
    geraet.Verbindung().Stoppe();
    for (auto it = FAuftraege.begin(); it != FAuftraege.end();) {
        if ((*it)->Geraet != &geraet) {
            ++it;
            continue;
        }
        (*it)->Thread.join();
        // A job removed here gets no fertig callback; an event it has already posted then finds
        // nothing for it.
        it = FAuftraege.erase(it);
    }
}

bool TGeraeteauftraege::Laeuft(const TUSBDevice &geraet) const
{
    for (const auto &auftrag : FAuftraege)
        if (auftrag->Geraet == &geraet)
            return true;
    return false;
}

bool TGeraeteauftraege::event(QEvent *e)
{
    if (e->type() != AuftragEnde)
        return QObject::event(e);
    // One job at a time, out of the list before its `fertig`: a `fertig` may
    // start jobs or give records up, and with them jobs that ended too.
    // Jobs started meanwhile post their own event.
    for (size_t runden = FAuftraege.size(); runden > 0; --runden) {
        // At most as many rounds as jobs listed on entry, each taking the first finished one. For
        // example, three listed with two finished gives two callbacks, then find_if fails and the
        // loop breaks.
        const auto fertig = std::find_if(FAuftraege.begin(), FAuftraege.end(),
                                         [](const auto &auftrag) { return auftrag->Ende.load(); });
        if (fertig == FAuftraege.end())
            break;
        const std::unique_ptr<TAuftrag> auftrag = std::move(*fertig);
        FAuftraege.erase(fertig);
        auftrag->Thread.join();
        if (!auftrag->Fertig)
            continue;
        try {
            auftrag->Fertig();
        } catch (const std::exception &fehler) {
            qCWarning(lcAuftraege) << "charger job report failed:" << fehler.what();
        } catch (...) {
            qCWarning(lcAuftraege) << "charger job report failed";
        }
    }
    return true;
}

} // namespace corvane

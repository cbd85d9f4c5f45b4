#include "charger/brueckenstarter.h"

#include <QLoggingCategory>

namespace corvane {

Q_LOGGING_CATEGORY(lcBrueckenstarter, "corvane.charger.starter")

TBrueckenStarter::TBrueckenStarter(TProgrammStarter starter)
    : FStarter(std::move(starter))
{
}

TBrueckenStarter::~TBrueckenStarter() { Beende(); }

void TBrueckenStarter::Beende()
{
    {
        std::lock_guard lock(FLock);
        FEnde = true;
        FAuftraege.clear();
    }
    FSignal.notify_all();
    if (FThread.joinable())
        FThread.join();
}

bool TBrueckenStarter::Starte(const QString &programm, const QStringList &argumente)
{
    {
        std::lock_guard lock(FLock);
        if (FEnde)
            return false;
        FAuftraege.emplace_back(programm, argumente);
        if (!FThread.joinable())
            FThread = std::thread([this] { Lauf(); });
    }
    FSignal.notify_one();
    return true;
}

TProgrammStarter TBrueckenStarter::Starter()
{
    return [this](const QString &programm, const QStringList &argumente) { return Starte(programm, argumente); };
}

void TBrueckenStarter::Lauf()
{
    std::unique_lock lock(FLock);
    while (true) {
        FSignal.wait(lock, [this] { return FEnde || !FAuftraege.empty(); });
        if (FEnde)
            return;
        const auto [programm, argumente] = std::move(FAuftraege.front());
        FAuftraege.pop_front();
        lock.unlock();
        if (!FStarter(programm, argumente))
            qCWarning(lcBrueckenstarter) << "cannot start" << programm << argumente;
        lock.lock();
    }
}

} // namespace corvane

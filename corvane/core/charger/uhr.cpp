#include "charger/uhr.h"

#include <chrono>
#include <ctime>

namespace corvane {

namespace {
// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
constexpr long TageSeit1970(long jahr, unsigned monat, unsigned tag)
{
    jahr -= monat <= 2;
    const long aera = (jahr >= 0 ? jahr : jahr - 399) / 400;
    const unsigned jahrDerAera = static_cast<unsigned>(jahr - aera * 400);
    const unsigned tagDesJahres = (153 * (monat + (monat > 2 ? -3 : 9)) + 2) / 5 + tag - 1;
    const unsigned tagDerAera = jahrDerAera * 365 + jahrDerAera / 4 - jahrDerAera / 100 + tagDesJahres;
    return aera * 146097 + static_cast<long>(tagDerAera) - 719468;
}
constexpr long TageVon1899Bis1970 = 25569;
} // namespace

// Called on every poll thread many times a second: localtime_r keeps the time
// zone it read once, where QDateTime re-reads it on every call.
TDateTime TSystemUhr::Jetzt() const
{
    using namespace std::chrono;
    const auto jetzt = system_clock::now();
    const time_t sekunden = system_clock::to_time_t(jetzt);
    tm lokal{};
    localtime_r(&sekunden, &lokal);
    const double ms = double(duration_cast<milliseconds>(jetzt.time_since_epoch()).count() % 1000);
    const long tage = TageSeit1970(lokal.tm_year + 1900L, unsigned(lokal.tm_mon + 1), unsigned(lokal.tm_mday))
                      + TageVon1899Bis1970;
    return tage + (lokal.tm_hour * 3600.0 + lokal.tm_min * 60.0 + lokal.tm_sec + ms / 1000.0) / SekundenProTag;
}

qint64 TSystemUhr::Millisekunden() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TSystemUhr::Warte(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, qint64 ms,
                       const std::function<bool()> &bedingung)
{
    if (ms <= 0)
        return bedingung();
    return signal.wait_for(lock, std::chrono::milliseconds(ms), bedingung);
}

} // namespace corvane

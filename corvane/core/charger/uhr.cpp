#include "charger/uhr.h"

#include <chrono>

namespace corvane {

TDateTime TSystemUhr::Jetzt() const
{
    return ZeitAusQDateTime(QDateTime::currentDateTime());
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

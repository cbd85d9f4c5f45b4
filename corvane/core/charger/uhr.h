#pragma once

#include "util/zeit.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace corvane {

// The clock of the charger model. Every time rule (poll interval, silence,
// green debounce) reads it, and every wait goes through it, so that tests can
// run the rules on virtual time.
class TUhr {
public:
    virtual ~TUhr() = default;

    // Local wall-clock time.
    virtual TDateTime Jetzt() const = 0;
    // Monotonic milliseconds for time-outs.
    virtual qint64 Millisekunden() const = 0;
    // With `lock` held on entry: waits on `signal` until `bedingung` holds or
    // `ms` have passed. Returns bedingung(). Callable from any thread.
    virtual bool Warte(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, qint64 ms,
                       const std::function<bool()> &bedingung) = 0;
};

class TSystemUhr final : public TUhr {
public:
    TDateTime Jetzt() const override;
    qint64 Millisekunden() const override;
    bool Warte(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, qint64 ms,
               const std::function<bool()> &bedingung) override;
};

} // namespace corvane

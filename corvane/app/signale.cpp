/*
 * Turns SIGINT and SIGTERM into an event on the main thread. The handler only writes one byte into
 * one end of a socket pair. A QSocketNotifier on the other end wakes the event loop, which reads
 * the byte and calls the shutdown callback.
 */
#include "signale.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

// Index 0 is the end the signal handler writes to, and index 1 the end the notifier reads. Both
// stay -1 if socketpair fails.
int SignalPaar[2] = {-1, -1};

void BeiSignal(int)
{
    // write is one of the async-signal-safe calls, so the handler does nothing else. Its result is
    // ignored because the handler cannot report a failure.
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(SignalPaar[0], &c, 1);
}

} // namespace

void FangeSignale(QObject *eltern, std::function<void()> beenden)
{
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPaar) != 0)
        return;
    auto *notifier = new QSocketNotifier(SignalPaar[1], QSocketNotifier::Read, eltern);
    QObject::connect(notifier, &QSocketNotifier::activated, eltern, [notifier, beenden = std::move(beenden)] {
        char c;
        [[maybe_unused]] const auto n = ::read(SignalPaar[1], &c, 1);
        // Disabling the notifier after the first byte makes `beenden` run once, however many
        // signals arrive.
        notifier->setEnabled(false);
        beenden();
    });
    struct sigaction aktion = {};
    aktion.sa_handler = BeiSignal;
    sigemptyset(&aktion.sa_mask);
    // SA_RESTART lets system calls that a signal interrupts resume instead of failing with EINTR.
    aktion.sa_flags = SA_RESTART;
    sigaction(SIGINT, &aktion, nullptr);
    sigaction(SIGTERM, &aktion, nullptr);
}

} // namespace corvane

#pragma once

#include <functional>

class QObject;

namespace corvane {

// SIGINT and SIGTERM reach the event loop through a socket pair, so that the
// orderly shutdown runs on the main thread; `beenden` is called once there.
// `eltern` owns the notifier.
void FangeSignale(QObject *eltern, std::function<void()> beenden);

} // namespace corvane

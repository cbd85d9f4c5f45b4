#pragma once

#include <QEvent>
#include <QObject>

namespace corvane {

// Notifications to whichever frontend is attached (the window or the headless
// runner): queued events with the names of the former window messages.
inline constexpr QEvent::Type DATA_UPDATE = static_cast<QEvent::Type>(QEvent::User + 5);
inline constexpr QEvent::Type USBANZAHL_CHANGED = static_cast<QEvent::Type>(QEvent::User + 6);
inline constexpr QEvent::Type USBANZAHL_UPDATE = static_cast<QEvent::Type>(QEvent::User + 7);

// Posts `typ` to `ziel`; callable from any thread, a null target drops it.
void PosteEreignis(QObject *ziel, QEvent::Type typ);

} // namespace corvane

/*
 * Posts through Qt's queued events, silently skipping a null receiver.
 */
#include "ereignisse.h"

#include <QCoreApplication>

namespace corvane {

void PosteEreignis(QObject *ziel, QEvent::Type typ)
{
    if (ziel)
        QCoreApplication::postEvent(ziel, new QEvent(typ));
}

} // namespace corvane

#include "util/uebersetzung.h"

#include <QCoreApplication>

namespace corvane {

QString Uebersetze(const char *deutsch)
{
    // Catalogues converted from .po files carry no context; QTranslator falls
    // back to the empty context when "default" has no entry.
    return QCoreApplication::translate("default", deutsch);
}

} // namespace corvane

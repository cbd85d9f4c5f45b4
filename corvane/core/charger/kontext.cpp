/*
 * Computes two defaults for the charger context: the first bridge port and the path of the
 * recovery note file.
 */
#include "charger/kontext.h"

#include <QDir>
#include <QStandardPaths>

namespace corvane {

int ErsterBrueckenPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("CORVANE_FIRST_BRIDGE_PORT", &ok);
    // An unset, non-numeric or out-of-range variable falls back to 6010.
    return ok && port > 0 && port < 65536 ? port : 6010;
}

QString StandardReinitDatei()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Reinit"));
}

} // namespace corvane

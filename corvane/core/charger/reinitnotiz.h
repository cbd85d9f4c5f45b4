#pragma once

#include <QString>

namespace corvane {

// Notes in the INI file `datei`, section "Reinit", that the charger `serial`
// needed a new USB search: key = serial, value "1". Other sections, keys and
// lines stay as they are. False when the file cannot be written.
bool SchreibeReinitNotiz(const QString &datei, const QString &serial);

} // namespace corvane

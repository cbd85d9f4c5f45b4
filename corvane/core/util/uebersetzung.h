#pragma once

#include <QString>

namespace corvane {

// Looks a German text up in the loaded catalogue of the text domain "default";
// without a catalogue the German text itself comes back.
QString Uebersetze(const char *deutsch);

} // namespace corvane

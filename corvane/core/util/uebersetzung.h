#pragma once

#include <QString>

namespace corvane {

// Looks a German text up in the loaded catalogue of the text domain "default";
// without a catalogue the German text itself comes back.
QString Uebersetze(const char *deutsch);

// Marks a German text for the catalogue where it is stored to be translated
// later (tables, menu captions); the text itself comes back unchanged.
constexpr const char *N_(const char *deutsch) { return deutsch; }

} // namespace corvane

#pragma once

#include <string_view>

namespace nrc {

// Writes the list text to the start of the shared memory "/NR_CONNECT_DEV" under
// the semaphore "/CONNECTDEV_MUTE". The area belongs to the program that asked for
// the list: it is never created here, and without it nothing is written. Exactly
// the text's bytes are copied (no terminator), at most the area's size.
void SchreibeInGemeinsamenSpeicher(std::string_view text);

inline constexpr const char *SpeicherName = "/NR_CONNECT_DEV";
inline constexpr const char *SperreName = "/CONNECTDEV_MUTE";

} // namespace nrc

#pragma once

#include "util/uebersetzung.h"

namespace corvane {

// The maker as the program names it to the user (about box).
inline constexpr char HerstellerWeb[] = "www.halvern.example";
inline constexpr char HerstellerMail[] = "service@halvern.example";
inline constexpr const char *HerstellerHinweis = N_("\u00a9 Halvern GmbH & Co. KG. Alle Rechte vorbehalten.");

} // namespace corvane

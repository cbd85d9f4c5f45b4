#pragma once

#include "befehlszeile.h"
#include "schalten.h"

#include <functional>
#include <span>
#include <string_view>

namespace nrc {

struct TListenumgebung {
    std::function<void(std::string_view text)> SchreibeListe; // list mode
    TSchaltumgebung *Schalten = nullptr;                      // connect and disconnect modes
};

// Reads the device list, applies the /P filter, then writes the list text or
// switches the devices. Returns the run's result code.
int VerarbeiteListe(std::span<const std::uint8_t> daten, const TLaufKonfiguration &konfig, TListenumgebung &umgebung);

} // namespace nrc

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The device server's device list: reading, grouping for list mode, the /P filter.
// Pure functions over outside input; every length is bounded here.
namespace nrc {

inline constexpr std::size_t GroessterName = 64;        // names and descriptions
inline constexpr std::size_t GroessterSchluessel = 21;  // device keys
inline constexpr std::size_t GroessteGruppe = 64;       // grouped names of one entry
inline constexpr std::size_t GroessteSchluesselgruppe = 31;
inline constexpr std::size_t GroessterListentext = 1024;
inline constexpr std::size_t Blockgroesse = 32;

struct TGeraet {
    std::uint32_t Hostadresse = 0; // network order as in memory; 0: free
    std::string Schluessel;
    std::string Beschreibung;
    std::string Name;
};

struct TListeneintrag {
    std::string Namen;
    std::string Beschreibung;
    std::string Schluessel;
};

enum class TListenstatus {
    Gelesen,
    Leer,      // count byte 0
    Unlesbar,  // no data, a count above 127, or entries that run past the data
};

// Texts longer than their fields are cut (names and descriptions to 64, keys to 21).
TListenstatus LiesGeraeteliste(std::span<const std::uint8_t> daten, std::vector<TGeraet> &geraete);

// Devices whose keys agree before the first "M" share one entry. A device whose
// name or key no longer fits the entry's fields keeps an entry of its own.
std::vector<TListeneintrag> Gruppiere(const std::vector<TGeraet> &geraete);

// One "[names]\tdescription\n" line per entry; only whole lines, at most 1024 bytes.
std::string Listentext(const std::vector<TListeneintrag> &eintraege);

struct TNamensfilter {
    bool Passt = false;              // false: the names do not match the list (result 9)
    std::vector<std::string> Namen;  // empty: every device is expected
    bool Leer = true;
    std::size_t Erwartet = 0;

    bool Laesst(const TGeraet &geraet) const;
};

TNamensfilter PruefeNamensfilter(std::string_view filter, const std::vector<TGeraet> &geraete);

} // namespace nrc

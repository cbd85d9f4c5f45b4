#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nrc {

enum class TModus : std::uint32_t { Keiner = 0, Verbinden = 1, Trennen = 2, Liste = 3 };

// What one run works on, filled from the command line.
struct TLaufKonfiguration {
    std::uint32_t Serveradresse = 0;  // IPv4, network byte order (as in memory)
    std::string Adresstext;           // the /I text exactly as given, at most 31 characters
    std::string Namensfilter;         // the /P text, at most 31 characters
    std::array<std::uint8_t, 6> Hardwareadresse{};
    bool HardwareadresseBekannt = false;
    TModus Modus = TModus::Keiner;
};

inline constexpr std::size_t GroessterWert = 31; // /I and /P values
inline constexpr std::size_t HardwareadressLaenge = 17;

// Reads the command line character by character. False: the line is invalid
// (unknown option, bad or over-long address, over-long /P, short or malformed /E).
// `konfig` is reset first; later options overwrite earlier ones.
bool LiesBefehlszeile(std::string_view zeile, TLaufKonfiguration &konfig);

// The /I rule: the four-number sum check or the character check, then the IPv4
// conversion, which must not yield 255.255.255.255. On success `adresse` holds
// the address in network byte order.
bool PruefeAdresstext(std::string_view text, std::uint32_t &adresse);

// The program's arguments as one line, separated by single blanks.
std::string Befehlszeile(int argc, const char *const *argv);

} // namespace nrc

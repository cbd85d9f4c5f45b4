#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Wire formats of the device server's UDP protocol and the command transaction.
// Pure functions and one plain class; no sockets here. Multi-byte numbers on the
// wire are big-endian.
namespace nrc {

inline constexpr std::uint16_t Protokollcode = 38150;
inline constexpr std::size_t Suchdatagrammlaenge = 88;
inline constexpr std::size_t Suchpuffergroesse = 512;
inline constexpr std::size_t Anfragegroesse = 510;
inline constexpr std::size_t KurzePaketlaenge = 88;
inline constexpr std::size_t Empfangspuffergroesse = 1536;
inline constexpr std::size_t Befehlsbereichgroesse = 80;
inline constexpr std::uint16_t Fenster = 512;
inline constexpr std::size_t Befehlsdatengroesse = 512;
inline constexpr std::size_t Listendatengroesse = 8192;
inline constexpr std::size_t Kopfgroesse = 12;

// Indexes into the command table.
enum TBefehl : int { ScannerVerbinden = 16, ScannerTrennen = 17, GeraetelisteHolen = 24 };
extern const std::array<std::string_view, 52> Befehlstabelle;

std::array<std::uint8_t, Suchdatagrammlaenge> Suchdatagramm();

struct TSuchantwort {
    std::array<std::uint8_t, 6> Hardwareadresse{};
    std::array<std::uint8_t, 4> Adresse{}; // network order
};

// A datagram read from the search socket (only its first 512 bytes count); nullopt
// unless it is a search answer of this product long enough to carry both addresses.
std::optional<TSuchantwort> LiesSuchantwort(std::span<const std::uint8_t> datagramm);

// "%d.%d.%d.%d"
std::string AdresseAlsText(std::span<const std::uint8_t, 4> adresse);

enum class TVerarbeitung { Ignoriert, Senden, Fertig };

// One command exchange: the request (later rewritten as acknowledgement), the
// collected answer data and the offsets. Not thread-safe; one owner.
class TTransaktion {
public:
    explicit TTransaktion(std::size_t datenpuffergroesse);

    // False when the command text and the parameters do not fit the 80-byte
    // command area; nothing is built then.
    bool BaueAnfrage(int befehl, std::span<const std::uint8_t> kopf = {}, std::span<const std::uint8_t> parameter = {});

    // Processes one received datagram (anything beyond the receive buffer is cut off).
    // Senden: Paket() is now the acknowledgement to send.
    TVerarbeitung Verarbeite(std::span<const std::uint8_t> datagramm);

    // The packet to send now, at its current length (510 or 88 bytes).
    std::span<const std::uint8_t> Paket() const { return {FAnfrage.data(), FPaketlaenge}; }
    std::span<const std::uint8_t> Daten() const { return {FDaten.data(), FDatenlaenge}; }
    std::uint16_t NaechsterOffset() const { return FNaechsterOffset; }
    bool LetztesStueckQuittiert() const { return FLetztesQuittiert; }
    bool Fertig() const { return FFertig; }

private:
    void SchreibeQuittung(std::uint16_t typ);

    std::array<std::uint8_t, Anfragegroesse> FAnfrage{};
    std::size_t FPaketlaenge = KurzePaketlaenge;
    std::vector<std::uint8_t> FDaten;
    std::size_t FDatenlaenge = 0;
    std::uint16_t FNaechsterOffset = 0;
    bool FLetztesQuittiert = false;
    bool FFertig = false;
};

// Whether a command with `parameterlaenge` bytes after its text fits the command area.
bool PasstInBefehlsbereich(int befehl, std::size_t parameterlaenge);

// The first two characters of an answer: "er" or "ng" in any case refuse the command.
bool AntwortAbgelehnt(std::span<const std::uint8_t> daten);

} // namespace nrc

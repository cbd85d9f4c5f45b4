#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The USB-over-network driver behind one small interface, so the switching can
// run against an in-process fake.
namespace nrc {

inline constexpr std::uint32_t PortzustandAbfragen = 0x80602150;
inline constexpr std::uint32_t PortZuruecksetzen = 0x8060215C;
inline constexpr std::uint16_t PortFrei = 0;
inline constexpr std::uint16_t PortAngeschlossen = 2;

// Input: server address (network order) and device key; the 4-byte answer comes back in its first bytes.
using TTreiberblock = std::array<std::uint8_t, 44>;

class TTreiber {
public:
    virtual ~TTreiber() = default;
    // False when the call failed.
    virtual bool Steuere(std::uint32_t code, TTreiberblock &block) = 0;
};

TTreiberblock Treiberblock(std::uint32_t serveradresse, std::string_view schluessel);

// The port state word, or nullopt when the call failed.
std::optional<std::uint16_t> FragePortzustand(TTreiber &treiber, std::uint32_t serveradresse, std::string_view schluessel);
bool SetzePortZurueck(TTreiber &treiber, std::uint32_t serveradresse, std::string_view schluessel);

// open() + ioctl() on the driver node; path from NRCONNECTDEV_DRIVER, else /dev/nruptp.
class TGeraetetreiber : public TTreiber {
public:
    TGeraetetreiber() = default;
    ~TGeraetetreiber() override;
    TGeraetetreiber(const TGeraetetreiber &) = delete;
    TGeraetetreiber &operator=(const TGeraetetreiber &) = delete;

    bool Oeffne();
    bool Steuere(std::uint32_t code, TTreiberblock &block) override;

    static std::string Pfad();

private:
    int FDatei = -1;
};

} // namespace nrc

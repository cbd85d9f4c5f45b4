#include "treiber.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace nrc {

TTreiberblock Treiberblock(std::uint32_t serveradresse, std::string_view schluessel)
{
    TTreiberblock block{};
    std::memcpy(block.data(), &serveradresse, sizeof serveradresse);
    // Keys are at most 21 characters; the block keeps room for the terminator regardless.
    const std::size_t laenge = std::min(schluessel.size(), block.size() - 5);
    std::copy_n(schluessel.begin(), laenge, block.begin() + 4);
    return block;
}

std::optional<std::uint16_t> FragePortzustand(TTreiber &treiber, std::uint32_t serveradresse, std::string_view schluessel)
{
    TTreiberblock block = Treiberblock(serveradresse, schluessel);
    if (!treiber.Steuere(PortzustandAbfragen, block))
        return std::nullopt;
    // The state word is in host order; 0 and 2 are the only values, so a 2 written
    // the other way round still reads as attached.
    std::uint16_t zustand = 0;
    std::memcpy(&zustand, block.data(), sizeof zustand);
    if (block[0] == 0 && block[1] == PortAngeschlossen)
        zustand = PortAngeschlossen;
    return zustand;
}

bool SetzePortZurueck(TTreiber &treiber, std::uint32_t serveradresse, std::string_view schluessel)
{
    TTreiberblock block = Treiberblock(serveradresse, schluessel);
    return treiber.Steuere(PortZuruecksetzen, block);
}

TGeraetetreiber::~TGeraetetreiber()
{
    if (FDatei >= 0)
        ::close(FDatei);
}

std::string TGeraetetreiber::Pfad()
{
    const char *pfad = std::getenv("NRCONNECTDEV_DRIVER");
    return pfad && *pfad ? pfad : "/dev/nruptp";
}

bool TGeraetetreiber::Oeffne()
{
    FDatei = ::open(Pfad().c_str(), O_RDONLY | O_CLOEXEC);
    return FDatei >= 0;
}

bool TGeraetetreiber::Steuere(std::uint32_t code, TTreiberblock &block)
{
    return FDatei >= 0 && ::ioctl(FDatei, static_cast<unsigned long>(code), block.data()) != -1;
}

} // namespace nrc

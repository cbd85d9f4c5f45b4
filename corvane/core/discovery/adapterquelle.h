#pragma once

#include <QByteArray>

#include <optional>

namespace corvane {

// One source of FTDI USB adapters (the real bus through udev, the simulated
// bus, a fake in tests), asked the way the adapter library is asked: a count,
// then description and serial by index. Texts come back as raw bytes; the
// enumeration cuts and decodes them.
//
// Called on the consuming thread only (the device manager's scan).
class TAdapterQuelle {
public:
    virtual ~TAdapterQuelle() = default;

    // Takes a fresh look at the bus and returns the number of adapters;
    // nullopt when the source could not be read.
    virtual std::optional<int> Anzahl() = 0;
    // Description or serial of adapter i of the last count; nullopt when the
    // adapter is gone or its string cannot be read.
    virtual std::optional<QByteArray> Beschreibung(int i) = 0;
    virtual std::optional<QByteArray> Seriennummer(int i) = 0;
};

} // namespace corvane

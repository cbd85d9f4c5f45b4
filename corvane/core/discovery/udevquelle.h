#pragma once

#include "discovery/adapterquelle.h"

#include <QList>

struct udev;

namespace corvane {

// FTDI adapters on the real USB bus, listed through libudev: USB devices of
// vendor 0x0403 with their product string and serial number. The serial is
// the one udev publishes as ID_SERIAL_SHORT (what the bridge looks the tty up
// by), the raw string descriptor where udev has none.
class TUdevQuelle : public TAdapterQuelle {
public:
    TUdevQuelle();
    ~TUdevQuelle() override;
    TUdevQuelle(const TUdevQuelle &) = delete;
    TUdevQuelle &operator=(const TUdevQuelle &) = delete;

    std::optional<int> Anzahl() override;
    std::optional<QByteArray> Beschreibung(int i) override;
    std::optional<QByteArray> Seriennummer(int i) override;

private:
    struct TEintrag {
        QByteArray Produkt;
        QByteArray Serie;
    };
    struct udev *FUdev = nullptr;
    QList<TEintrag> FAdapter; // as of the last count
};

} // namespace corvane

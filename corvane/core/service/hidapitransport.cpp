/*
 * Implements the HID transport with hidapi. Enumeration lists each device's path and product
 * string. Opening a path yields a THidapiGeraet that owns the hid_device and closes it when
 * destroyed. Reports are written as given and read with a time-out into a fixed 64-byte buffer.
 * hid_init runs once per process, on the first construction of a transport.
 */
#include "service/hidtransport.h"

#include "service/servicelog.h"

#include <hidapi/hidapi.h>

#include <mutex>

namespace corvane {

namespace {

// Large enough for any input report of the chargers.
constexpr int ReportPuffer = 64;

class THidapiGeraet : public THidGeraet {
public:
    explicit THidapiGeraet(hid_device *geraet)
        : FGeraet(geraet)
    {
    }
    ~THidapiGeraet() override { hid_close(FGeraet); }

    bool SchreibeReport(const QByteArray &report) override
    {
        // hid_write returns -1 on error; any count of bytes written counts as success.
        return hid_write(FGeraet, reinterpret_cast<const unsigned char *>(report.constData()), size_t(report.size()))
            >= 0;
    }

    std::optional<QByteArray> LeseReport(int ms) override
    {
        unsigned char puffer[ReportPuffer];
        // A time-out returns 0 here, which gives an empty array rather than nullopt, so callers
        // can tell silence from an error.
        const int gelesen = hid_read_timeout(FGeraet, puffer, sizeof puffer, ms);
        if (gelesen < 0)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(puffer), gelesen);
    }

private:
    hid_device *FGeraet;
};

class THidapiTransport : public THidTransport {
public:
    THidapiTransport()
    {
        static std::once_flag einmal;
        std::call_once(einmal, [] {
            // A failed init is only logged; later calls are still made.
            if (hid_init() != 0)
                qCWarning(lcService) << "hidapi could not be initialised";
        });
    }

    QList<THidGeraeteInfo> Aufzaehlen() override
    {
        QList<THidGeraeteInfo> liste;
        // Vendor and product 0 list every HID device.
        hid_device_info *alle = hid_enumerate(0, 0);
        for (hid_device_info *info = alle; info; info = info->next) {
            // The product string may be absent; it then stays empty.
            const QString produkt = info->product_string ? QString::fromWCharArray(info->product_string) : QString();
            liste.append({QByteArray(info->path), produkt});
        }
        // Path and product are copied into Qt types first, because the list and its strings belong
        // to hidapi and are freed here.
        hid_free_enumeration(alle);
        return liste;
    }

    std::unique_ptr<THidGeraet> Oeffnen(const THidGeraeteInfo &info) override
    {
        hid_device *geraet = hid_open_path(info.Pfad.constData());
        if (!geraet)
            return nullptr;
        return std::make_unique<THidapiGeraet>(geraet);
    }
};

} // namespace

std::unique_ptr<THidTransport> ErzeugeHidapiTransport()
{
    return std::make_unique<THidapiTransport>();
}

} // namespace corvane

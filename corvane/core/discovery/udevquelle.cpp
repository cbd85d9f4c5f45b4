/*
 * Lists FTDI USB devices through libudev at each count and caches the product and serial of each
 * device, so the index look-ups answer from that snapshot. The udev context is opened once with
 * the object and released with it.
 */
#include "discovery/udevquelle.h"

#include "discovery/discoverylog.h"

#include <libudev.h>

namespace corvane {

namespace {
constexpr const char *FtdiHersteller = "0403";

QByteArray Text(const char *wert)
{
    // udev returns null for absent properties and attributes; they become an empty array.
    return wert ? QByteArray(wert) : QByteArray();
}
} // namespace

TUdevQuelle::TUdevQuelle()
    : FUdev(udev_new())
{
    // The object stays usable, but every later count then fails with nullopt.
    if (!FUdev)
        qCWarning(lcDiscovery) << "udev not available: no USB adapters will be found";
}

TUdevQuelle::~TUdevQuelle()
{
    if (FUdev)
        udev_unref(FUdev);
}

std::optional<int> TUdevQuelle::Anzahl()
{
    // Cleared first, so a failed count leaves no stale entries for the look-ups.
    FAdapter.clear();
    if (!FUdev)
        return std::nullopt;
    udev_enumerate *suche = udev_enumerate_new(FUdev);
    if (!suche)
        return std::nullopt;
    udev_enumerate_add_match_subsystem(suche, "usb");
    // DEVTYPE usb_device keeps whole devices and drops their interfaces, so each adapter is listed
    // once.
    udev_enumerate_add_match_property(suche, "DEVTYPE", "usb_device");
    udev_enumerate_add_match_sysattr(suche, "idVendor", FtdiHersteller);
    if (udev_enumerate_scan_devices(suche) < 0) {
        udev_enumerate_unref(suche);
        return std::nullopt;
    }
    udev_list_entry *eintrag = nullptr;
    udev_list_entry_foreach(eintrag, udev_enumerate_get_list_entry(suche))
    {
        // A device unplugged during the walk has no syspath any more: skip it.
        udev_device *geraet = udev_device_new_from_syspath(FUdev, udev_list_entry_get_name(eintrag));
        if (!geraet)
            continue;
        QByteArray serie = Text(udev_device_get_property_value(geraet, "ID_SERIAL_SHORT"));
        if (serie.isEmpty())
            serie = Text(udev_device_get_sysattr_value(geraet, "serial"));
        // A device without a product string gets an empty description, which the enumeration later
        // does not accept.
        FAdapter.append({Text(udev_device_get_sysattr_value(geraet, "product")), serie});
        udev_device_unref(geraet);
    }
    udev_enumerate_unref(suche);
    return int(FAdapter.size());
}

std::optional<QByteArray> TUdevQuelle::Beschreibung(int i)
{
    if (i < 0 || i >= FAdapter.size())
        return std::nullopt;
    return FAdapter[i].Produkt;
}

std::optional<QByteArray> TUdevQuelle::Seriennummer(int i)
{
    if (i < 0 || i >= FAdapter.size())
        return std::nullopt;
    return FAdapter[i].Serie;
}

} // namespace corvane

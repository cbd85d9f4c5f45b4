/*
 * Lists the ttys that hang below a USB device using libudev, and picks the FTDI adapter with a
 * given serial. ZaehleUsbTtysAuf walks the tty subsystem and skips each tty that has no USB parent
 * or no device node. It reads vendor ID and serial from udev properties, falling back to sysfs
 * attributes. WaehleTty filters the resulting list.
 */
#include "ttysuche.h"

#include <libudev.h>

#include <memory>

namespace linkagent {

namespace {

// The overloads let one deleter type serve all three unique_ptr kinds, each dropping its own
// reference.
struct UdevFrei {
    void operator()(udev *u) const { udev_unref(u); }
    void operator()(udev_enumerate *e) const { udev_enumerate_unref(e); }
    void operator()(udev_device *d) const { udev_device_unref(d); }
};

// A null from libudev becomes an empty string, so an absent value and an empty value look the
// same.
QString Text(const char *wert) { return wert ? QString::fromUtf8(wert) : QString(); }

// The tty's own properties come from the usb_id rule; the parent's sysfs
// attributes are the fallback when no rule ran.
QString Eigenschaft(udev_device *tty, udev_device *usb, const char *name, const char *attribut)
{
    // Lookup order is tty property, then USB parent property, then USB parent sysfs attribute; the
    // first non-empty value wins.
    QString wert = Text(udev_device_get_property_value(tty, name));
    if (wert.isEmpty())
        wert = Text(udev_device_get_property_value(usb, name));
    if (wert.isEmpty())
        wert = Text(udev_device_get_sysattr_value(usb, attribut));
    return wert;
}

} // namespace

QString WaehleTty(const QList<TTtyEintrag> &eintraege, const QString &seriennummer)
{
    // An empty serial never selects a tty, even if an adapter reports no serial.
    if (seriennummer.isEmpty())
        return {};
    // The vendor ID is compared case-insensitively. When several ttys match, the first in
    // enumeration order wins.
    for (const TTtyEintrag &e : eintraege)
        if (e.HerstellerId.compare(QLatin1String(FtdiHersteller), Qt::CaseInsensitive) == 0
            && e.Seriennummer == seriennummer && !e.Geraetedatei.isEmpty())
            return e.Geraetedatei;
    return {};
}

QList<TTtyEintrag> ZaehleUsbTtysAuf()
{
    QList<TTtyEintrag> liste;
    std::unique_ptr<udev, UdevFrei> u(udev_new());
    // If the udev context or the enumeration cannot be created, the result is an empty list, the
    // same as when no ttys exist.
    if (!u)
        return liste;
    std::unique_ptr<udev_enumerate, UdevFrei> suche(udev_enumerate_new(u.get()));
    if (!suche)
        return liste;
    udev_enumerate_add_match_subsystem(suche.get(), "tty");
    udev_enumerate_scan_devices(suche.get());
    for (udev_list_entry *e = udev_enumerate_get_list_entry(suche.get()); e; e = udev_list_entry_get_next(e)) {
        std::unique_ptr<udev_device, UdevFrei> tty(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(e)));
        if (!tty)
            continue;
        // Owned by `tty`: not unreferenced here.
        udev_device *usb = udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");
        const char *knoten = udev_device_get_devnode(tty.get());
        // Ttys without a USB device parent or without a device node are left out.
        if (!usb || !knoten)
            continue;
        liste.append({QString::fromUtf8(knoten), Eigenschaft(tty.get(), usb, "ID_VENDOR_ID", "idVendor"),
                      Eigenschaft(tty.get(), usb, "ID_SERIAL_SHORT", "serial")});
    }
    return liste;
}

} // namespace linkagent

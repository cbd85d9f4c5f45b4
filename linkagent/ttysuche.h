#pragma once

#include <QList>
#include <QString>

namespace linkagent {

// One tty as the enumeration reports it.
struct TTtyEintrag {
    QString Geraetedatei;  // /dev/ttyUSB0
    QString HerstellerId;  // ID_VENDOR_ID of the USB device, e.g. "0403"
    QString Seriennummer;  // ID_SERIAL_SHORT of the USB device
};

inline constexpr const char *FtdiHersteller = "0403";

// The tty of the FTDI adapter with `seriennummer`; empty when there is none.
QString WaehleTty(const QList<TTtyEintrag> &eintraege, const QString &seriennummer);

// Every tty of the tty subsystem that hangs below a USB device (libudev).
QList<TTtyEintrag> ZaehleUsbTtysAuf();

inline QString FindeTty(const QString &seriennummer) { return WaehleTty(ZaehleUsbTtysAuf(), seriennummer); }

} // namespace linkagent

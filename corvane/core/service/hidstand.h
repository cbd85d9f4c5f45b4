#pragma once

#include <QStringList>

namespace corvane {

// What the HID terminal found at its last enumeration, as one consistent copy:
// the USB enumeration reads it while the terminal's own thread keeps working.
struct THidStand {
    int AnzahlDevices = 0;            // accepted HID chargers
    QStringList Beschreibungen;       // product name of each, in enumeration order
    QStringList Seriennummern;        // serial lines; empty line for the Compact kind
    QString Status = QStringLiteral("Kein Gerät gefunden");
    int AktuellesGeraet = -1;         // line of the device the send line goes to; -1 none

    // Product name at `index`; empty when out of range.
    QString getDeviceDescription(int index) const { return Beschreibungen.value(index); }
    // Serial line at `index`; empty when out of range.
    QString GetDeviceSerial(int index) const { return Seriennummern.value(index); }
};

// The part of the HID terminal the USB enumeration relies on. Any thread.
class THidBestand {
public:
    virtual ~THidBestand() = default;
    virtual THidStand HidStand() const = 0;
};

} // namespace corvane

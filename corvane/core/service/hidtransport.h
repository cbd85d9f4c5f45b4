#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

struct THidGeraeteInfo {
    QByteArray Pfad;  // identifies the device while it stays plugged in
    QString Produkt;  // HID product name
};

// One opened ("checked out") HID device. Used by one thread at a time.
class THidGeraet {
public:
    virtual ~THidGeraet() = default;
    // Writes one output report (byte 0 the report id); false when the device is gone.
    virtual bool SchreibeReport(const QByteArray &report) = 0;
    // Waits at most `ms` for one input report: its data bytes, empty when none
    // came in time, nullopt when the device is gone.
    virtual std::optional<QByteArray> LeseReport(int ms) = 0;
};

// Access to the HID devices of the machine: hidapi in the program, a fake
// charger in the tests.
class THidTransport {
public:
    virtual ~THidTransport() = default;
    // All HID devices present now; empty when none or when listing failed.
    virtual QList<THidGeraeteInfo> Aufzaehlen() = 0;
    // nullptr when the device cannot be opened (gone, no permission).
    virtual std::unique_ptr<THidGeraet> Oeffnen(const THidGeraeteInfo &info) = 0;
};

// The transport of a running program (hidapi, hidraw backend).
std::unique_ptr<THidTransport> ErzeugeHidapiTransport();

} // namespace corvane

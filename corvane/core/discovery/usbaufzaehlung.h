#pragma once

#include "discovery/adapterquelle.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace corvane {

class THidBestand;
struct THidStand;

// Status values of the enumeration calls, as the adapter library gives them.
inline constexpr quint32 FT_OK = 0;
inline constexpr quint32 FT_DEVICE_NOT_FOUND = 2; // no such entry / not available
inline constexpr quint32 FT_OTHER_ERROR = 18;     // a source could not be listed

// Product descriptions of FTDI adapters that carry one of our chargers.
inline constexpr const char *AkzeptierteBeschreibungen[] = {
    "Kelvor Expert", "Quandor XXL",    "Power unit 50 Hz", "Power unit", "Power unit NI", "Volmar Compact US",
    "Volmar Compact", "Power unit HF", "Borka CHF",        "USB-Funk-Modul", "Volmar HF",
};

// A text from an adapter's string buffer: up to the first zero byte and at
// most 49 bytes.
QString AdapterText(const QByteArray &roh);
bool IstAkzeptierteBeschreibung(const QString &beschreibung);
// An adapter without a programmed serial reports its description (or another
// accepted description) there; an empty serial or one with control characters
// cannot be a charger's key either.
bool IstBrauchbareSeriennummer(const QString &seriennummer, const QString &beschreibung);

// The combined, indexable list of chargers on USB: the accepted FTDI adapters of
// every source (in source order, each in its own order), then the HID chargers
// of the service terminal. Each GetFTDeviceCount replaces the last result.
//
// Threads: the consuming thread only (the device manager's scan). The HID part
// is copied from the terminal once per count, so the look-ups that follow see
// one consistent list even when a HID charger leaves meanwhile.
class TUSBAufzaehlung {
public:
    // `hid` may be null (no service terminal); it must outlive this object.
    TUSBAufzaehlung(std::vector<std::unique_ptr<TAdapterQuelle>> quellen, const THidBestand *hid);
    ~TUSBAufzaehlung();

    // The sources of a running program: the real bus through udev and, when
    // CORVANE_SIMULATION names a file, the simulated bus.
    static std::vector<std::unique_ptr<TAdapterQuelle>> StandardQuellen();

    // One enumeration. FT_OK, or FT_OTHER_ERROR when a source could not be
    // listed (that source then contributes nothing).
    quint32 GetFTDeviceCount();
    // Entry i (0 ... AnzahlUSBDevices - 1) of the last enumeration into
    // `ergebnis`; FT_DEVICE_NOT_FOUND (and an empty text) when not available.
    quint32 GetFTDeviceSerialNummer(int i, QString &ergebnis) const;
    quint32 GetFTDeviceDescription(int i, QString &ergebnis) const;

    quint32 AnzahlFTDevices() const { return FAnzahlFTDevices; }
    quint32 AnzahlUSBDevices() const { return FAnzahlUSBDevices; }
    const QStringList &GefundeneSeriennummern() const { return FGefundeneSeriennummern; }
    const QStringList &GefundeneBeschreibungen() const { return FGefundeneBeschreibungen; }

private:
    void ZaehleQuelle(TAdapterQuelle &quelle, int anzahl);

    std::vector<std::unique_ptr<TAdapterQuelle>> FQuellen;
    const THidBestand *FHid;
    quint32 FAnzahlFTDevices = 0;
    quint32 FAnzahlUSBDevices = 0;
    QStringList FGefundeneSeriennummern;
    QStringList FGefundeneBeschreibungen;
    std::unique_ptr<THidStand> FHidStand; // copy taken at the last count
};

} // namespace corvane

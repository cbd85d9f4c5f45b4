/*
 * Merges the adapter sources and the service terminal's HID chargers into one indexed list.
 * GetFTDeviceCount asks each source for its count, keeps the entries with an accepted description
 * and a usable serial, and then copies the HID state. The serial and description getters map
 * indices below the FTDI count to the kept lists and the rest to that HID copy.
 */
#include "discovery/usbaufzaehlung.h"

#include "discovery/discoverylog.h"
#include "discovery/simulationsquelle.h"
#include "discovery/udevquelle.h"
#include "service/hidstand.h"

namespace corvane {

namespace {
// The adapter library's string buffers hold 49 usable bytes.
constexpr qsizetype TextpufferLaenge = 49;

bool HatSteuerzeichen(const QString &text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

quint32 Status(const QString &text)
{
    // An empty text stands for "not available", so callers only need the status.
    return text.isEmpty() ? FT_DEVICE_NOT_FOUND : FT_OK;
}
} // namespace

QString AdapterText(const QByteArray &roh)
{
    qsizetype laenge = roh.indexOf('\0');
    if (laenge < 0)
        laenge = roh.size();
    // Example: "Power unit\0xx" is cut at the zero byte to "Power unit"; 60 bytes with no zero
    // keep only the first 49.
    return QString::fromUtf8(roh.constData(), std::min(laenge, TextpufferLaenge));
}

bool IstAkzeptierteBeschreibung(const QString &beschreibung)
{
    for (const char *akzeptiert : AkzeptierteBeschreibungen)
        if (beschreibung == QLatin1String(akzeptiert))
            return true;
    return false;
}

bool IstBrauchbareSeriennummer(const QString &seriennummer, const QString &beschreibung)
{
    // Example: serial "Power unit" beside description "Power unit HF" is refused, because it is
    // itself an accepted description.
    return !seriennummer.isEmpty() && seriennummer != beschreibung && !IstAkzeptierteBeschreibung(seriennummer)
        && !HatSteuerzeichen(seriennummer);
}

TUSBAufzaehlung::TUSBAufzaehlung(std::vector<std::unique_ptr<TAdapterQuelle>> quellen, const THidBestand *hid)
    : FQuellen(std::move(quellen))
    , FHid(hid)
    , FHidStand(std::make_unique<THidStand>())
{
}

TUSBAufzaehlung::~TUSBAufzaehlung() = default;

std::vector<std::unique_ptr<TAdapterQuelle>> TUSBAufzaehlung::StandardQuellen()
{
    std::vector<std::unique_ptr<TAdapterQuelle>> quellen;
    // The udev source comes first, so real adapters take the low indices and simulated ones
    // follow.
    quellen.push_back(std::make_unique<TUdevQuelle>());
    const QString bus = SimulationsbusDatei();
    if (!bus.isEmpty())
        quellen.push_back(std::make_unique<TSimulationsQuelle>(bus));
    return quellen;
}

quint32 TUSBAufzaehlung::GetFTDeviceCount()
{
    quint32 status = FT_OK;
    FAnzahlFTDevices = 0;
    FGefundeneSeriennummern.clear();
    FGefundeneBeschreibungen.clear();
    for (const auto &quelle : FQuellen) {
        const std::optional<int> anzahl = quelle->Anzahl();
        if (!anzahl) {
            // One failing source marks the whole count, yet the remaining sources are still
            // counted.
            status = FT_OTHER_ERROR;
            continue;
        }
        ZaehleQuelle(*quelle, *anzahl);
    }
    *FHidStand = FHid ? FHid->HidStand() : THidStand{};
    // A negative HID count adds nothing rather than wrapping the unsigned total.
    FAnzahlUSBDevices = FAnzahlFTDevices + quint32(std::max(0, FHidStand->AnzahlDevices));
    return status;
}

void TUSBAufzaehlung::ZaehleQuelle(TAdapterQuelle &quelle, int anzahl)
{
    for (int i = 0; i < anzahl; ++i) {
        const std::optional<QByteArray> rohBeschreibung = quelle.Beschreibung(i);
        // An entry whose description or serial cannot be read is skipped without being counted, so
        // the indices after it shift down.
        if (!rohBeschreibung)
            continue;
        const QString beschreibung = AdapterText(*rohBeschreibung);
        if (!IstAkzeptierteBeschreibung(beschreibung))
            continue;
        const std::optional<QByteArray> rohSerie = quelle.Seriennummer(i);
        if (!rohSerie)
            continue;
        const QString seriennummer = AdapterText(*rohSerie);
        if (!IstBrauchbareSeriennummer(seriennummer, beschreibung)) {
            qCDebug(lcDiscovery) << "adapter without a usable serial skipped:" << beschreibung;
            continue;
        }
        FGefundeneBeschreibungen.append(beschreibung);
        FGefundeneSeriennummern.append(seriennummer);
        ++FAnzahlFTDevices;
    }
}

quint32 TUSBAufzaehlung::GetFTDeviceSerialNummer(int i, QString &ergebnis) const
{
    if (i < 0)
        ergebnis.clear();
    else if (quint32(i) < FAnzahlFTDevices)
        ergebnis = FGefundeneSeriennummern.value(i);
    else {
        // HID entries follow the FTDI ones: with 3 FTDI adapters, index 4 is HID entry 1.
        ergebnis = FHidStand->GetDeviceSerial(i - int(FAnzahlFTDevices));
        // A HID charger whose serial could not be read keeps the placeholder
        // "Power unit": not a key a record can be made for.
        if (!IstBrauchbareSeriennummer(ergebnis, {}))
            ergebnis.clear();
    }
    return Status(ergebnis);
}

quint32 TUSBAufzaehlung::GetFTDeviceDescription(int i, QString &ergebnis) const
{
    if (i < 0)
        ergebnis.clear();
    else if (quint32(i) < FAnzahlFTDevices)
        ergebnis = FGefundeneBeschreibungen.value(i);
    else
        ergebnis = FHidStand->getDeviceDescription(i - int(FAnzahlFTDevices));
    return Status(ergebnis);
}

} // namespace corvane

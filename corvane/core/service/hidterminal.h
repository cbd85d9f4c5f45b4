#pragma once

#include "service/hidstand.h"
#include "service/hidtransport.h"

#include <atomic>
#include <functional>
#include <vector>

namespace corvane {

// Accepted HID chargers: a non-empty product name containing one of these.
bool IstAkzeptiertesHidProdukt(const QString &produkt);
// Chargers whose product name contains "Power unit" carry a serial number; the
// Compact kind does not.
bool HatHidSeriennummer(const QString &produkt);
// `text` cut into 9-byte output reports: report id 0, up to 7 characters
// (low byte each, unused bytes 0), then their number.
QList<QByteArray> HidAusgabeReports(const QString &text);

// The logic of the service terminal: the list of HID chargers, their serial
// numbers (read from the charger, or a random one written to it when it has
// none) and the line exchange carried in HID reports.
//
// Threads: not thread-safe; one thread (the HID service's) calls everything.
// Exchanges block that thread for up to their time-out, never anyone else.
class THidTerminal {
public:
    using TMillisekunden = std::function<qint64()>; // monotonic clock
    using TZufall = std::function<QString()>;  // twelve decimal digits

    // Texts of the status line: before the first enumeration, and after each.
    // (The texts in between are never seen: the lists are published whole.)
    static inline const QString KeinGeraet = QStringLiteral("Kein Gerät gefunden");
    static inline const QString Aufgezaehlt = QStringLiteral("Enumerated");

    // Attempts of HoleHidSeriennummer, sends per exchange, ms per send.
    static constexpr int SeriennummerVersuche = 6;
    static constexpr int SendungenProBefehl = 3;
    static constexpr quint16 SeriennummerTimeout = 1000;
    static inline const QString KeineSeriennummer = QStringLiteral("Power unit");

    // `transport` must outlive the terminal. Empty `uhr`/`zufall` take the
    // steady clock and the global random generator. `abbruch`, when given, ends
    // a running exchange early (program shutdown).
    explicit THidTerminal(THidTransport &transport, TMillisekunden uhr = {}, TZufall zufall = {},
                          const std::atomic<bool> *abbruch = nullptr);
    ~THidTerminal();

    // The controller reported that devices came or went: rebuild both lists
    // from `geraete`, asking every "Power unit" charger for its serial.
    void HidCtlDeviceChange(const QList<THidGeraeteInfo> &geraete);

    int getAnzahlHIDDevices() const { return FAnzahlDevices; }
    THidStand Stand() const;

    // Writes `text` to the current device in output reports; an error ends the
    // sending silently.
    void sendeDaten(const QString &text);
    // One exchange with the current device, like the charger worker's: up to
    // three sends of `zeile` + CR LF, each waiting `timeout` ms. True when an
    // answer (or a bridge-style failure line) came; it is then in empfangspuffer.
    bool HidBefehlAusfuehren(const QString &zeile, bool abschneiden, quint16 timeout);
    // What the current device sends within `timeout` ms, collected in
    // empfangspuffer until a CR LF has come (or the device is gone): the
    // buffer, empty without a current device.
    QString Empfange(quint16 timeout);
    // Serial of the device found last, or "Power unit" when none could be had.
    QString HoleHidSeriennummer();
    // Chooses the current device by MeineSeriennummer after an enumeration.
    void Seriennummer2Hid();
    // Device `index` of the list becomes the current one (none when out of range).
    void WaehleGeraet(int index);
    // The properties dialog wrote a new serial to a HID charger.
    void ErsetzeSeriennummer(const QString &alt, const QString &neu);

    QString empfangspuffer;
    QString MeineSeriennummer; // nothing fills it: no device is chosen by it
    QString Caption;

private:
    struct TGeraetezeile {
        QString Produkt;
        std::unique_ptr<THidGeraet> Geraet; // checked out until the next change
    };

    void HidCtlEnumerate(const THidGeraeteInfo &info);
    bool Abgebrochen() const { return FAbbruch && FAbbruch->load(); }

    THidTransport &FTransport;
    TMillisekunden FUhr;
    TZufall FZufall;
    const std::atomic<bool> *FAbbruch;
    std::vector<TGeraetezeile> FDevListBox;
    QStringList FPseudoseriennummern;
    THidGeraet *CurrentDevice = nullptr;
    int FAnzahlDevices = 0;
    QString FStatus = KeinGeraet;
};

} // namespace corvane

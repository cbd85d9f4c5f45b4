/*
 * Checks charger serials and writes one into an HFX charger over its device thread.
 * SchreibeHFXSeriennummer sends the padded "?194" command with a checksum. Only an accepted answer
 * is parsed back into the serial the charger stores.
 */
#include "charger/seriennummer.h"

#include "charger/befehle.h"
#include "charger/usbdevicethread.h"

#include <algorithm>

namespace corvane {

namespace {
constexpr int HFXZeitlimit = 1000;
}

int GroessteSeriennummerLaenge(TUSBKind art)
{
    return art == TVolmarHFX ? HFXSeriennummerLaenge : AdapterSeriennummerLaenge;
}

bool IstGueltigeSeriennummer(QStringView serial, TUSBKind art)
{
    if (serial.isEmpty() || serial.size() > GroessteSeriennummerLaenge(art))
        return false;
    // Only 0x21 to 0x7E pass, so blanks, control characters and non-ASCII letters are refused.
    return std::all_of(serial.begin(), serial.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

QString HFXSeriennummer(const QString &serial)
{
    // E.g. "AB123" becomes "0000000AB123"; a serial longer than 12 stays whole.
    return serial.rightJustified(HFXSeriennummerLaenge, QLatin1Char('0'));
}

QString HFXSeriennummerBefehl(const QString &serial)
{
    return QStringLiteral("?194") + HFXSeriennummer(serial);
}

std::optional<QString> HFXSeriennummerAusAntwort(QStringView antwort)
{
    // A payload shorter than 12 characters fails the length check and gives nullopt.
    const QString gespeichert = Nutzdaten(antwort).left(HFXSeriennummerLaenge);
    if (gespeichert.size() != HFXSeriennummerLaenge || !IstGueltigeSeriennummer(gespeichert, TVolmarHFX))
        return std::nullopt;
    return gespeichert;
}

std::optional<QString> SchreibeHFXSeriennummer(TUSBDeviceThread &verbindung, const QString &serial)
{
    QString antwort;
    // A failure line ends the exchange like an answer, but its letters are no serial.
    if (verbindung.Austausch(MitPruefsumme(HFXSeriennummerBefehl(serial)), true, HFXZeitlimit, antwort)
        != Abgleich::Angenommen)
        return std::nullopt;
    return HFXSeriennummerAusAntwort(antwort);
}

} // namespace corvane

/*
 * Reads the history settings from the per-user store, opening the store on every read and falling
 * back to defaults when a value is missing or invalid.
 */
#include "history/verlaufswerte.h"

#include "settings/benutzerwerte.h"
#include "util/utils.h"

#include <QSettings>


namespace corvane {

namespace {

QVariant Lies(const char *schluessel)
{
#ifdef Q_OS_WIN
    // On Windows this is the native store under fixed organisation and application names;
    // elsewhere it is the INI file of TBenutzerwerte.
    QSettings speicher(QStringLiteral("Halvern GmbH&Co.KG"), QStringLiteral("Corvane"));
#else
    QSettings speicher(TBenutzerwerte::Ablage(), QSettings::IniFormat);
#endif
    speicher.beginGroup(QStringLiteral("Verlauf"));
    return speicher.value(QLatin1String(schluessel));
}

int Zahl(const char *schluessel, int vorgabe)
{
    int zahl = 0;
    // Text that TextAlsInteger rejects, or any number below 1, gives vorgabe; surrounding blanks
    // are trimmed first.
    return TextAlsInteger(Lies(schluessel).toString().trimmed(), zahl) && zahl >= 1 ? zahl : vorgabe;
}

} // namespace

bool TVerlaufswerte::Aufzeichnen()
{
    // INI files hold text: accept "false" as well as registry-style numbers.
    const QVariant wert = Lies("Aufzeichnen");
    // An absent key means recording is on.
    if (!wert.isValid())
        return true;
    int zahl = 0;
    if (TextAlsInteger(wert.toString().trimmed(), zahl))
        return zahl != 0;
    // Any text other than a number or "false" in any letter case, such as "true" or "no", counts
    // as on.
    return wert.toString().trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

int TVerlaufswerte::Abtastintervall() { return Zahl("Abtastintervall", 60); }
int TVerlaufswerte::Aufbewahrungstage() { return Zahl("Aufbewahrungstage", 400); }

} // namespace corvane

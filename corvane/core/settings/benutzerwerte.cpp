/*
 * Reads and writes per-user values in a QSettings store kept outside the settings file. On Windows
 * this is the native store under organisation and application name; elsewhere it is an INI file in
 * the generic config folder. Each accessor opens a fresh QSettings on a group ("Allgemein" unless
 * named) and reads one key with its default or writes one. It then lets the store go out of scope,
 * and QSettings writes pending changes back when destroyed. Boolean values pass through
 * AlsSchalter, so numbers and "true" both read correctly.
 */
#include "settings/benutzerwerte.h"

#include "util/utils.h"
#include "util/verschluesselung.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace corvane {

namespace {

const QString Organisation = QStringLiteral("Halvern GmbH&Co.KG");
const QString Anwendung = QStringLiteral("Corvane");

QString AblageVon(const QString &anwendung)
{
    // Example: with a config folder of ~/.config this gives ~/.config/<Organisation>/Corvane.conf.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(Organisation + QLatin1Char('/') + anwendung + QStringLiteral(".conf"));
}

// QSettings caches the config folder of the process on first use; opening the
// file by path follows XDG_CONFIG_HOME at every call, like everything else.
std::unique_ptr<QSettings> SpeicherVon(const QString &anwendung, const QString &gruppe)
{
#ifdef Q_OS_WIN
    auto speicher = std::make_unique<QSettings>(Organisation, anwendung);
#else
    auto speicher = std::make_unique<QSettings>(AblageVon(anwendung), QSettings::IniFormat);
#endif
    // Keys of every caller are relative to this group.
    speicher->beginGroup(gruppe);
    return speicher;
}

std::unique_ptr<QSettings> Oeffne(const QString &gruppe = QStringLiteral("Allgemein"))
{
    return SpeicherVon(Anwendung, gruppe);
}

// INI files hold text: accept "true" as well as registry-style numbers.
bool AlsSchalter(const QVariant &wert)
{
    int zahl = 0;
    // A text that parses as an integer counts as true when non-zero ("2" is true); anything else
    // goes through QVariant::toBool, which takes "true".
    if (TextAlsInteger(wert.toString(), zahl))
        return zahl != 0;
    return wert.toBool();
}

QVariant Lies(const char *schluessel, const QVariant &vorgabe)
{
    // Each read opens and closes its own store, so a change made elsewhere in the meantime is
    // seen.
    return Oeffne()->value(QLatin1String(schluessel), vorgabe);
}

void Schreib(const char *schluessel, const QVariant &wert)
{
    Oeffne()->setValue(QLatin1String(schluessel), wert);
}

} // namespace

QString TBenutzerwerte::Ablage() { return AblageVon(Anwendung); }

std::unique_ptr<QSettings> TBenutzerwerte::Speicher(const QString &gruppe) { return SpeicherVon(Anwendung, gruppe); }

std::unique_ptr<QSettings> TBenutzerwerte::HidTermSpeicher(const QString &gruppe)
{
    // Its own application name, so the terminal's values live in a store of their own next to the
    // main one.
    return SpeicherVon(QStringLiteral("HID Term"), gruppe);
}

// Without a stored key the language comes from StandardSprache().
QString TBenutzerwerte::Sprache() { return Lies("Sprache", StandardSprache()).toString(); }
void TBenutzerwerte::SetzeSprache(const QString &code) { Schreib("Sprache", code); }

TDateTime TBenutzerwerte::LetzteUpdatesuche()
{
    bool ok = false;
    const double wert = Lies("LetzteUpdatesuche", 0.0).toDouble(&ok);
    // A stored value that does not convert to a number gives 0.
    return ok ? wert : 0.0;
}
void TBenutzerwerte::SetzeLetzteUpdatesuche(TDateTime zeit) { Schreib("LetzteUpdatesuche", zeit); }

bool TBenutzerwerte::USBDurchNerimerlaubt()
{
    return AlsSchalter(Lies("USBDurchNerimerlaubt", false));
}

QString TBenutzerwerte::StandardPasswort() { return Lies("StandardPasswort", QStringLiteral("Quorbel")).toString(); }

QString TBenutzerwerte::Passphrase()
{
    // The default is built from the UTF-16 constant VorgabePassphrase.
    return Lies("Passphrase", QString::fromUtf16(VorgabePassphrase)).toString();
}

QString TBenutzerwerte::Zugangscode1() { return Lies("Zugangscode1", QStringLiteral("PlumberHatRot")).toString(); }

QString TBenutzerwerte::Zugangscode2()
{
    return Lies("Zugangscode2", QStringLiteral("Vork\u00e4stenoder")).toString();
}

TMetrikEinstellungen TBenutzerwerte::Metriken()
{
    const auto speicher = Oeffne(QStringLiteral("Metriken"));
    TMetrikEinstellungen werte;
    werte.Aktiv = AlsSchalter(speicher->value(QStringLiteral("Aktiv"), false));
    // Trimmed; an empty or missing address keeps the default loopback address.
    const QString adresse = speicher->value(QStringLiteral("Adresse")).toString().trimmed();
    if (!adresse.isEmpty())
        werte.Adresse = adresse;
    int port = 0;
    // The port must parse and lie in 1..65535, otherwise StandardPort stays: "70000" or "0" gives
    // 9464.
    if (TextAlsInteger(speicher->value(QStringLiteral("Port")).toString(), port) && port > 0 && port < 65536)
        werte.Port = quint16(port);
    return werte;
}

void TBenutzerwerte::SetzeMetriken(const TMetrikEinstellungen &werte)
{
    const auto speicher = Oeffne(QStringLiteral("Metriken"));
    // Stored as 1 or 0, which AlsSchalter reads back.
    speicher->setValue(QStringLiteral("Aktiv"), werte.Aktiv ? 1 : 0);
    speicher->setValue(QStringLiteral("Adresse"), werte.Adresse);
    speicher->setValue(QStringLiteral("Port"), int(werte.Port));
}

QString TBenutzerwerte::UpdateServer()
{
    return Lies("UpdateServer", QStringLiteral("http://update.halvern.example")).toString();
}

} // namespace corvane

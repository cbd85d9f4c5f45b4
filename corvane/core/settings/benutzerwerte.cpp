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
    speicher->beginGroup(gruppe);
    return speicher;
}

std::unique_ptr<QSettings> Oeffne() { return TBenutzerwerte::Speicher(QStringLiteral("Allgemein")); }

QVariant Lies(const char *schluessel, const QVariant &vorgabe)
{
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
    return SpeicherVon(QStringLiteral("HID Term"), gruppe);
}

QString TBenutzerwerte::Sprache() { return Lies("Sprache", StandardSprache()).toString(); }
void TBenutzerwerte::SetzeSprache(const QString &code) { Schreib("Sprache", code); }

TDateTime TBenutzerwerte::LetzteUpdatesuche()
{
    bool ok = false;
    const double wert = Lies("LetzteUpdatesuche", 0.0).toDouble(&ok);
    return ok ? wert : 0.0;
}
void TBenutzerwerte::SetzeLetzteUpdatesuche(TDateTime zeit) { Schreib("LetzteUpdatesuche", zeit); }

bool TBenutzerwerte::USBDurchNerimerlaubt()
{
    // INI files hold text: accept "true" as well as registry-style numbers.
    const QVariant wert = Lies("USBDurchNerimerlaubt", false);
    int zahl = 0;
    if (TextAlsInteger(wert.toString(), zahl))
        return zahl != 0;
    return wert.toBool();
}

QString TBenutzerwerte::StandardPasswort() { return Lies("StandardPasswort", QStringLiteral("Quorbel")).toString(); }

QString TBenutzerwerte::Passphrase()
{
    return Lies("Passphrase", QString::fromUtf16(VorgabePassphrase)).toString();
}

QString TBenutzerwerte::Zugangscode1() { return Lies("Zugangscode1", QStringLiteral("PlumberHatRot")).toString(); }

QString TBenutzerwerte::Zugangscode2()
{
    return Lies("Zugangscode2", QStringLiteral("Vork\u00e4stenoder")).toString();
}

} // namespace corvane

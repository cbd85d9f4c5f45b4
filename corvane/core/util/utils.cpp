/*
 * Stateless helpers for version text, number and colour parsing, command-line switches, paths,
 * font strings and host lookup. The colour table serves both directions: FarbeAlsText and
 * TextAlsFarbe search it first and fall back to "$"-hex, and FontToString and StringToFont use
 * that pair for the colour field. Language helpers combine the installed catalogue codes with the
 * system locale.
 */
#include "util/utils.h"

#include "corvane_version.h"
#include "util/uebersetzung.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>

namespace corvane {

void ShutdownMarkerSetzen(bool Setzen)
{
    const QString pfad = ShutdownMarkerPfad();
    if (!Setzen) {
        QFile::remove(pfad);
        return;
    }
    // mkpath creates the config folder when it is missing; opening with Truncate leaves an empty
    // file whether or not one existed, and a failed open is ignored.
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile datei(pfad);
    if (datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        datei.close();
}

QString ShutdownMarkerPfad()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Halvernshutdown"));
}

TVersionsinfo ProgrammVersion()
{
    return {version::Major, version::Minor, version::Release, version::Dateiflags};
}

int VersionAlsZahl(const TVersionsinfo &version)
{
    // The parts are joined as decimal text, e.g. 1, 0, 8 -> "108" -> 108; 1.12.3 and 11.2.3 both
    // give 1123. Text too long for int fails toInt and yields 0.
    const QString text = QString::number(version.Major) + QString::number(version.Minor)
                         + QString::number(version.Release);
    bool ok = false;
    const int zahl = text.toInt(&ok);
    return ok ? zahl : 0;
}

int VersionAlsZahl()
{
    return VersionAlsZahl(ProgrammVersion());
}

QString VersionAlsText(const TVersionsinfo &version)
{
    // Minor and release are written without a separator: 1, 0, 8 -> "V 1.08".
    QString text = QStringLiteral("V %1.%2%3").arg(version.Major).arg(version.Minor).arg(version.Release);
    if (version.Dateiflags == 2)
        text += QStringLiteral(" interne Testversion");
    else if (version.Dateiflags == 1)
        text += QStringLiteral(" Debugversion");
    return text;
}

QString VersionAlsText()
{
    return VersionAlsText(ProgrammVersion());
}

bool TextAlsInteger(const QString &text, int &wert)
{
    bool ok = false;
    int zahl = text.toInt(&ok, 10);
    // Hex is only tried when decimal parsing failed and the text starts with '$': "$FF" -> 255,
    // while "$FFFFFFFF" is read as uint and cast to -1.
    if (!ok && text.startsWith(QLatin1Char('$'))) {
        // The old runtime also took "$"-hex in integer fields (colours).
        const uint hex = QStringView(text).mid(1).toUInt(&ok, 16);
        zahl = static_cast<int>(hex);
    }
    if (ok)
        wert = zahl;
    return ok;
}

bool TextAlsFloat(const QString &text, double &wert)
{
    QString normiert = text;
    // The comma becomes a point before the C locale parses, so "1,234.5" turns into "1.234.5" and
    // fails; surrounding blanks are trimmed.
    normiert.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double zahl = QLocale::c().toDouble(normiert.trimmed(), &ok);
    if (!ok || !std::isfinite(zahl))
        return false;
    wert = zahl;
    return true;
}

bool ParameterVorhanden(const QStringList &argumente, const QString &Schalter, bool GrossKlein, bool MitPraefix)
{
    // A list holding only the program name never matches, even when that name equals the switch.
    if (argumente.size() <= 1)
        return false;
    const Qt::CaseSensitivity art = GrossKlein ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &argument : argumente) {
        if (argument.compare(Schalter, art) == 0)
            return true;
        // The prefixed form must be exactly one character longer, so "-x" matches "x" but "--x"
        // does not.
        if (MitPraefix && argument.size() == Schalter.size() + 1
            && (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/')))
            && QStringView(argument).mid(1).compare(Schalter, art) == 0)
            return true;
    }
    return false;
}

bool ParameterVorhanden(const QString &Schalter, bool GrossKlein, bool MitPraefix)
{
    return ParameterVorhanden(QCoreApplication::arguments(), Schalter, GrossKlein, MitPraefix);
}

QString OhneLeerzeichen(const QString &text)
{
    QString ergebnis = text;
    ergebnis.remove(QLatin1Char(' '));
    return ergebnis;
}

QString ProgrammOrdner()
{
    QString ordner = QCoreApplication::applicationDirPath();
    if (!ordner.endsWith(QLatin1Char('/')))
        ordner += QLatin1Char('/');
    return ordner;
}

QString PfadRelativZumProgramm(const QString &pfad, const QString &programmordner)
{
    if (programmordner.isEmpty())
        return pfad;
    QString ordner = programmordner;
    // A separator is added only when neither '/' nor '\\' ends the folder; every case-sensitive
    // occurrence is then removed, not only a leading one.
    if (!ordner.endsWith(QLatin1Char('/')) && !ordner.endsWith(QLatin1Char('\\')))
        ordner += QLatin1Char('/');
    QString ergebnis = pfad;
    ergebnis.remove(ordner, Qt::CaseSensitive);
    return ergebnis;
}

QString PfadRelativZumProgramm(const QString &pfad)
{
    return PfadRelativZumProgramm(pfad, ProgrammOrdner());
}

namespace {

struct TFarbname {
    quint32 Wert;
    const char *Name;
};

// Sets the top byte: Systemfarbe(8) = 0xFF000008, the default colour of TSchrift.
constexpr quint32 Systemfarbe(quint32 index) { return 0xFF000000u | index; }

// The 52 colour identifiers in their traditional order; the first name of a
// value wins when writing.
constexpr TFarbname Farbnamen[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {Systemfarbe(10), "clActiveBorder"},
    {Systemfarbe(2), "clActiveCaption"},
    {Systemfarbe(12), "clAppWorkSpace"},
    {Systemfarbe(1), "clBackground"},
    {Systemfarbe(15), "clBtnFace"},
    {Systemfarbe(20), "clBtnHighlight"},
    {Systemfarbe(16), "clBtnShadow"},
    {Systemfarbe(18), "clBtnText"},
    {Systemfarbe(9), "clCaptionText"},
    {Systemfarbe(27), "clGradientActiveCaption"},
    {Systemfarbe(28), "clGradientInactiveCaption"},
    {Systemfarbe(17), "clGrayText"},
    {Systemfarbe(13), "clHighlight"},
    {Systemfarbe(14), "clHighlightText"},
    {Systemfarbe(26), "clHotLight"},
    {Systemfarbe(11), "clInactiveBorder"},
    {Systemfarbe(3), "clInactiveCaption"},
    {Systemfarbe(19), "clInactiveCaptionText"},
    {Systemfarbe(24), "clInfoBk"},
    {Systemfarbe(23), "clInfoText"},
    {Systemfarbe(4), "clMenu"},
    {Systemfarbe(30), "clMenuBar"},
    {Systemfarbe(29), "clMenuHighlight"},
    {Systemfarbe(7), "clMenuText"},
    {Systemfarbe(0), "clScrollBar"},
    {Systemfarbe(21), "cl3DDkShadow"},
    {Systemfarbe(22), "cl3DLight"},
    {Systemfarbe(5), "clWindow"},
    {Systemfarbe(6), "clWindowFrame"},
    {Systemfarbe(8), "clWindowText"},
    {0x20000000, "clDefault"},
    {0x1FFFFFFF, "clNone"},
};
static_assert(std::size(Farbnamen) == 52);

} // namespace

QString FarbeAlsText(quint32 farbe)
{
    for (const TFarbname &eintrag : Farbnamen) {
        if (eintrag.Wert == farbe)
            return QString::fromLatin1(eintrag.Name);
    }
    // Values not in the table: 0x123 -> "$00000123".
    return QLatin1Char('$') + QString::number(farbe, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

bool TextAlsFarbe(const QString &text, quint32 &farbe)
{
    // Names match in any case and are tried before numbers; a decimal -1 becomes 0xFFFFFFFF.
    for (const TFarbname &eintrag : Farbnamen) {
        if (text.compare(QLatin1String(eintrag.Name), Qt::CaseInsensitive) == 0) {
            farbe = eintrag.Wert;
            return true;
        }
    }
    bool ok = false;
    if (text.startsWith(QLatin1Char('$'))) {
        const uint wert = QStringView(text).mid(1).toUInt(&ok, 16);
        if (ok)
            farbe = wert;
        return ok;
    }
    const int wert = text.toInt(&ok, 10);
    if (ok)
        farbe = static_cast<quint32>(wert);
    return ok;
}

void StringToFont(const QString &text, TSchrift &schrift)
{
    qsizetype komma = text.indexOf(QLatin1Char(','));
    if (komma < 0)
        return;
    schrift.Name = text.left(komma);
    QString rest = text.mid(komma + 1);

    komma = rest.indexOf(QLatin1Char(','));
    if (komma < 0)
        return;
    bool ok = false;
    const int groesse = rest.left(komma).toInt(&ok, 10);
    if (!ok)
        return;
    schrift.Groesse = groesse;
    rest = rest.mid(komma + 1);

    // The style field must be exactly four characters before the next comma, which also keeps
    // rest[0..3] in range. Example: "Arial,10,1010,clRed" sets bold and underlined, and colour
    // 0x0000FF.
    if (rest.indexOf(QLatin1Char(',')) != 4)
        return;
    const auto an = [&rest](int i) { return rest[i] == QLatin1Char('1'); };
    schrift.Fett = an(0);
    schrift.Kursiv = an(1);
    schrift.Unterstrichen = an(2);
    schrift.Durchgestrichen = an(3);
    // A colour that does not parse leaves Farbe as it was, while name, size and style stay
    // applied.
    TextAlsFarbe(rest.mid(5), schrift.Farbe);
}

QString FontToString(const TSchrift &schrift)
{
    const auto ziffer = [](bool an) { return an ? QLatin1Char('1') : QLatin1Char('0'); };
    QString stil;
    stil += ziffer(schrift.Fett);
    stil += ziffer(schrift.Kursiv);
    stil += ziffer(schrift.Unterstrichen);
    stil += ziffer(schrift.Durchgestrichen);
    // Writes the same four fields in the order StringToFont reads them.
    return schrift.Name + QLatin1Char(',') + QString::number(schrift.Groesse) + QLatin1Char(',') + stil
           + QLatin1Char(',') + FarbeAlsText(schrift.Farbe);
}

void EmailFusszeileAnhaengen(QStringList &text)
{
    text << QString() << QString() << Uebersetze("Diese Email wurde automatisch durch Corvane erstellt");
}

bool HostnameZuIPAdresse(const QString &name, QString &adresse)
{
    if (name.trimmed().isEmpty())
        return false;
    // fromName blocks until the resolver answers.
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError)
        return false;
    for (const QHostAddress &eintrag : info.addresses()) {
        bool istIPv4 = false;
        const quint32 wert = eintrag.toIPv4Address(&istIPv4);
        // Takes the first IPv4 address in the resolver's order and skips the others, e.g. IPv6
        // entries.
        if (istIPv4 && eintrag.protocol() == QAbstractSocket::IPv4Protocol) {
            adresse = QHostAddress(wert).toString();
            return true;
        }
    }
    return false;
}

QString StandardSprache(const QString &aktuelleSprache, const QStringList &installierte)
{
    for (const QString &code : installierte) {
        // A substring test over the installed codes in their given order: "de" is found in
        // "de_DE". Empty codes are skipped because every string contains the empty string.
        if (!code.isEmpty() && aktuelleSprache.contains(code))
            return code;
    }
    return QStringLiteral("en");
}

QStringList InstallierteSprachen() { return InstallierteSprachen(KatalogOrdner()); }

QString StandardSprache()
{
    return StandardSprache(QLocale::system().name(), InstallierteSprachen());
}

} // namespace corvane

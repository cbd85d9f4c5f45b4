/*
 * Builds the parallel name and code lists of TGTLanguageList. Each code is turned into an English
 * name, then translated through UebersetzeSprachname, and appended together with its code, so
 * index i of both lists always belongs together. LoadLanguages picks the source of codes,
 * SetInstalledOnly reloads on change, and the two lookups search one list and return the other
 * list's entry at the same index.
 */
#include "util/sprachliste.h"

#include "util/uebersetzung.h"

#include <QLocale>

namespace corvane {

namespace {

struct TSprache {
    const char *Englisch;
    const char *Code;
};

constexpr TSprache FesteSprachen[] = {
    {SN_("Danish"), "da"}, {SN_("German"), "de"}, {SN_("English"), "en"},   {SN_("Spanish"), "es"},
    {SN_("French"), "fr"}, {SN_("Italian"), "it"}, {SN_("Dutch"), "nl"},    {SN_("Norwegian"), "no"},
    {SN_("Russian"), "ru"}, {SN_("Swedish"), "sv"},
};

} // namespace

TGTLanguageList::TGTLanguageList(TInstallierte installierte)
    : FInstallierte(std::move(installierte))
{
    // An empty function is replaced by one that asks KatalogOrdner on every call, so a later
    // SetzeKatalogOrdner takes effect at the next LoadLanguages.
    if (!FInstallierte)
        FInstallierte = [] { return InstallierteSprachen(KatalogOrdner()); };
    LoadLanguages();
}

QString TGTLanguageList::EnglischerName(const QString &code)
{
    // The fixed table is searched before QLocale, so its codes always yield the SN_-marked name
    // that the languages catalogue has keys for.
    for (const TSprache &s : FesteSprachen)
        if (code == QLatin1String(s.Code))
            return QString::fromLatin1(s.Englisch);
    const QLocale ort(code);
    // QLocale maps a code it cannot parse to the C locale; returning the code itself then shows
    // e.g. "xx" instead of the name of C.
    if (ort.language() == QLocale::C)
        return code;
    return QLocale::languageToString(ort.language());
}

void TGTLanguageList::Hinzufuegen(const QString &code)
{
    fNames << UebersetzeSprachname(EnglischerName(code));
    fCodes << code;
}

void TGTLanguageList::LoadLanguages()
{
    fNames.clear();
    fCodes.clear();
    if (!fInstalledOnly) {
        for (const TSprache &s : FesteSprachen)
            Hinzufuegen(QString::fromLatin1(s.Code));
        return;
    }
    const QStringList installierte = FInstallierte();
    for (const QString &code : installierte)
        Hinzufuegen(code);
    // English is appended after the installed codes only when it is not among them, so it appears
    // exactly once.
    if (!installierte.contains(QStringLiteral("en")))
        Hinzufuegen(QStringLiteral("en"));
}

void TGTLanguageList::SetInstalledOnly(bool wert)
{
    if (wert == fInstalledOnly)
        return;
    fInstalledOnly = wert;
    LoadLanguages();
}

QString TGTLanguageList::NameZuCode(const QString &name) const
{
    const qsizetype i = fNames.indexOf(name);
    return i < 0 ? QString() : fCodes.at(i);
}

QString TGTLanguageList::CodeZuName(const QString &code) const
{
    if (code.isEmpty())
        return {};
    qsizetype i = fCodes.indexOf(code);
    // Only codes longer than two characters fall back to their first two: "de_AT" finds "de",
    // while a missing "d" finds nothing.
    if (i < 0 && code.size() > 2)
        i = fCodes.indexOf(code.left(2));
    return i < 0 ? QString() : fNames.at(i);
}

} // namespace corvane

/*
 * Builds picture folder paths and reads or replaces the size suffix of picture file names.
 * BildOrdner joins the program folder, "Pictures/" and the type subfolder that BildUnterordner
 * picks from a fixed table. BildgroesseAusPfad and BildInGroesse handle the suffix.
 */
#include "charger/ladegeraetbilder.h"

#include <algorithm>

namespace corvane {

namespace {

struct TBildordner {
    TUSBKind Art;
    const char *Ordner;
};

constexpr TBildordner Bildordner[] = {
    {TFunkModul, "Funk Modul"},
    {TKelvor, "Kelvor Expert"},
    {TVolmarHF, "Volmar HF"},
    {TVolmarCompact, "Volmar Compact"},
    {TVolmarHFX, "Volmar"},
};

// Compact variants whose pictures lie with the HFX's.
bool ImVolmarOrdner(TVolmarCompactart compactart)
{
    return compactart == CA_BC_US || compactart == CA_BC_3KW || compactart == CA_BC_2KW;
}

} // namespace

QString BildUnterordner(TUSBKind art, TVolmarCompactart compactart)
{
    // Checked before the table, which would otherwise give these Compact variants "Volmar
    // Compact".
    if (art == TVolmarCompact && ImVolmarOrdner(compactart))
        return QStringLiteral("Volmar");
    for (const TBildordner &eintrag : Bildordner)
        if (eintrag.Art == art)
            return QLatin1String(eintrag.Ordner);
    // A type missing from the table gives an empty subfolder.
    return {};
}

QString BildOrdner(const QString &programmordner, TUSBKind art, TVolmarCompactart compactart)
{
    QString ordner = programmordner;
    // An empty program folder gets no slash, so the result is the relative "Pictures/".
    if (!ordner.isEmpty() && !ordner.endsWith(QLatin1Char('/')))
        ordner += QLatin1Char('/');
    ordner += QStringLiteral("Pictures/");
    const QString unterordner = BildUnterordner(art, compactart);
    if (!unterordner.isEmpty())
        ordner += unterordner + QLatin1Char('/');
    return ordner;
}

QString BildgroesseAusPfad(const QString &pfad)
{
    for (const char *groesse : {BildKlein, BildMittel, BildGross})
        if (pfad.endsWith(QLatin1String(groesse)))
            return QLatin1String(groesse);
    return {};
}

QString BildInGroesse(const QString &pfad, const QString &groesse)
{
    // The file name starts after the last separator of either kind. With neither, both lookups
    // give -1 and the name starts at 0. E.g. "a_b/x_small.gif" is cut at the underscore after "x"
    // and becomes "a_b/x" + groesse.
    const qsizetype name = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype strich = pfad.indexOf(QLatin1Char('_'), name);
    return (strich < 0 ? pfad : pfad.left(strich)) + groesse;
}

} // namespace corvane

/*
 * Turns one typed settings value into its stored text and back, chosen by its text form.
 * SchreibeWert picks the section's matching writer, enciphering secret texts and making program
 * paths relative. LiesWert picks the matching typed reader of the document and undoes those steps.
 * The table templates call both for each row, so a value is read back in the form it was written.
 */
#include "settings/schluesseltabelle.h"

#include "util/utils.h"
#include "util/verschluesselung.h"

#include <QDir>

namespace corvane {

namespace {

// Stored relative to the program folder; absolute paths (pictures elsewhere)
// and empty values stay as they are.
QString MitProgrammordner(const QString &gespeichert, const QString &programmordner)
{
    // With program folder "C:\Prog\", "Bilder\a.png" becomes "C:\Prog\Bilder\a.png"; an empty
    // value stays empty rather than turning into the folder itself.
    if (gespeichert.isEmpty() || QDir::isAbsolutePath(gespeichert))
        return gespeichert;
    return programmordner + gespeichert;
}

} // namespace

void SchreibeWert(TEinstellungsAbschnitt &ziel, const QString &schluessel, TTextform form, const TWert &wert,
                  const TUmfeld &umfeld)
{
    switch (form) {
    case TTextform::Ganzzahl:
    // std::get throws std::bad_variant_access when the TWert does not hold the alternative of the
    // form; rows built through Zeile always hold the matching one.
    case TTextform::Farbe: ziel.Schreibe(schluessel, std::get<int>(wert)); break;
    case TTextform::Schalter: ziel.SchreibeBoolean(schluessel, std::get<bool>(wert)); break;
    case TTextform::Kommazahl: ziel.SchreibeFloat(schluessel, std::get<double>(wert)); break;
    case TTextform::Text: ziel.Schreibe(schluessel, std::get<QString>(wert)); break;
    case TTextform::Geheimtext:
        ziel.Schreibe(schluessel, VerschluesselnMitPasswort(std::get<QString>(wert), umfeld.Passphrase));
        break;
    case TTextform::Programmpfad:
        ziel.Schreibe(schluessel, PfadRelativZumProgramm(std::get<QString>(wert), umfeld.Programmordner));
        break;
    }
}

TWert LiesWert(const TLesestelle &quelle, const QString &schluessel, TTextform form, const TWert &vorgabe)
{
    const TEinstellungsDokument &xml = quelle.Dokument;
    const QString &abschnitt = quelle.Abschnitt;
    switch (form) {
    case TTextform::Ganzzahl:
    case TTextform::Farbe: return LeseEinstellungInteger(xml, abschnitt, schluessel, std::get<int>(vorgabe));
    case TTextform::Schalter: return LeseEinstellungBoolean(xml, abschnitt, schluessel, std::get<bool>(vorgabe));
    case TTextform::Kommazahl: return LeseEinstellungFloat(xml, abschnitt, schluessel, std::get<double>(vorgabe));
    case TTextform::Text: return LeseEinstellungString(xml, abschnitt, schluessel, std::get<QString>(vorgabe));
    case TTextform::Geheimtext: {
        // A missing key gives the default, a damaged one the empty text.
        QString gespeichert;
        return SucheEinstellung(xml, abschnitt, schluessel, gespeichert)
                   ? EntschluesselnMitPasswort(gespeichert, quelle.Umfeld.Passphrase)
                   : std::get<QString>(vorgabe);
    }
    case TTextform::Programmpfad:
        return MitProgrammordner(LeseEinstellungString(xml, abschnitt, schluessel, std::get<QString>(vorgabe)),
                                 quelle.Umfeld.Programmordner);
    }
    // Reached only with a form value outside the enumeration, such as a cast integer; the default
    // comes back unchanged.
    return vorgabe;
}

} // namespace corvane

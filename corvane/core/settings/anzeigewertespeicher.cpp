/*
 * Builds one table of settings keys for a tile layout and uses it both to write and to read a
 * TAngezeigteWerte, so key names, order and defaults stay the same in both directions. The table
 * is built once, on first use, and then kept. AnzeigewerteSchluessel lists its names. Saving and
 * loading hand the table to the generic SchreibeSchluessel and LiesSchluessel, with a
 * default-built TUmfeld.
 */
#include "settings/anzeigewertespeicher.h"

#include "settings/schluesseltabelle.h"

namespace corvane {

namespace {

using W = TAngezeigteWerte;
using I = TAnzeigeInformationen;

// Default of every integer key when it is missing or unreadable.
constexpr int VorgabeZahl = 10;
constexpr bool VorgabeSchalter = true;

// Pairs a label name with the member pointer of that label's TAnzeigeInformationen in the record.
struct TBeschriftung {
    const char *Name;
    TAnzeigeInformationen TAngezeigteWerte::*Feld;
};

// Writing order of the labels; not the order of the record.
constexpr TBeschriftung Beschriftungsreihenfolge[] = {
    {"Name", &W::Name},
    {"Name2", &W::Name2},
    {"LetzterKontakt", &W::LetzterKontakt},
    {"Gruppe", &W::Gruppe},
    {"Strom", &W::Strom},
    {"Spannung", &W::Spannung},
    {"Temperatur", &W::Temperatur},
    {"Ladezeit", &W::Ladezeit},
    {"Betriebszeit", &W::Betriebszeit},
    {"Zustand", &W::Zustand},
    {"Nenndaten", &W::Nenndaten},
    {"Seriennummer", &W::Seriennummer},
    {"Softwareversion", &W::Softwareversion},
};

// Example: Name("Strom") gives "AngezeigteWerte.Strom".
QString Name(const char *teil) { return QStringLiteral("AngezeigteWerte.") + QLatin1String(teil); }

// The 62 keys in writing order, four of them per label.
TSchluesseltabelle<W> ErzeugeTabelle()
{
    // Nine layout keys here, four for each of the 13 labels (52), and ShowAsRahmen last: 62 in
    // all.
    TSchluesseltabelle<W> t{
        Ganzzahl(Name("Fensterposition.Left"), VorgabeZahl, &W::Fensterposition, &I::Left),
        Ganzzahl(Name("Fensterposition.Top"), VorgabeZahl, &W::Fensterposition, &I::Top),
        Schalter(Name("PositionenEingestellt"), VorgabeSchalter, &W::PositionenEingestellt),
        Ganzzahl(Name("Panel.Height"), VorgabeZahl, &W::Panel, &I::Height),
        Ganzzahl(Name("Panel.Width"), VorgabeZahl, &W::Panel, &I::Width),
        Ganzzahl(Name("Image.Left"), VorgabeZahl, &W::Image, &I::Left),
        Ganzzahl(Name("Image.Top"), VorgabeZahl, &W::Image, &I::Top),
        Ganzzahl(Name("Image.Height"), VorgabeZahl, &W::Image, &I::Height),
        Ganzzahl(Name("Image.Width"), VorgabeZahl, &W::Image, &I::Width),
    };
    for (const TBeschriftung &b : Beschriftungsreihenfolge) {
        const QString basis = Name(b.Name);
        t.push_back(Ganzzahl(basis + QStringLiteral(".Left"), VorgabeZahl, b.Feld, &I::Left));
        t.push_back(Ganzzahl(basis + QStringLiteral(".Top"), VorgabeZahl, b.Feld, &I::Top));
        t.push_back(Schalter(basis + QStringLiteral(".Visible"), VorgabeSchalter, b.Feld, &I::Visible));
        // A font key defaults to an empty string.
        t.push_back(Text(basis + QStringLiteral(".Schriftart"), QString(), b.Feld, &I::Schriftart));
    }
    t.push_back(Schalter(Name("ShowAsRahmen"), VorgabeSchalter, &W::ShowAsRahmen));
    return t;
}

const TSchluesseltabelle<W> &Tabelle()
{
    // Function-local static: built once, thread-safely, and shared by every later call.
    static const TSchluesseltabelle<W> tabelle = ErzeugeTabelle();
    return tabelle;
}

} // namespace

QStringList AnzeigewerteSchluessel()
{
    QStringList namen;
    for (const TSchluessel<W> &s : Tabelle())
        namen << s.Name;
    return namen;
}

void SpeicherAngezeigteWerte(const TAngezeigteWerte &werte, TEinstellungsAbschnitt &ziel)
{
    SchreibeSchluessel(ziel, Tabelle(), werte, TUmfeld());
}

void LadeAngezeigteWerte(TAngezeigteWerte &werte, const TEinstellungsDokument &xml, const QString &Abschnitt)
{
    const TUmfeld umfeld;
    LiesSchluessel({xml, Abschnitt, umfeld}, Tabelle(), werte);
}

} // namespace corvane

#include "settings/anzeigewertespeicher.h"

#include "util/utils.h"

#include <vector>

namespace corvane {

namespace {

enum class TFeld { Left, Top, Height, Width, Visible, Schriftart, PositionenEingestellt, ShowAsRahmen };

struct TSchluessel {
    QString Name;
    TAnzeigeInformationen TAngezeigteWerte::*Element; // null for the two flags of the record
    TFeld Feld;
};

struct TBeschriftung {
    const char *Name;
    TAnzeigeInformationen TAngezeigteWerte::*Element;
};

// Writing order of the labels; not the order of the record.
constexpr TBeschriftung Beschriftungsreihenfolge[] = {
    {"Name", &TAngezeigteWerte::Name},
    {"Name2", &TAngezeigteWerte::Name2},
    {"LetzterKontakt", &TAngezeigteWerte::LetzterKontakt},
    {"Gruppe", &TAngezeigteWerte::Gruppe},
    {"Strom", &TAngezeigteWerte::Strom},
    {"Spannung", &TAngezeigteWerte::Spannung},
    {"Temperatur", &TAngezeigteWerte::Temperatur},
    {"Ladezeit", &TAngezeigteWerte::Ladezeit},
    {"Betriebszeit", &TAngezeigteWerte::Betriebszeit},
    {"Zustand", &TAngezeigteWerte::Zustand},
    {"Nenndaten", &TAngezeigteWerte::Nenndaten},
    {"Seriennummer", &TAngezeigteWerte::Seriennummer},
    {"Softwareversion", &TAngezeigteWerte::Softwareversion},
};

std::vector<TSchluessel> ErzeugeSchluessel()
{
    const auto name = [](const char *teil) { return QStringLiteral("AngezeigteWerte.") + QLatin1String(teil); };
    std::vector<TSchluessel> liste{
        {name("Fensterposition.Left"), &TAngezeigteWerte::Fensterposition, TFeld::Left},
        {name("Fensterposition.Top"), &TAngezeigteWerte::Fensterposition, TFeld::Top},
        {name("PositionenEingestellt"), nullptr, TFeld::PositionenEingestellt},
        {name("Panel.Height"), &TAngezeigteWerte::Panel, TFeld::Height},
        {name("Panel.Width"), &TAngezeigteWerte::Panel, TFeld::Width},
        {name("Image.Left"), &TAngezeigteWerte::Image, TFeld::Left},
        {name("Image.Top"), &TAngezeigteWerte::Image, TFeld::Top},
        {name("Image.Height"), &TAngezeigteWerte::Image, TFeld::Height},
        {name("Image.Width"), &TAngezeigteWerte::Image, TFeld::Width},
    };
    for (const TBeschriftung &b : Beschriftungsreihenfolge) {
        const QString basis = name(b.Name);
        liste.push_back({basis + QStringLiteral(".Left"), b.Element, TFeld::Left});
        liste.push_back({basis + QStringLiteral(".Top"), b.Element, TFeld::Top});
        liste.push_back({basis + QStringLiteral(".Visible"), b.Element, TFeld::Visible});
        liste.push_back({basis + QStringLiteral(".Schriftart"), b.Element, TFeld::Schriftart});
    }
    liste.push_back({name("ShowAsRahmen"), nullptr, TFeld::ShowAsRahmen});
    return liste;
}

const std::vector<TSchluessel> &Schluessel()
{
    static const std::vector<TSchluessel> liste = ErzeugeSchluessel();
    return liste;
}

constexpr int VorgabeZahl = 10;
constexpr bool VorgabeSchalter = true;

// Works on const and non-const records alike.
template <typename Info>
auto Zahl(Info &info, TFeld feld) -> decltype(&info.Left)
{
    switch (feld) {
    case TFeld::Left: return &info.Left;
    case TFeld::Top: return &info.Top;
    case TFeld::Height: return &info.Height;
    case TFeld::Width: return &info.Width;
    default: return nullptr;
    }
}

template <typename Werte>
auto Schalter(Werte &werte, const TSchluessel &s) -> decltype(&werte.ShowAsRahmen)
{
    switch (s.Feld) {
    case TFeld::Visible: return &(werte.*s.Element).Visible;
    case TFeld::PositionenEingestellt: return &werte.PositionenEingestellt;
    case TFeld::ShowAsRahmen: return &werte.ShowAsRahmen;
    default: return nullptr;
    }
}

} // namespace

QStringList AnzeigewerteSchluessel()
{
    QStringList namen;
    for (const TSchluessel &s : Schluessel())
        namen << s.Name;
    return namen;
}

void SpeicherAngezeigteWerte(const TAngezeigteWerte &werte, TEinstellungsAbschnitt &ziel)
{
    for (const TSchluessel &s : Schluessel()) {
        if (s.Feld == TFeld::Schriftart)
            ziel.Schreibe(s.Name, (werte.*s.Element).Schriftart);
        else if (const bool *schalter = Schalter(werte, s))
            ziel.SchreibeBoolean(s.Name, *schalter);
        else
            ziel.Schreibe(s.Name, static_cast<int>(*Zahl(werte.*s.Element, s.Feld)));
    }
}

void LadeAngezeigteWerte(TAngezeigteWerte &werte, const TEinstellungsDokument &xml, const QString &Abschnitt)
{
    for (const TSchluessel &s : Schluessel()) {
        if (s.Feld == TFeld::Schriftart)
            (werte.*s.Element).Schriftart = LeseEinstellungString(xml, Abschnitt, s.Name, QString());
        else if (bool *schalter = Schalter(werte, s))
            *schalter = LeseEinstellungBoolean(xml, Abschnitt, s.Name, VorgabeSchalter);
        else
            *Zahl(werte.*s.Element, s.Feld) = LeseEinstellungInteger(xml, Abschnitt, s.Name, VorgabeZahl);
    }
}

} // namespace corvane

/*
 * Builds the starting layout of a new tile. The panel is a fixed 220 by 440 and the image has a
 * fixed position. The thirteen labels come from a table of member pointers, so one loop sets each
 * label's position, font and visibility.
 */
#include "charger/anzeigewerte.h"

namespace corvane {

namespace {
struct Startposition {
    TAnzeigeInformationen TAngezeigteWerte::*Feld;
    qint32 Left;
    qint32 Top;
    const char *Schriftart;
};

// Each row gives a label, its left and top, and its font. Height and Width stay 0. Only Name and
// Name2 carry a font text; an empty text keeps the label's font.
constexpr Startposition Startpositionen[] = {
    {&TAngezeigteWerte::Name, 39, 11, "Tahoma,14,1000,clBlack"},
    {&TAngezeigteWerte::Name2, 40, 40, "Tahoma,8,0000,clBlack"},
    {&TAngezeigteWerte::Gruppe, 40, 60, ""},
    {&TAngezeigteWerte::Seriennummer, 40, 80, ""},
    {&TAngezeigteWerte::Softwareversion, 40, 260, ""},
    {&TAngezeigteWerte::Nenndaten, 40, 280, ""},
    {&TAngezeigteWerte::Spannung, 40, 300, ""},
    {&TAngezeigteWerte::Strom, 40, 320, ""},
    {&TAngezeigteWerte::Temperatur, 40, 340, ""},
    {&TAngezeigteWerte::Zustand, 40, 360, ""},
    {&TAngezeigteWerte::Ladezeit, 40, 380, ""},
    {&TAngezeigteWerte::Betriebszeit, 40, 400, ""},
    {&TAngezeigteWerte::LetzterKontakt, 40, 419, ""},
};
} // namespace

TAngezeigteWerte InitialeAnzeigewerte(TUSBKind art)
{
    TAngezeigteWerte werte;
    werte.Panel.Height = 440;
    werte.Panel.Width = 220;
    werte.Image = {60, 200, 155, 107, QString(), false};
    // The radio adapter has nothing to show but its serial number.
    const bool alleSichtbar = art != TFunkModul;
    for (const Startposition &p : Startpositionen) {
        TAnzeigeInformationen &feld = werte.*p.Feld;
        feld.Left = p.Left;
        feld.Top = p.Top;
        feld.Schriftart = QString::fromLatin1(p.Schriftart);
        // For art == TFunkModul, comparing member pointers leaves only Seriennummer visible; for
        // every other type each label is visible.
        feld.Visible = alleSichtbar || p.Feld == &TAngezeigteWerte::Seriennummer;
    }
    werte.ShowAsRahmen = false;
    werte.PositionenEingestellt = true;
    return werte;
}

} // namespace corvane

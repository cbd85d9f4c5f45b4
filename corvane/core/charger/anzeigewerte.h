#pragma once

#include "charger/datentypen.h"

#include <QString>

namespace corvane {

// One element of a tile: position, size, label font and visibility.
struct TAnzeigeInformationen {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Height = 0;
    qint32 Width = 0;
    QString Schriftart; // font text form; empty keeps the label's font
    bool Visible = false;

    friend bool operator==(const TAnzeigeInformationen &, const TAnzeigeInformationen &) = default;
};

// The layout of one tile. Copies are plain value copies.
struct TAngezeigteWerte {
    TAnzeigeInformationen Fensterposition;
    TAnzeigeInformationen Panel;
    TAnzeigeInformationen Image;
    TAnzeigeInformationen Name;
    TAnzeigeInformationen Name2;
    TAnzeigeInformationen Gruppe;
    TAnzeigeInformationen LetzterKontakt;
    TAnzeigeInformationen Strom;
    TAnzeigeInformationen Spannung;
    TAnzeigeInformationen Temperatur;
    TAnzeigeInformationen Ladezeit;
    TAnzeigeInformationen Betriebszeit;
    TAnzeigeInformationen Zustand;
    TAnzeigeInformationen Nenndaten;
    TAnzeigeInformationen Seriennummer;
    TAnzeigeInformationen Softwareversion;
    QString Bildgroesse; // "_small.gif", "_medium.gif" or "_large.gif"; memory only
    bool ShowAsRahmen = false;
    bool PositionenEingestellt = false;

    friend bool operator==(const TAngezeigteWerte &, const TAngezeigteWerte &) = default;
};

// The thirteen text labels of a tile, in the order of the record.
inline constexpr TAnzeigeInformationen TAngezeigteWerte::*Beschriftungen[] = {
    &TAngezeigteWerte::Name,       &TAngezeigteWerte::Name2,         &TAngezeigteWerte::Gruppe,
    &TAngezeigteWerte::LetzterKontakt, &TAngezeigteWerte::Strom,     &TAngezeigteWerte::Spannung,
    &TAngezeigteWerte::Temperatur, &TAngezeigteWerte::Ladezeit,      &TAngezeigteWerte::Betriebszeit,
    &TAngezeigteWerte::Zustand,    &TAngezeigteWerte::Nenndaten,     &TAngezeigteWerte::Seriennummer,
    &TAngezeigteWerte::Softwareversion,
};

// The layout a new charger record of type `art` starts with.
TAngezeigteWerte InitialeAnzeigewerte(TUSBKind art);

} // namespace corvane

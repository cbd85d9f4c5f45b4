#pragma once

#include "charger/ladezustand.h"

#include <QColor>

namespace corvane {

// The stored colour form (0x00BBGGRR, or 0xFF0000nn for system colour nn) as
// a QColor. System colours take the values of the classic desktop scheme, so
// that a page or a tile looks the same on every machine; an unknown system
// colour is black.
QColor AlsQColor(quint32 farbe);
// Back to the stored form (always an RGB value).
quint32 AlsFarbwert(const QColor &farbe);

// The colour a tile paints for a traffic-light colour of the core.
QColor AmpelQColor(TAmpelfarbe farbe);

// Named colours of the tiles.
inline constexpr quint32 clBtnFace = 0xFF00000F;
inline constexpr quint32 clWindow = 0xFF000005;
inline constexpr quint32 clGradientActiveCaption = 0xFF00001B;
inline constexpr quint32 clWeiss = 0x00FFFFFF;

} // namespace corvane

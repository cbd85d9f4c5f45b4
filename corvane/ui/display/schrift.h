#pragma once

#include "util/utils.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace corvane {

// The font of a tile label before any stored font text is applied.
QFont StandardSchrift();

// The font text form and Qt's fonts. Sizes are points; a negative size is a
// height in pixels, as the stored form allows. Sizes are held to what a
// screen can show, so a damaged font text cannot make a label enormous.
TSchrift AlsTSchrift(const QFont &schrift, const QColor &farbe);
QFont AlsQFont(const TSchrift &schrift);

// The font text of a widget's font and text colour.
QString SchriftAlsText(const QWidget *widget);
// Applies a font text to a widget's font and text colour as far as it reads.
void WendeSchriftAn(QWidget *widget, const QString &text);

} // namespace corvane

/*
 * Converts between Qt fonts with a text colour and the stored TSchrift form, and reads or applies
 * that form for a widget. On the way into Qt, sizes above 400 points or pixels are cut to 400.
 */
#include "display/schrift.h"

#include "display/farben.h"

#include <QWidget>

#include <algorithm>

namespace corvane {

namespace {
constexpr int GroessteSchrift = 400;
}

QFont StandardSchrift()
{
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPointSize(8);
    return schrift;
}

TSchrift AlsTSchrift(const QFont &schrift, const QColor &farbe)
{
    TSchrift t;
    t.Name = schrift.family();
    // A font set in pixels reports a point size of -1, so its pixel height is stored as a negative
    // size.
    t.Groesse = schrift.pointSize() > 0 ? schrift.pointSize() : -schrift.pixelSize();
    t.Fett = schrift.bold();
    t.Kursiv = schrift.italic();
    t.Unterstrichen = schrift.underline();
    t.Durchgestrichen = schrift.strikeOut();
    t.Farbe = AlsFarbwert(farbe);
    return t;
}

QFont AlsQFont(const TSchrift &t)
{
    QFont schrift(t.Name);
    // A size of zero sets neither, which leaves the QFont default size.
    if (t.Groesse > 0)
        schrift.setPointSize(std::min(t.Groesse, GroessteSchrift));
    else if (t.Groesse < 0)
        schrift.setPixelSize(std::min(-t.Groesse, GroessteSchrift));
    schrift.setBold(t.Fett);
    schrift.setItalic(t.Kursiv);
    schrift.setUnderline(t.Unterstrichen);
    schrift.setStrikeOut(t.Durchgestrichen);
    return schrift;
}

QString SchriftAlsText(const QWidget *widget)
{
    return FontToString(AlsTSchrift(widget->font(), widget->palette().color(QPalette::WindowText)));
}

void WendeSchriftAn(QWidget *widget, const QString &text)
{
    // The text is read into a TSchrift filled from the widget's current font and colour, so
    // anything the text does not set keeps the widget's value.
    TSchrift t = AlsTSchrift(widget->font(), widget->palette().color(QPalette::WindowText));
    StringToFont(text, t);
    widget->setFont(AlsQFont(t));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, AlsQColor(t.Farbe));
    widget->setPalette(palette);
}

} // namespace corvane

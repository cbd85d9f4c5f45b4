/*
 * Paints the side picture of a page: a rounded strip with a vertical blue gradient and one white
 * symbol, chosen by the motif given at construction. The symbol sits centred across the strip and
 * 48 pixels below its top. Each symbol helper draws around the origin at its own fixed size, so
 * paintEvent moves the painter once and the helpers need no geometry of their own. The widget
 * keeps a fixed width and grows only in height.
 */
#include "admin/seitenbild.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// Slightly translucent white (alpha 235 of 255), shared by every symbol so they blend a little
// into the gradient.
const QColor Symbolfarbe(255, 255, 255, 235);

// A cog of eight teeth around a hole, centred on (0, 0), radius about 24.
void Zahnrad(QPainter &p)
{
    QPainterPath rad;
    constexpr int Zaehne = 8;
    // Sixteen half-steps of pi/8 go round the circle once: even steps lie on the tooth radius 24,
    // odd ones on the gap radius 18.
    for (int i = 0; i < Zaehne * 2; ++i) {
        const double r = (i % 2 == 0) ? 24.0 : 18.0;
        for (int k = 0; k < 2; ++k) {
            // Each step adds two points, at i·pi/8 and just short of (i+1)·pi/8. The jump in
            // radius between one step's second point and the next step's first draws a flank. For
            // example, i=0 runs along radius 24 from 0° to about 22.5°, then i=1 drops to radius
            // 18 at 22.5°.
            const double winkel = (i + k * 0.999) * std::numbers::pi / Zaehne;
            const QPointF punkt(r * std::cos(winkel), r * std::sin(winkel));
            // Only the very first point opens the path; every later one extends it.
            if (i == 0 && k == 0)
                rad.moveTo(punkt);
            else
                rad.lineTo(punkt);
        }
    }
    rad.closeSubpath();
    QPainterPath loch;
    loch.addEllipse(QPointF(0, 0), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(Symbolfarbe);
    // Cutting the radius-8 circle out of the outline lets the gradient show through the hole.
    p.drawPath(rad.subtracted(loch));
}

// The USB trident, centred on (0, 0), about 50 high.
void USBZeichen(QPainter &p)
{
    // The stem and the two arms are stroked with round caps; the heads are filled afterwards.
    p.setPen(QPen(Symbolfarbe, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0, 20), QPointF(0, -18));
    p.drawPolyline(QPolygonF({QPointF(0, 10), QPointF(-12, 0), QPointF(-12, -8)}));
    p.drawPolyline(QPolygonF({QPointF(0, 4), QPointF(12, -6), QPointF(12, -12)}));
    // Filled heads: the arrow at the top, a disc at the foot, a disc on the left arm and a square
    // on the right arm.
    p.setPen(Qt::NoPen);
    p.setBrush(Symbolfarbe);
    p.drawPolygon(QPolygonF({QPointF(0, -26), QPointF(-6, -16), QPointF(6, -16)}));
    p.drawEllipse(QPointF(0, 22), 5, 5);
    p.drawEllipse(QPointF(-12, -11), 4, 4);
    p.drawRect(QRectF(8, -19, 8, 8));
}

// Three batteries side by side with their charge, the first one full.
void Batterien(QPainter &p)
{
    const double fuellung[] = {1.0, 0.6, 0.3};
    for (int i = 0; i < 3; ++i) {
        // Bodies start at x = -26, -8 and 10, each 14 wide and 36 high, so the three span -26 to
        // 24.
        const QRectF koerper(-26 + i * 18, -16, 14, 36);
        p.setPen(QPen(Symbolfarbe, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(koerper, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Symbolfarbe);
        // Terminal cap, 6×4, on top of each body.
        p.drawRect(QRectF(koerper.center().x() - 3, koerper.top() - 4, 6, 4));
        // The fill area is 30 high, inside a 3-pixel margin, so the charges are 30, 18 and 9
        // pixels; they are drawn from the bottom up.
        const double hoehe = (koerper.height() - 6) * fuellung[i];
        p.setBrush(i == 0 ? QColor(120, 230, 120) : Symbolfarbe);
        p.drawRect(QRectF(koerper.left() + 3, koerper.bottom() - 3 - hoehe, koerper.width() - 6, hoehe));
    }
}

// A closed envelope, centred on (0, 0), about 52 wide.
void Brief(QPainter &p)
{
    const QRectF umschlag(-26, -17, 52, 34);
    p.setPen(QPen(Symbolfarbe, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(umschlag, 3, 3);
    // The flap is a V from just inside the top corners down to (0, 4).
    p.drawPolyline(QPolygonF({umschlag.topLeft() + QPointF(2, 2), QPointF(0, 4), umschlag.topRight() + QPointF(-2, 2)}));
    // Two short lines from the bottom corners toward the centre suggest the lower folds.
    p.drawLine(umschlag.bottomLeft() + QPointF(2, -2), QPointF(-8, -2));
    p.drawLine(umschlag.bottomRight() + QPointF(-2, -2), QPointF(8, -2));
}

} // namespace

TSeitenbild::TSeitenbild(TMotiv motiv, QWidget *eltern)
    : QWidget(eltern)
    , FMotiv(motiv)
{
    // The width comes from sizeHint (84); only the height follows the page.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TSeitenbild::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the antialiased rounded edge is not clipped at the widget border.
    const QRectF flaeche = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient verlauf(flaeche.topLeft(), flaeche.bottomLeft());
    verlauf.setColorAt(0, QColor(38, 92, 150));
    verlauf.setColorAt(1, QColor(18, 44, 78));
    p.setPen(Qt::NoPen);
    p.setBrush(verlauf);
    p.drawRoundedRect(flaeche, 6, 6);

    // Moves the origin to the symbol's centre. The symbols are drawn about (0, 0), so they sit in
    // the upper part of the strip whatever its height.
    p.translate(flaeche.center().x(), flaeche.top() + 48);
    switch (FMotiv) {
    case TMotiv::Zahnrad: Zahnrad(p); break;
    case TMotiv::USB: USBZeichen(p); break;
    case TMotiv::Batterien: Batterien(p); break;
    case TMotiv::Brief: Brief(p); break;
    }
}

} // namespace corvane

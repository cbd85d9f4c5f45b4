/*
 * Plots voltage, current and temperature against a shared time axis, each series on its own value
 * axis and in its own colour, with phase bands painted behind them. Setze replaces the three
 * series, the time range and format, the value ranges and the bands. It then resets the cached
 * background, so drawBackground repaints the bands. drawBackground maps each band's start and end
 * times through the chart's coordinate mapping, so the bands follow the time axis and the plot
 * area.
 */
#include "history/verlaufsdiagramm.h"

#include "util/uebersetzung.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

namespace corvane {

namespace {

constexpr qint64 TagMs = 86'400'000;

// Pale tints, so that the three lines stay readable on every band.
constexpr QRgb Bandfarben[AnzahlPhasengruppen] = {
    0,        // Warten: no band
    0xdce9f7, // Vorbereitung
    0xf8d3d0, // Hauptladung
    0xfaf0c0, // Nachladung
    0xcdeccd, // Ladeende
    0xe6f5df, // Erhaltung
    0xe3d3ea, // Stoerung
    0xe6e6e6, // Sonstiges
};

// Adds a value axis on the given side and gives the axis and the series pen the same colour, so
// each line can be matched to its axis. The series is attached to the time axis before this is
// called.
QValueAxis *Achse(QChart *chart, QLineSeries *reihe, Qt::Alignment seite, const QColor &farbe)
{
    auto *achse = new QValueAxis(chart);
    achse->setLabelsColor(farbe);
    achse->setTitleBrush(farbe);
    achse->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(achse, seite);
    QPen stift(farbe);
    stift.setWidthF(1.5);
    reihe->setPen(stift);
    reihe->attachAxis(achse);
    return achse;
}

// Example: values from 0.2 to 12.2 give a margin of 0.6 and the range 0 to 12.8. Values from -10
// to 30 give a margin of 2 and the range -12 to 32. A flat 5 gets the minimum margin of 0.5 and
// the range 0 to 5.5. An empty series gets 0 to 1.
void Spanne(QValueAxis *achse, const QList<QPointF> &punkte)
{
    if (punkte.isEmpty()) {
        achse->setRange(0, 1);
        return;
    }
    const auto [min, max] = std::minmax_element(punkte.begin(), punkte.end(),
                                                [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    const double rand = std::max(0.5, (max->y() - min->y()) * 0.05);
    // Values that never go below zero start their axis at zero.
    achse->setRange(min->y() >= 0 ? 0.0 : min->y() - rand, max->y() + rand);
}

} // namespace

TVerlaufsdiagramm::TVerlaufsdiagramm(QWidget *eltern)
    : QChartView(eltern)
{
    auto *chart = new QChart;
    // The bands are painted by the view beneath a transparent chart.
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->setAlignment(Qt::AlignTop);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);

    FSpannung = new QLineSeries(chart);
    FStrom = new QLineSeries(chart);
    FTemperatur = new QLineSeries(chart);
    for (QLineSeries *reihe : {FSpannung, FStrom, FTemperatur})
        chart->addSeries(reihe);

    FZeitachse = new QDateTimeAxis(chart);
    chart->addAxis(FZeitachse, Qt::AlignBottom);
    for (QLineSeries *reihe : {FSpannung, FStrom, FTemperatur})
        reihe->attachAxis(FZeitachse);
    FAchseSpannung = Achse(chart, FSpannung, Qt::AlignLeft, QColor(0x1f, 0x5f, 0xbf));
    FAchseStrom = Achse(chart, FStrom, Qt::AlignRight, QColor(0xc0, 0x30, 0x20));
    FAchseTemperatur = Achse(chart, FTemperatur, Qt::AlignRight, QColor(0x20, 0x90, 0x40));
    UebersetzeTexte();
}

QColor TVerlaufsdiagramm::Bandfarbe(TPhasengruppe gruppe)
{
    // A zero entry in the table means no band and gives an invalid colour.
    const QRgb farbe = Bandfarben[int(gruppe)];
    return farbe ? QColor(farbe) : QColor();
}

void TVerlaufsdiagramm::UebersetzeTexte()
{
    FSpannung->setName(Uebersetze("Spannung (V)"));
    FStrom->setName(Uebersetze("Strom (A)"));
    FTemperatur->setName(Uebersetze("Temperatur (°C)"));
    FAchseSpannung->setTitleText(Uebersetze("V"));
    FAchseStrom->setTitleText(Uebersetze("A"));
    FAchseTemperatur->setTitleText(Uebersetze("°C"));
}

void TVerlaufsdiagramm::Setze(const TVerlaufsdaten &daten)
{
    FSpannung->replace(daten.Spannung);
    FStrom->replace(daten.Strom);
    FTemperatur->replace(daten.Temperatur);
    // Spans of more than two days show the date as well: 7 days print day and month before the
    // time, while 24 hours print only the time.
    FZeitachse->setFormat(daten.Bis - daten.Von > 2 * TagMs ? QStringLiteral("dd.MM. HH:mm")
                                                            : QStringLiteral("HH:mm"));
    FZeitachse->setRange(QDateTime::fromMSecsSinceEpoch(daten.Von), QDateTime::fromMSecsSinceEpoch(daten.Bis));
    Spanne(FAchseSpannung, daten.Spannung);
    Spanne(FAchseStrom, daten.Strom);
    Spanne(FAchseTemperatur, daten.Temperatur);
    FBaender = daten.Baender;
    // The background is cached, so it must be reset or the old bands would stay.
    resetCachedContent();
    viewport()->update();
}

void TVerlaufsdiagramm::drawBackground(QPainter *maler, const QRectF &bereich)
{
    maler->fillRect(bereich, palette().base());
    QChart *c = chart();
    const QRectF flaeche = c->plotArea();
    maler->save();
    // Clipped to the plot area, so bands reaching past the time range do not spill onto the axes.
    maler->setClipRect(c->mapToScene(flaeche).boundingRect());
    for (const TPhasenband &band : std::as_const(FBaender)) {
        const QColor farbe = Bandfarbe(band.Gruppe);
        if (!farbe.isValid())
            continue;
        // Mapped through FSpannung, whose x axis is the shared time axis; the y value does not
        // matter here.
        const double links = c->mapToScene(c->mapToPosition(QPointF(double(band.Von), 0), FSpannung)).x();
        const double rechts = c->mapToScene(c->mapToPosition(QPointF(double(band.Bis), 0), FSpannung)).x();
        const QRectF streifen(QPointF(links, c->mapToScene(flaeche.topLeft()).y()),
                              QPointF(rechts, c->mapToScene(flaeche.bottomLeft()).y()));
        // normalized keeps the rectangle valid if the mapped edges come out in reverse order.
        maler->fillRect(streifen.normalized(), farbe);
    }
    maler->restore();
}

} // namespace corvane

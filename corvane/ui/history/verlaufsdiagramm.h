#pragma once

#include "history/verlaufsleser.h"

#include <QChartView>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace corvane {

// The plot of the history window: voltage, current and temperature over
// time on three axes, with the charge phases as coloured bands behind them.
// Main thread.
class TVerlaufsdiagramm final : public QChartView {
public:
    explicit TVerlaufsdiagramm(QWidget *eltern = nullptr);

    void Setze(const TVerlaufsdaten &daten);
    void UebersetzeTexte();

    QLineSeries *ReiheSpannung() const { return FSpannung; }
    QLineSeries *ReiheStrom() const { return FStrom; }
    QLineSeries *ReiheTemperatur() const { return FTemperatur; }
    const QList<TPhasenband> &Baender() const { return FBaender; }

    // The band colour of a phase group; invalid for waiting (no band).
    static QColor Bandfarbe(TPhasengruppe gruppe);

protected:
    void drawBackground(QPainter *maler, const QRectF &bereich) override;

private:
    QLineSeries *FSpannung, *FStrom, *FTemperatur;
    QDateTimeAxis *FZeitachse;
    QValueAxis *FAchseSpannung, *FAchseStrom, *FAchseTemperatur;
    QList<TPhasenband> FBaender;
};

} // namespace corvane

// Dragging a selection of 50 tiles with the arrangement tool: one mouse move
// as the window system delivers it (Qt's hit-test and grab, the tool's filter,
// snapping, 50 moves, each tile storing its position) against moving the same
// 50 widgets to the same places with QWidget::move alone.
#include "widgets/anordner.h"

#include "messwerte.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMoveEvent>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int AnzahlKacheln = 50;
constexpr int Raster = 8;

// Like a tile: a frame with a few labels that stores its position on every move.
class TKachel : public QFrame {
public:
    TKachel(QWidget *parent, QPoint pos)
        : QFrame(parent)
    {
        setGeometry(QRect(pos, QSize(96, 56)));
        setAutoFillBackground(true);
        for (int i = 0; i < 4; ++i)
            (new QLabel(QStringLiteral("Wert %1").arg(i), this))->setGeometry(4, 4 + 12 * i, 80, 12);
    }
    QPoint Fensterposition;

protected:
    void moveEvent(QMoveEvent *e) override
    {
        Fensterposition = e->pos();
        QFrame::moveEvent(e);
    }
};

struct TUmgebung {
    QWidget Fenster;
    QWidget *Flaeche;
    std::vector<TKachel *> Kacheln;
    std::vector<QPoint> Start;
    TAnordner Anordner;
    QPoint Druckpunkt; // on the surface, on the first tile's free area
    QWidget *Deckel = nullptr;
    int Zeit = 1;
    bool Hin = false;

    TUmgebung()
    {
        Fenster.resize(1400, 1000);
        Flaeche = new QWidget(&Fenster);
        Flaeche->setGeometry(0, 0, 1400, 1000);
        for (int i = 0; i < AnzahlKacheln; ++i) {
            const QPoint pos(16 + (i % 10) * 112, 16 + (i / 10) * 72);
            Kacheln.push_back(new TKachel(Flaeche, pos));
            Start.push_back(pos);
        }
    }
    bool Zeige()
    {
        Fenster.show();
        Anordner.SetzeRaster(Raster);
        Anordner.SetzeEinrasten(true);
        return QTest::qWaitForWindowExposed(&Fenster);
    }
    // Activates the tool, selects every tile and presses on the first one.
    bool Greife()
    {
        Anordner.Aktiviere(Flaeche);
        for (TKachel *k : Kacheln)
            Anordner.Waehle(k, true);
        Druckpunkt = Kacheln[0]->pos() + QPoint(90, 50);
        Maus(QEvent::MouseButtonPress, Druckpunkt, Qt::LeftButton);
        return Anordner.Auswahl().size() == AnzahlKacheln;
    }
    // Ends the drag and deactivates the tool, so that plain moves run without it.
    void Lasse()
    {
        Maus(QEvent::MouseButtonRelease, Druckpunkt, Qt::LeftButton);
        Zeit += 1000; // the next press is no double click
        Anordner.Deaktiviere();
    }

    void Maus(QEvent::Type typ, QPoint aufFlaeche, Qt::MouseButton knopf = Qt::NoButton)
    {
        const QPoint lokal = Flaeche->mapTo(&Fenster, aufFlaeche);
        const Qt::MouseButtons knoepfe = typ == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        qt_handleMouseEvent(Fenster.windowHandle(), lokal, Fenster.windowHandle()->mapToGlobal(lokal), knoepfe, knopf,
                            typ, Qt::NoModifier, ++Zeit);
    }

    // The two places the drag alternates between: 37 and 77 px to the right
    // and down from where the tiles started, which the grid turns into 40 and
    // 80 (the tiles start on the grid).
    QPoint Weg() const { return Hin ? QPoint(77, 77) : QPoint(37, 37); }
    QPoint Eingerastet() const { return Hin ? QPoint(80, 80) : QPoint(40, 40); }

    void Mausbewegung()
    {
        Hin = !Hin;
        Maus(QEvent::MouseMove, Start[0] + QPoint(90, 50) + Weg());
    }
    void NurMove()
    {
        Hin = !Hin;
        const QPoint versatz = Eingerastet();
        for (int i = 0; i < AnzahlKacheln; ++i)
            Kacheln[i]->move(Start[i] + versatz);
    }
    // A transparent widget above the tiles, like the tool's handle overlay. Qt
    // moves a widget that something lies on more cheaply: it no longer works
    // out whether it could shift the widget's pixels instead of repainting.
    void Decke(bool an)
    {
        if (!an) {
            delete Deckel;
            Deckel = nullptr;
            return;
        }
        QRect bereich;
        for (const TKachel *k : Kacheln)
            bereich |= k->geometry();
        Deckel = new QWidget(Flaeche);
        Deckel->setAttribute(Qt::WA_TransparentForMouseEvents);
        Deckel->setGeometry(bereich.adjusted(-6, -6, 86, 86));
        Deckel->show();
        Deckel->raise();
    }

    // The drag really moved every tile to its snapped place, and each stored it.
    bool Stimmt() const
    {
        for (int i = 0; i < AnzahlKacheln; ++i)
            if (Kacheln[i]->pos() != Start[i] + Eingerastet() || Kacheln[i]->Fensterposition != Kacheln[i]->pos())
                return false;
        return true;
    }
};

std::unique_ptr<TUmgebung> Umgebung;

// Each move starts from a painted surface, as in the running program, where
// every mouse move is followed by a repaint: Qt's own cost of a move depends on
// what is still waiting to be painted. The repaints are not timed.
void BM_Mausbewegung(benchmark::State &state)
{
    Umgebung->Greife();
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Umgebung->Mausbewegung();
    }
    Umgebung->Lasse();
    QCoreApplication::processEvents();
}
void NurMoves(benchmark::State &state, bool zugedeckt)
{
    Umgebung->Decke(zugedeckt);
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Umgebung->NurMove();
    }
    Umgebung->Decke(false);
    QCoreApplication::processEvents();
}
void BM_QWidgetMove(benchmark::State &state) { NurMoves(state, false); }
void BM_QWidgetMoveZugedeckt(benchmark::State &state) { NurMoves(state, true); }
BENCHMARK(BM_Mausbewegung)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QWidgetMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QWidgetMoveZugedeckt)->Unit(benchmark::kMicrosecond);

struct TMessung {
    double Maus = 0; // one mouse move through the tool
    double Moves = 0; // QWidget::move of the 50 tiles, tool inactive
    double Zugedeckt = 0; // the same under a transparent widget like the overlay
};

// Medians of interleaved single moves, so that all sides see the same
// machine load; each starts from a painted surface.
TMessung Messe()
{
    constexpr int Runden = 15;
    constexpr int ProRunde = 20;
    std::vector<double> maus, moves, zugedeckt;
    QElapsedTimer uhr;
    const auto einzeln = [&](std::vector<double> &werte, void (TUmgebung::*schritt)()) {
        for (int i = 0; i < ProRunde; ++i) {
            QCoreApplication::processEvents();
            uhr.start();
            (Umgebung.get()->*schritt)();
            werte.push_back(static_cast<double>(uhr.nsecsElapsed()));
        }
    };
    for (int r = 0; r < Runden; ++r) {
        Umgebung->Greife();
        einzeln(maus, &TUmgebung::Mausbewegung);
        Umgebung->Lasse();
        einzeln(moves, &TUmgebung::NurMove);
        Umgebung->Decke(true);
        einzeln(zugedeckt, &TUmgebung::NurMove);
        Umgebung->Decke(false);
    }
    QCoreApplication::processEvents();
    return {bench::Median(maus), bench::Median(moves), bench::Median(zugedeckt)};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Umgebung = std::make_unique<TUmgebung>();
    if (!Umgebung->Zeige() || !Umgebung->Greife()) {
        std::fprintf(stderr, "the surface was not shown or the tiles not selected\n");
        return 1;
    }
    const auto zieht = [] {
        for (int i = 0; i < 2; ++i) {
            Umgebung->Mausbewegung();
            if (!Umgebung->Stimmt()) {
                std::fprintf(stderr, "the drag did not move the tiles to their snapped places\n");
                return false;
            }
        }
        Umgebung->Lasse();
        return true;
    };
    if (!zieht())
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    const TMessung m = Messe();
    if (!Umgebung->Greife() || !zieht())
        return 1;
    std::printf("drag of %d tiles, medians: one mouse move %.1f us; QWidget::move of the %d tiles %.1f us, "
                "under a transparent widget %.1f us\n",
                AnzahlKacheln, m.Maus / 1000, AnzahlKacheln, m.Moves / 1000, m.Zugedeckt / 1000);
    std::printf("drag ratio (mouse move through the arrangement tool / QWidget::move alone): %.2f (goal <= 2)\n",
                m.Maus / m.Moves);
    std::printf("drag ratio against QWidget::move under a widget like the handle overlay: %.2f (goal <= 2)\n",
                m.Maus / m.Zugedeckt);
    Umgebung.reset();
    benchmark::Shutdown();
    return 0;
}

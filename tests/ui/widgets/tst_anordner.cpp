// The arrangement tool driven like a user does: mouse events through the
// window (Qt's own hit-test and implicit grab) and keys to the focus widget.
#include "widgets/anordner.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace corvane;
using TAusrichtung = TAnordner::TAusrichtung;

namespace {

// Stands for a tile: an opaque frame with a label, that stores its position
// on every move and counts what reaches it itself.
class TKachel : public QFrame {
public:
    // Calls show() itself, so a tile added after the window is up, as in the handle test, appears
    // without further steps; the first showing is also why Zeigen zeroes Bewegungen afterwards.
    TKachel(QWidget *parent, const QRect &geometrie)
        : QFrame(parent)
    {
        setGeometry(geometrie);
        // Background filled with yellow so the tile is opaque, and the handle pixel checks read
        // the colour drawn above it rather than the surface.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::yellow);
        setPalette(p);
        // The label is a child of the tile, not of the surface, so the hook test can tell the
        // widget under the mouse apart from the control it belongs to.
        Beschriftung = new QLabel(QStringLiteral("Kachel"), this);
        Beschriftung->setGeometry(4, 4, 30, 12);
        // Starts equal to the geometry, so Gespeichert is right even for a tile that never gets a
        // move event.
        Gespeichert = pos();
        show();
    }
    QLabel *Beschriftung;
    QPoint Gespeichert;
    // Tests expect zero in these counters to show that the tool took an event before the tile saw
    // it.
    int Bewegungen = 0;
    int Mausdruecke = 0;
    int Kontextmenues = 0;

protected:
    void moveEvent(QMoveEvent *e) override
    {
        // Taken from the event, so a test sees that the tile was told of each move, not only that
        // pos() changed.
        Gespeichert = e->pos();
        ++Bewegungen;
        QFrame::moveEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        ++Mausdruecke;
        QFrame::mousePressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        ++Kontextmenues;
        // Accepted so the event does not go on to the surface's own handler.
        e->accept();
    }
};

// Counts context menu events that reach the surface itself, so a test can tell the empty surface's
// own menu from the tool's hook.
class TFlaeche : public QWidget {
public:
    using QWidget::QWidget;
    int Kontextmenues = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        ++Kontextmenues;
        e->accept();
    }
};

// A dialog holding the surface at an offset, so that surface and window
// coordinates differ; the tool is destroyed before the widgets.
struct TAufbau {
    // Declared first and so destroyed last; deleting the dialog deletes the surface and all tiles,
    // its children.
    QDialog Fenster;
    TFlaeche *Flaeche;
    // Does not own the tiles; an entry dangles once a test deletes its tile.
    QList<TKachel *> Kacheln;
    // Declared last, so it is destroyed before Fenster and the widgets it watches.
    TAnordner Anordner;

    explicit TAufbau(const QList<QRect> &kacheln)
    {
        Fenster.resize(660, 500);
        Flaeche = new TFlaeche(&Fenster);
        // The offset of (20, 30) makes a surface point such as (50, 50) become (70, 80) in the
        // window, which ImFenster has to map.
        Flaeche->setGeometry(20, 30, 620, 450);
        for (const QRect &r : kacheln)
            Kacheln << new TKachel(Flaeche, r);
        // A grid of 8 is where every test starts; the expected positions in the data rows are
        // worked out on it.
        Anordner.SetzeRaster(8);
    }
    // Runs before any member is destroyed, so the tool lets go of the surface while the surface
    // still exists.
    ~TAufbau() { Anordner.Deaktiviere(); }

    // Returns false instead of failing itself, so callers wrap it in QVERIFY and the test stops
    // there.
    [[nodiscard]] bool Zeigen()
    {
        Fenster.show();
        if (!QTest::qWaitForWindowExposed(&Fenster))
            return false;
        // Key clicks go to the focus widget, which needs the window to be active.
        Fenster.activateWindow();
        if (!QTest::qWaitForWindowActive(&Fenster))
            return false;
        // The first showing delivers a move event of its own.
        for (TKachel *k : std::as_const(Kacheln))
            k->Bewegungen = 0;
        // Activated last, after the counters were reset, so every counted move from here on comes
        // from the test's own input.
        Anordner.Aktiviere(Flaeche);
        return true;
    }

    QWindow *Fensterhandle() { return Fenster.windowHandle(); }
    QPoint ImFenster(QPoint aufFlaeche) const { return Flaeche->mapTo(&Fenster, aufFlaeche); }

    // Sent through the QWindow, not to a widget, so Qt's own hit-test chooses the receiver and
    // grabs the mouse for the drag as it would for a user.
    void Druecke(QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(Fensterhandle(), b, m, ImFenster(p));
    }
    void Bewege(QPoint p) { QTest::mouseMove(Fensterhandle(), ImFenster(p)); }
    void Lasse(QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(Fensterhandle(), b, m, ImFenster(p));
    }
    void Klicke(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(Fensterhandle(), Qt::LeftButton, m, ImFenster(p));
    }
    void Ziehe(QPoint von, QPoint nach, Qt::KeyboardModifiers m = {})
    {
        Druecke(von, m);
        // Four moves at quarter steps, the last exactly at nach, so the release lands where the
        // final move did.
        for (int i = 1; i <= 4; ++i)
            Bewege(von + (nach - von) * i / 4);
        Lasse(nach, m);
    }
    // Goes to whatever widget has focus at that moment; the keyboard test first checks that a
    // click gave the surface focus.
    void Taste(Qt::Key taste, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), taste, m); }

    // Searches all descendants of the surface by object name and yields null while the tool has
    // made no handle.
    QWidget *Anfasser() const { return Flaeche->findChild<QWidget *>(QStringLiteral("anordnerAnfasser")); }
    // Renders the surface with its children, handles included, and reads one pixel in surface
    // coordinates.
    QColor Pixel(QPoint aufFlaeche) const { return Flaeche->grab().toImage().pixelColor(aufFlaeche); }
};

// Keeps the given order, because Auswahl lists controls in the order they were selected.
QList<QWidget *> Widgets(std::initializer_list<TKachel *> kacheln)
{
    return QList<QWidget *>(kacheln.begin(), kacheln.end());
}

} // namespace

class TestAnordner : public QObject {
    Q_OBJECT

private slots:
    void ziehenBewegtDieAuswahl_data();
    void ziehenBewegtDieAuswahl();
    void tastenBewegenUndAendernDieGroesse_data();
    void tastenBewegenUndAendernDieGroesse();
    void verkleinernMitTastenEndetBeiDerMindestgroesse();
    void gummibandWaehltWasEsBeruehrt();
    void abwaehlen_data();
    void abwaehlen();
    void escapeOhneAuswahlGehtWeiter();
    void ausrichten_data();
    void ausrichten();
    void ausrichtenOhneAuswahlBewegtNichts();
    void hookWaehltDasBehandelteControl();
    void groesseMitDerMaus_data();
    void groesseMitDerMaus();
    void anfasserLiegenObenUndLassenDieMausDurch();
    void kontextmenue();
    void aktivUndInaktiv();
    void verschwindendeControls();
};

void TestAnordner::ziehenBewegtDieAuswahl_data()
{
    QTest::addColumn<int>("raster");
    QTest::addColumn<bool>("einrasten");
    QTest::addColumn<QPoint>("weg");
    QTest::addColumn<QPoint>("gezogen");
    QTest::addColumn<QPoint>("mitgenommen");

    // The dragged tile starts off the grid at (13, 13), the other at (200, 16).
    QTest::newRow("37 px, Raster 8") << 8 << true << QPoint(37, 21) << QPoint(48, 32) << QPoint(235, 35);
    // With snapping, the dragged tile's raw target (13 + 37, 13 + 21) = (50, 34) rounds to (48,
    // 32) on the grid of 8, and the other tile moves by the same (35, 19) to (235, 35); without
    // snapping both move by the raw (37, 21).
    QTest::newRow("ohne Einrasten") << 8 << false << QPoint(37, 21) << QPoint(50, 34) << QPoint(237, 37);
    // The raw (-27, -17) rounds to (-24, -16): snapping works below zero too, and the tiles may
    // leave the surface.
    QTest::newRow("ueber den Rand") << 8 << true << QPoint(-40, -30) << QPoint(-24, -16) << QPoint(163, -13);
    // On a grid of 20 the raw (50, 34) rounds to (60, 40); a grid of 1 leaves the raw position.
    QTest::newRow("Designer, Raster 20") << 20 << true << QPoint(37, 21) << QPoint(60, 40) << QPoint(247, 43);
    QTest::newRow("Designer, Raster 1") << 1 << true << QPoint(37, 21) << QPoint(50, 34) << QPoint(237, 37);
    // A move of (1, 1) from the press leaves both tiles in place and emits no Verschoben.
    QTest::newRow("Zittern beim Klick") << 8 << true << QPoint(1, 1) << QPoint(13, 13) << QPoint(200, 16);
}

void TestAnordner::ziehenBewegtDieAuswahl()
{
    QFETCH(int, raster);
    QFETCH(bool, einrasten);
    QFETCH(QPoint, weg);
    QFETCH(QPoint, gezogen);
    QFETCH(QPoint, mitgenommen);

    // The grip point (60, 40) lies inside the first tile, the click point (240, 40) inside the
    // second.
    TAufbau a({QRect(13, 13, 80, 40), QRect(200, 16, 80, 40)});
    QVERIFY(a.Zeigen());
    a.Anordner.SetzeRaster(raster);
    a.Anordner.SetzeEinrasten(einrasten);
    TKachel *erste = a.Kacheln[0];
    TKachel *zweite = a.Kacheln[1];
    QSignalSpy verschoben(&a.Anordner, &TAnordner::Verschoben);

    // The plain click selects the second tile first, so it heads the selection.
    a.Klicke(QPoint(240, 40));
    const QPoint griff(60, 40);
    // The Ctrl press on the unselected first tile adds it and drags both.
    a.Ziehe(griff, griff + weg, Qt::ControlModifier);

    QCOMPARE(a.Anordner.Auswahl(), Widgets({zweite, erste}));
    QCOMPARE(erste->pos(), gezogen);
    QCOMPARE(zweite->pos(), mitgenommen);
    QCOMPARE(erste->Gespeichert, gezogen);
    QCOMPARE(zweite->Gespeichert, mitgenommen);
    // The press went to the tool and never reached the tile.
    QCOMPARE(erste->Mausdruecke, 0);
    const bool bewegt = gezogen != QPoint(13, 13);
    // Verschoben comes once, at the end of the drag, and only if the tiles really moved; it
    // carries the selection in order.
    QCOMPARE(verschoben.count(), bewegt ? 1 : 0);
    if (bewegt)
        QCOMPARE(verschoben.first().first().value<QList<QWidget *>>(), Widgets({zweite, erste}));
}

void TestAnordner::tastenBewegenUndAendernDieGroesse_data()
{
    QTest::addColumn<int>("taste");
    QTest::addColumn<int>("tasten");
    QTest::addColumn<QRect>("danach");

    // From (40, 40, 80, 40) on a grid of 8.
    QTest::newRow("rechts") << int(Qt::Key_Right) << int(Qt::NoModifier) << QRect(48, 40, 80, 40);
    // Plain arrows move by the grid of 8 and Ctrl arrows by one pixel; Shift arrows change width
    // or height by the grid instead, Shift with Ctrl by one, and Shift Up shrinks the height from
    // 40 to 32.
    QTest::newRow("unten") << int(Qt::Key_Down) << int(Qt::NoModifier) << QRect(40, 48, 80, 40);
    QTest::newRow("Strg links") << int(Qt::Key_Left) << int(Qt::ControlModifier) << QRect(39, 40, 80, 40);
    QTest::newRow("Strg oben") << int(Qt::Key_Up) << int(Qt::ControlModifier) << QRect(40, 39, 80, 40);
    QTest::newRow("Umschalt rechts") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QRect(40, 40, 88, 40);
    QTest::newRow("Umschalt oben") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QRect(40, 40, 80, 32);
    QTest::newRow("Umschalt Strg unten")
        << int(Qt::Key_Down) << int(Qt::ShiftModifier | Qt::ControlModifier) << QRect(40, 40, 80, 41);
    // Tab and Alt with an arrow leave the tile as it was.
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << QRect(40, 40, 80, 40);
    QTest::newRow("Alt rechts") << int(Qt::Key_Right) << int(Qt::AltModifier) << QRect(40, 40, 80, 40);
}

void TestAnordner::tastenBewegenUndAendernDieGroesse()
{
    QFETCH(int, taste);
    QFETCH(int, tasten);
    QFETCH(QRect, danach);

    TAufbau a({QRect(40, 40, 80, 40), QRect(300, 40, 80, 40)});
    QVERIFY(a.Zeigen());
    a.Anordner.SetzeEinrasten(true);
    QSignalSpy verschoben(&a.Anordner, &TAnordner::Verschoben);
    QSignalSpy groesse(&a.Anordner, &TAnordner::GroesseGeaendert);

    // The point (100, 60) lies in the first tile; the click both selects it and gives the surface
    // focus.
    a.Klicke(QPoint(100, 60));
    QCOMPARE(QApplication::focusWidget(), a.Flaeche);
    a.Taste(Qt::Key(taste), Qt::KeyboardModifiers(tasten));

    QCOMPARE(a.Kacheln[0]->geometry(), danach);
    QCOMPARE(a.Kacheln[0]->Gespeichert, danach.topLeft());
    QCOMPARE(a.Kacheln[1]->geometry(), QRect(300, 40, 80, 40));
    // Moves emit only Verschoben and size changes only GroesseGeaendert, each once per key.
    QCOMPARE(verschoben.count(), danach.topLeft() != QPoint(40, 40) ? 1 : 0);
    QCOMPARE(groesse.count(), danach.size() != QSize(80, 40) ? 1 : 0);
}

void TestAnordner::verkleinernMitTastenEndetBeiDerMindestgroesse()
{
    // Twelve steps of 8 would take 80 x 40 below zero; width stops at 10 and height at 5, the
    // minimum the tool keeps when none is set.
    TAufbau a({QRect(40, 40, 80, 40), QRect(200, 40, 6, 3)});
    QVERIFY(a.Zeigen());
    a.Anordner.Waehle(a.Kacheln[0], false);
    // The second argument true adds to the selection, so both tiles shrink together.
    a.Anordner.Waehle(a.Kacheln[1], true);
    for (int i = 0; i < 12; ++i) {
        a.Taste(Qt::Key_Left, Qt::ShiftModifier);
        a.Taste(Qt::Key_Up, Qt::ShiftModifier);
    }
    QCOMPARE(a.Kacheln[0]->size(), QSize(10, 5));
    // A control that was smaller to begin with does not grow by shrinking.
    QCOMPARE(a.Kacheln[1]->size(), QSize(6, 3));
}

void TestAnordner::gummibandWaehltWasEsBeruehrt()
{
    TAufbau a({QRect(40, 40, 60, 30), QRect(140, 40, 60, 30), QRect(40, 300, 60, 30)});
    QVERIFY(a.Zeigen());
    QSignalSpy geaendert(&a.Anordner, &TAnordner::AuswahlGeaendert);

    // The band from (20, 20) to (150, 60) covers the first tile and overlaps only the left 10
    // pixels of the second (140 to 150), which is enough to select it; the third tile at y 300 is
    // outside.
    a.Ziehe(QPoint(20, 20), QPoint(150, 60));
    QCOMPARE(a.Anordner.Auswahl(), Widgets({a.Kacheln[0], a.Kacheln[1]}));
    // One AuswahlGeaendert for the whole band, not one per tile.
    QCOMPARE(geaendert.count(), 1);
    const auto *band = a.Flaeche->findChild<QRubberBand *>();
    QVERIFY(band);
    // After release the band is hidden, not deleted.
    QVERIFY(band->isHidden());

    // With Shift the band adds to the selection instead of replacing it.
    a.Ziehe(QPoint(20, 290), QPoint(50, 310), Qt::ShiftModifier);
    QCOMPARE(a.Anordner.Auswahl(), Widgets({a.Kacheln[0], a.Kacheln[1], a.Kacheln[2]}));

    // A band over empty space clears the selection and moves nothing.
    a.Ziehe(QPoint(300, 200), QPoint(350, 250));
    QVERIFY(a.Anordner.Auswahl().isEmpty());
    QCOMPARE(a.Kacheln[0]->pos(), QPoint(40, 40));
    QCOMPARE(a.Kacheln[1]->pos(), QPoint(140, 40));
    QCOMPARE(a.Kacheln[2]->pos(), QPoint(40, 300));
}

void TestAnordner::abwaehlen_data()
{
    QTest::addColumn<bool>("mitEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Klick auf die leere Flaeche") << false;
}

void TestAnordner::abwaehlen()
{
    QFETCH(bool, mitEscape);
    TAufbau a({QRect(40, 40, 60, 30), QRect(140, 40, 60, 30)});
    QVERIFY(a.Zeigen());
    a.Klicke(QPoint(50, 50));
    // Shift adds the second tile to the selection.
    a.Klicke(QPoint(150, 50), Qt::ShiftModifier);
    QCOMPARE(a.Anordner.Auswahl().size(), 2);
    QVERIFY(a.Anfasser()->isVisible());

    if (mitEscape)
        a.Taste(Qt::Key_Escape);
    else
        a.Klicke(QPoint(400, 300));

    // Both ways of unselecting must also hide the handles.
    QVERIFY(a.Anordner.Auswahl().isEmpty());
    QVERIFY(!a.Anfasser()->isVisible());
    // Unselecting is no reason to close the dialog around the surface.
    QVERIFY(a.Fenster.isVisible());
}

void TestAnordner::escapeOhneAuswahlGehtWeiter()
{
    TAufbau a({QRect(40, 40, 60, 30)});
    QVERIFY(a.Zeigen());
    // Focus is set by hand because nothing was clicked; with an empty selection Escape goes on to
    // the dialog, which rejects and hides.
    a.Flaeche->setFocus();
    a.Taste(Qt::Key_Escape);
    QVERIFY(!a.Fenster.isVisible());
    QCOMPARE(a.Fenster.result(), int(QDialog::Rejected));
}

void TestAnordner::ausrichten_data()
{
    QTest::addColumn<TAusrichtung>("ausrichtung");
    QTest::addColumn<QPoint>("links");
    QTest::addColumn<QPoint>("erste");
    QTest::addColumn<QPoint>("rechts");

    // Selected in the order erste (120, 60, 101 x 51), links (40, 200, 61 x 31),
    // rechts (300, 150, 40 x 80): the first selected is not the leftmost.
    QTest::newRow("Linksbuendig") << TAusrichtung::Links << QPoint(120, 200) << QPoint(120, 60) << QPoint(120, 150);
    // The right edge of erste is 120 + 101 = 221, so links, 61 wide, goes to 160 and rechts, 40
    // wide, to 181; the reference keeps its place.
    QTest::newRow("Rechtsbuendig") << TAusrichtung::Rechts << QPoint(160, 200) << QPoint(120, 60) << QPoint(181, 150);
    QTest::newRow("Oben") << TAusrichtung::Oben << QPoint(40, 60) << QPoint(120, 60) << QPoint(300, 60);
    // The bottom of erste is 60 + 51 = 111, giving 111 - 31 = 80 for links and 111 - 80 = 31 for
    // rechts.
    QTest::newRow("Unten") << TAusrichtung::Unten << QPoint(40, 80) << QPoint(120, 60) << QPoint(300, 31);
    // The centre row of erste, spanning 60 to 110, is 85: links, 31 high, goes to 85 - 15 = 70,
    // rechts, 80 high, to 85 - 40 = 45.
    QTest::newRow("Vertikal zentrieren")
        << TAusrichtung::VertikalZentriert << QPoint(40, 70) << QPoint(120, 60) << QPoint(300, 45);
    // Here the leftmost tile links (40 to 100, centre 70) is the reference: erste, 101 wide, goes
    // to 70 - 50 = 20 and rechts, 40 wide, to 70 - 20 = 50.
    QTest::newRow("Horizontal zentrieren: am linken")
        << TAusrichtung::HorizontalZentriert << QPoint(40, 200) << QPoint(20, 60) << QPoint(50, 150);
}

void TestAnordner::ausrichten()
{
    QFETCH(TAusrichtung, ausrichtung);
    QFETCH(QPoint, links);
    QFETCH(QPoint, erste);
    QFETCH(QPoint, rechts);

    TAufbau a({QRect(40, 200, 61, 31), QRect(120, 60, 101, 51), QRect(300, 150, 40, 80)});
    QVERIFY(a.Zeigen());
    TKachel *kLinks = a.Kacheln[0];
    TKachel *kErste = a.Kacheln[1];
    TKachel *kRechts = a.Kacheln[2];
    // The three clicks hit erste, links and rechts in that order; Ctrl adds each to the selection.
    a.Klicke(QPoint(170, 80));
    a.Klicke(QPoint(70, 210), Qt::ControlModifier);
    a.Klicke(QPoint(320, 190), Qt::ControlModifier);
    QCOMPARE(a.Anordner.Auswahl(), Widgets({kErste, kLinks, kRechts}));
    QSignalSpy verschoben(&a.Anordner, &TAnordner::Verschoben);

    a.Anordner.Ausrichten(ausrichtung);

    QCOMPARE(kLinks->pos(), links);
    QCOMPARE(kErste->pos(), erste);
    QCOMPARE(kRechts->pos(), rechts);
    QCOMPARE(kRechts->Gespeichert, rechts);
    // Alignment moves tiles but never resizes them.
    QCOMPARE(kLinks->size(), QSize(61, 31));
    QCOMPARE(verschoben.count(), 1);
    // The single Verschoben lists only the two tiles that moved, never the reference.
    QCOMPARE(verschoben.first().first().value<QList<QWidget *>>().size(), 2);
}

void TestAnordner::ausrichtenOhneAuswahlBewegtNichts()
{
    TAufbau a({QRect(40, 200, 61, 31), QRect(120, 60, 101, 51)});
    QVERIFY(a.Zeigen());
    QSignalSpy verschoben(&a.Anordner, &TAnordner::Verschoben);
    // With nothing selected each alignment is a no-op and emits nothing.
    for (TAusrichtung ausrichtung : {TAusrichtung::Links, TAusrichtung::Rechts, TAusrichtung::Oben, TAusrichtung::Unten,
                                     TAusrichtung::VertikalZentriert, TAusrichtung::HorizontalZentriert})
        a.Anordner.Ausrichten(ausrichtung);
    QCOMPARE(a.Kacheln[0]->pos(), QPoint(40, 200));
    QCOMPARE(a.Kacheln[1]->pos(), QPoint(120, 60));
    QCOMPARE(verschoben.count(), 0);
}

void TestAnordner::hookWaehltDasBehandelteControl()
{
    // Built without tiles, so the painter created next lies beneath the tiles in stacking order.
    TAufbau a({});
    // Like the designer's grid painter: fills the surface, is never arranged.
    auto *raster = new QWidget(a.Flaeche);
    // Covers the whole surface, so each press hits the painter or a widget above it.
    raster->setGeometry(0, 0, 620, 450);
    a.Kacheln << new TKachel(a.Flaeche, QRect(40, 40, 80, 40)) << new TKachel(a.Flaeche, QRect(300, 40, 80, 40));
    TKachel *kachel = a.Kacheln[0];
    QVERIFY(a.Zeigen());
    QList<QWidget *> gefragt;
    // The hook turns the widget under the mouse into the control to act on; nullptr means the
    // empty surface. It captures a and raster by reference.
    a.Anordner.OnHandlingMouseInformation = [&](QWidget *unterDerMaus) -> QWidget * {
        gefragt << unterDerMaus;
        if (unterDerMaus == raster)
            return nullptr;
        if (unterDerMaus == a.Kacheln[1]->Beschriftung)
            return unterDerMaus; // not a child of the surface: counts as none
        // For the first tile's label this yields the tile, as the drag below shows.
        return a.Anordner.KindDerFlaeche(unterDerMaus);
    };

    // A press on the tile's label moves the whole tile.
    a.Ziehe(QPoint(50, 50), QPoint(90, 74));
    // The hook is asked about the label that is under the mouse, not about the tile.
    QCOMPARE(gefragt.first(), kachel->Beschriftung);
    QCOMPARE(a.Anordner.Auswahl(), Widgets({kachel}));
    // The drag of (40, 24) takes the tile from (40, 40) to (80, 64); the label keeps its offset
    // inside it.
    QCOMPARE(kachel->pos(), QPoint(80, 64));
    QCOMPARE(kachel->Beschriftung->pos(), QPoint(4, 4));

    // A press on the painter acts on the empty surface: unselects, and the
    // rubber band passes over the painter.
    gefragt.clear();
    // The press on the painter clears the selection, then the band from (200, 300) back to (100,
    // 70) overlaps the tile (80 to 160, 64 to 104) and selects it again; the painter is never
    // selected.
    a.Ziehe(QPoint(200, 300), QPoint(100, 70));
    QCOMPARE(gefragt.first(), raster);
    QCOMPARE(a.Anordner.Auswahl(), Widgets({kachel}));
    QCOMPARE(raster->pos(), QPoint(0, 0));
    QCOMPARE(kachel->pos(), QPoint(80, 64));

    // An answer that is no direct child of the surface handles nothing: the
    // press on the label draws a rubber band instead of moving the label.
    a.Ziehe(QPoint(310, 50), QPoint(350, 90));
    // The band from (310, 50) to (350, 90) overlaps the second tile and selects it in place of the
    // first.
    QCOMPARE(a.Anordner.Auswahl(), Widgets({a.Kacheln[1]}));
    QCOMPARE(a.Kacheln[1]->pos(), QPoint(300, 40));
    QCOMPARE(a.Kacheln[1]->Beschriftung->pos(), QPoint(4, 4));
}

void TestAnordner::groesseMitDerMaus_data()
{
    QTest::addColumn<bool>("erlaubt");
    QTest::addColumn<bool>("einrasten");
    QTest::addColumn<QSize>("mindestens");
    QTest::addColumn<QPoint>("griff");
    QTest::addColumn<QPoint>("weg");
    QTest::addColumn<QRect>("danach");

    // The tile is (100, 100, 80, 40); its handles lie just outside it.
    const QPoint untenRechts(183, 143);
    // Both handle points lie 3 pixels outside a corner: (97, 97) before (100, 100), and (183, 143)
    // past (180, 140).
    const QPoint obenLinks(97, 97);
    const QRect vorher(100, 100, 80, 40);
    QTest::newRow("unten rechts") << true << false << QSize(10, 5) << untenRechts << QPoint(30, 20)
                                  << QRect(100, 100, 110, 60);
    // Snapped, the new bottom right corner (210, 165) rounds to (208, 168) on the grid of 8.
    QTest::newRow("unten rechts, eingerastet") << true << true << QSize(10, 5) << untenRechts << QPoint(30, 25)
                                               << QRect(100, 100, 108, 68);
    // Dragging the top left corner by (200, 100) would cross the opposite edges; the size stops at
    // 10 x 5 and the bottom right corner (180, 140) stays, giving (170, 135).
    QTest::newRow("oben links bis zur Mindestgroesse")
        << true << false << QSize(10, 5) << obenLinks << QPoint(200, 100) << QRect(170, 135, 10, 5);
    // A minimum of 20 x 20 with the same fixed corner gives (160, 120).
    QTest::newRow("eigene Mindestgroesse")
        << true << false << QSize(20, 20) << obenLinks << QPoint(200, 100) << QRect(160, 120, 20, 20);
    // With mouse resizing off, the drag changes nothing and emits no GroesseGeaendert.
    QTest::newRow("nicht erlaubt") << false << false << QSize(10, 5) << untenRechts << QPoint(30, 20) << vorher;
}

void TestAnordner::groesseMitDerMaus()
{
    QFETCH(bool, erlaubt);
    QFETCH(bool, einrasten);
    QFETCH(QSize, mindestens);
    QFETCH(QPoint, griff);
    QFETCH(QPoint, weg);
    QFETCH(QRect, danach);

    TAufbau a({QRect(100, 100, 80, 40)});
    QVERIFY(a.Zeigen());
    a.Anordner.SetzeMausGroessenaenderung(erlaubt);
    a.Anordner.SetzeEinrasten(einrasten);
    a.Anordner.SetzeMindestgroesse(mindestens);
    QSignalSpy groesse(&a.Anordner, &TAnordner::GroesseGeaendert);
    // Selecting first makes the handles appear.
    a.Klicke(QPoint(140, 120));

    a.Ziehe(griff, griff + weg);

    QCOMPARE(a.Kacheln[0]->geometry(), danach);
    QCOMPARE(groesse.count(), erlaubt ? 1 : 0);
}

void TestAnordner::anfasserLiegenObenUndLassenDieMausDurch()
{
    TAufbau a({QRect(100, 100, 80, 40)});
    QVERIFY(a.Zeigen());
    TKachel *erste = a.Kacheln[0];
    // Selecting alone must not move the tile.
    a.Klicke(QPoint(140, 120));
    QCOMPARE(erste->Bewegungen, 0);

    // A tile added later, right beside the selected one, under its right handle.
    auto *zweite = new TKachel(a.Flaeche, QRect(180, 100, 80, 40));
    zweite->Bewegungen = 0; // its showing
    const QPoint rechterGriff(182, 119); // centre of the first selected one's right handle: white
    // The handle stays on top even though the later tile covers that spot, also after raise().
    QCOMPARE(a.Pixel(rechterGriff), QColor(Qt::white));
    zweite->raise();
    QCOMPARE(a.Pixel(rechterGriff), QColor(Qt::white));

    // The tile added later is watched as well; its left handle lies over the
    // first tile and shows the colour of handles that do not resize.
    a.Klicke(QPoint(220, 130), Qt::ControlModifier);
    QCOMPARE(a.Anordner.Auswahl(), Widgets({erste, zweite}));
    // This point is the left handle of the second tile and lies over the first tile, which spans
    // 100 to 180.
    const QPoint linkerGriff(176, 119);
    QCOMPARE(a.Pixel(linkerGriff), QColor(128, 128, 128));
    a.Anordner.SetzeMausGroessenaenderung(true);
    // Switching mouse resizing on recolours the handle at once, to (0, 0, 128).
    QCOMPARE(a.Pixel(linkerGriff), QColor(0, 0, 128));
    a.Anordner.SetzeMausGroessenaenderung(false);

    QCOMPARE(erste->geometry(), QRect(100, 100, 80, 40));
    QCOMPARE(zweite->geometry(), QRect(180, 100, 80, 40));
    // Showing and recolouring handles moved neither tile.
    QCOMPARE(erste->Bewegungen + zweite->Bewegungen, 0);

    // Without mouse resizing, a press on a handle reaches the tile below it.
    a.Klicke(rechterGriff, Qt::ControlModifier);
    // The point lies in the second tile (180 to 260); the Ctrl click reaches it through the handle
    // and toggles it out of the selection.
    QCOMPARE(a.Anordner.Auswahl(), Widgets({erste}));
}

void TestAnordner::kontextmenue()
{
    TAufbau a({QRect(40, 40, 80, 40), QRect(200, 40, 80, 40)});
    QVERIFY(a.Zeigen());
    QList<QPair<QWidget *, QPoint>> gefragt;
    QPointer<QMenu> menue;
    // Gets the control and the global press position; the menu is opened by the hook, not by the
    // tool.
    a.Anordner.OnKontextmenue = [&](QWidget *control, const QPoint &globalPos) {
        gefragt.append({control, globalPos});
        // Like a tile's own menu: a popup window below the control.
        menue = new QMenu(control);
        menue->addAction(QStringLiteral("Designer"));
        menue->popup(globalPos);
    };

    // The left click selects the first tile; the right click later replaces that selection.
    a.Klicke(QPoint(50, 60));
    a.Druecke(QPoint(220, 60), {}, Qt::RightButton);
    a.Lasse(QPoint(220, 60), {}, Qt::RightButton);

    QCOMPARE(gefragt.size(), 1);
    QCOMPARE(gefragt.first().first, a.Kacheln[1]);
    // The position is the press point in global coordinates.
    QCOMPARE(gefragt.first().second, a.Flaeche->mapToGlobal(QPoint(220, 60)));
    QCOMPARE(a.Anordner.Auswahl(), Widgets({a.Kacheln[1]}));
    // The tile's own contextMenuEvent was never reached.
    QCOMPARE(a.Kacheln[1]->Kontextmenues, 0);

    // The menu is no part of the surface: its clicks reach it.
    QVERIFY(menue);
    // The popup is a window of its own and must be exposed before it can take a click.
    QVERIFY(QTest::qWaitForWindowExposed(menue));
    QAction *aktion = menue->actions().first();
    QSignalSpy ausgeloest(aktion, &QAction::triggered);
    QTest::mouseClick(menue, Qt::LeftButton, {}, menue->actionGeometry(aktion).center());
    QCOMPARE(ausgeloest.count(), 1);
    QCOMPARE(a.Anordner.Auswahl(), Widgets({a.Kacheln[1]}));

    // The empty surface keeps its own menu.
    a.Druecke(QPoint(400, 300), {}, Qt::RightButton);
    // On empty surface the hook is not called and the surface's own handler runs.
    a.Lasse(QPoint(400, 300), {}, Qt::RightButton);
    QCOMPARE(gefragt.size(), 1);
    QCOMPARE(a.Flaeche->Kontextmenues, 1);
}

void TestAnordner::aktivUndInaktiv()
{
    TAufbau a({QRect(40, 40, 80, 40)});
    QVERIFY(a.Zeigen());
    TKachel *kachel = a.Kacheln[0];
    QVERIFY(a.Anordner.Aktiv());
    QCOMPARE(a.Anordner.Flaeche(), a.Flaeche);
    a.Klicke(QPoint(60, 60));
    // While active, the tool takes the press before the tile sees it.
    QCOMPARE(kachel->Mausdruecke, 0);

    a.Anordner.Deaktiviere();
    QVERIFY(!a.Anordner.Aktiv());
    QVERIFY(a.Anordner.Auswahl().isEmpty());
    // After deactivation the handle may not exist at all, or is hidden.
    QVERIFY(!a.Anfasser() || !a.Anfasser()->isVisible());
    a.Ziehe(QPoint(60, 60), QPoint(100, 100));
    // Now the press reaches the tile, and the drag does not move it.
    QCOMPARE(kachel->Mausdruecke, 1);
    QCOMPARE(kachel->pos(), QPoint(40, 40));
    a.Anordner.Waehle(kachel, false);
    // Waehle does nothing while the tool is inactive.
    QVERIFY(a.Anordner.Auswahl().isEmpty());

    // Moving to another surface leaves the first one alone.
    auto *andere = new QWidget(&a.Fenster);
    // A small widget in the dialog's corner that does not overlap the surface.
    andere->setGeometry(0, 0, 10, 10);
    a.Anordner.Aktiviere(a.Flaeche);
    // Activating on the other surface releases the first, so the click below reaches the tile
    // again.
    a.Anordner.Aktiviere(andere);
    a.Klicke(QPoint(60, 60));
    QCOMPARE(kachel->Mausdruecke, 2);
    QVERIFY(a.Anordner.Auswahl().isEmpty());
}

void TestAnordner::verschwindendeControls()
{
    // On the heap so the test can destroy the setup early with reset().
    auto a = std::make_unique<TAufbau>(
        QList<QRect>{QRect(40, 40, 80, 40), QRect(200, 40, 80, 40), QRect(40, 200, 80, 40)});
    QVERIFY(a->Zeigen());
    a->Anordner.Waehle(a->Kacheln[0], false);
    a->Anordner.Waehle(a->Kacheln[1], true);
    a->Anordner.Waehle(a->Kacheln[2], true);

    delete a->Kacheln[0];
    a->Kacheln[2]->hide();
    // A deleted control and a hidden one both leave the selection.
    QCOMPARE(a->Anordner.Auswahl(), Widgets({a->Kacheln[1]}));
    a->Taste(Qt::Key_Right);
    // Only the visible selected tile moves, by the grid of 8.
    QCOMPARE(a->Kacheln[1]->pos(), QPoint(208, 40));
    QCOMPARE(a->Kacheln[2]->pos(), QPoint(40, 200));

    // The surface goes first: the tool lets go of it.
    QPointer<QWidget> flaeche = a->Flaeche;
    // Deleting the surface also deletes its tiles; the tool then reports itself inactive with an
    // empty selection.
    delete a->Flaeche;
    QVERIFY(!a->Anordner.Aktiv());
    QVERIFY(a->Anordner.Auswahl().isEmpty());
    // With the surface gone there is nothing selected and nothing to move.
    a->Anordner.Ausrichten(TAusrichtung::Links);
    // Runs the destructor's Deaktiviere with no surface active, then deletes the dialog.
    a.reset();
    QVERIFY(flaeche.isNull());
}

// QTEST_MAIN creates the application object and runs each private slot, with its data rows where a
// _data slot exists; the moc include is needed because the Q_OBJECT class is declared in this
// file.
QTEST_MAIN(TestAnordner)
#include "tst_anordner.moc"

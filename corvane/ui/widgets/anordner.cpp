/*
 * Turns a widget surface into a layout editor. After Aktiviere, TAnordner filters events of the
 * surface and all its descendants and takes over mouse and key input, so the user can select
 * direct children, drag them, resize them by handles, rubber-band select, align and nudge them,
 * optionally snapping to a grid. FModus carries one mouse gesture from Druecken through Bewegen to
 * Beenden. FAuswahl keeps the selection in order; its first entry gets hollow handles and is the
 * reference for most alignments. A TAnfasser overlay draws the handles and a QRubberBand shows the
 * band; both are children of the surface, but filtering and selection leave them out. Changes are
 * reported through AuswahlGeaendert, Verschoben and GroesseGeaendert.
 */
#include "widgets/anordner.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWidget>

#include <algorithm>
#include <array>

// With QtInfoMsg as the default, the debug messages below stay off unless the category is enabled.
Q_LOGGING_CATEGORY(lcAnordner, "corvane.ui.anordner", QtInfoMsg)

namespace corvane {

namespace {

// Edge of a handle square in pixels. The handles sit just outside their
// control, so that a press inside a control always moves it.
constexpr int Griffgroesse = 6;
// How far the mouse must travel before a press becomes a drag, so that a plain
// click never nudges a control onto the grid.
constexpr int Ziehschwelle = 3;

const QColor Griffgroessenfarbe(0, 0, 128); // handles that resize
const QColor Griffnurzeigenfarbe(128, 128, 128); // handles that only show the selection

// Column and row of a handle in the three-by-three ring around a control.
struct TGriffLage {
    int Spalte; // 0 left, 1 middle, 2 right
    int Zeile; // 0 top, 1 middle, 2 bottom
};
// Clockwise from the top left; the middle cell (1, 1) is left out, as it would lie inside the
// control.
constexpr std::array<TGriffLage, 8> Grifflagen = {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}};

// Corner handles lie fully outside the control and middle ones are centred on their edge: for x
// 100 and width 40, the columns start at 94, 117 ((40 - 6) / 2 = 17) and 140.
QRect Griffrechteck(const QRect &control, TGriffLage lage)
{
    const int x = lage.Spalte == 0 ? control.x() - Griffgroesse
        : lage.Spalte == 1         ? control.x() + (control.width() - Griffgroesse) / 2
                                   : control.x() + control.width();
    const int y = lage.Zeile == 0 ? control.y() - Griffgroesse
        : lage.Zeile == 1         ? control.y() + (control.height() - Griffgroesse) / 2
                                  : control.y() + control.height();
    return QRect(x, y, Griffgroesse, Griffgroesse);
}

// The overlay that draws the handles of the selection. It covers only the
// selection's bounds and lets every mouse event through to what lies below.
class TAnfasser final : public QWidget {
public:
    // Hidden until AktualisiereAnfasser gives it geometry; mouse-transparent so presses reach the
    // filtered controls beneath.
    TAnfasser(QWidget *flaeche, const TAnordner &anordner)
        : QWidget(flaeche)
        , FAnordner(anordner)
    {
        setObjectName(QStringLiteral("anordnerAnfasser"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter maler(this);
        const QColor farbe = FAnordner.MausGroessenaenderung() ? Griffgroessenfarbe : Griffnurzeigenfarbe;
        const QList<QWidget *> auswahl = FAnordner.Auswahl();
        // The first selected one last, so that its mark stays on top.
        for (qsizetype i = auswahl.size() - 1; i >= 0; --i) {
            // Controls are in surface coordinates, the overlay sits at pos(), hence the shift.
            const QRect control = auswahl[i]->geometry().translated(-pos());
            // Only controls whose ring of handles meets the region being repainted are drawn.
            if (!control.adjusted(-Griffgroesse, -Griffgroesse, Griffgroesse, Griffgroesse).intersects(e->rect()))
                continue;
            for (const TGriffLage lage : Grifflagen) {
                const QRect griff = Griffrechteck(control, lage);
                // The first selected gets hollow handles (white, colour ring, white core), the
                // others solid ones.
                if (i == 0) {
                    maler.fillRect(griff, Qt::white);
                    maler.fillRect(griff.adjusted(1, 1, -1, -1), farbe);
                    maler.fillRect(griff.adjusted(2, 2, -2, -2), Qt::white);
                } else {
                    maler.fillRect(griff, Qt::white);
                    maler.fillRect(griff.adjusted(1, 1, -1, -1), farbe);
                }
            }
        }
    }

private:
    const TAnordner &FAnordner;
};

// The input the filter acts on; ShortcutOverride lets arrows and Escape be claimed before
// application shortcuts.
bool IstMausOderTaste(QEvent::Type typ)
{
    switch (typ) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Every other type leaves eventFilter before any further check.
bool Beachtet(QEvent::Type typ)
{
    switch (typ) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        return true;
    default:
        return IstMausOderTaste(typ);
    }
}

} // namespace

TAnordner::TAnordner(QObject *parent)
    : QObject(parent)
{
}

TAnordner::~TAnordner() { Deaktiviere(); }

void TAnordner::Aktiviere(QWidget *flaeche)
{
    // One surface at a time: the previous one is released first, and a null surface leaves the
    // editor inactive.
    Deaktiviere();
    if (!flaeche)
        return;
    FFlaeche = flaeche;
    // Built before the filters go in, so that they are never watched.
    FAnfasser = new TAnfasser(flaeche, *this);
    auto *band = new QRubberBand(QRubberBand::Rectangle, flaeche);
    band->setObjectName(QStringLiteral("anordnerGummiband"));
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    band->hide();
    FGummiband = band;
    // The overlay and the band are children of the surface and go with it; only selection and mode
    // are reset here.
    FFlaecheWeg = connect(flaeche, &QObject::destroyed, this, [this] {
        FAuswahl.clear();
        FModus = TModus::Nichts;
    });
    // Called after the overlay and band exist, so Beobachte can skip them.
    Beobachte(flaeche);
    qCDebug(lcAnordner) << "active on" << flaeche;
}

void TAnordner::Deaktiviere()
{
    QWidget *flaeche = FFlaeche;
    if (!flaeche)
        return;
    BeobachteNicht(flaeche);
    disconnect(FFlaecheWeg);
    const bool hatteAuswahl = !FAuswahl.isEmpty();
    FAuswahl.clear();
    FModus = TModus::Nichts;
    FFlaeche.clear();
    delete FAnfasser;
    delete FGummiband;
    qCDebug(lcAnordner) << "inactive";
    // Emitted only after the state is fully reset, and only when there was a selection to lose.
    if (hatteAuswahl)
        emit AuswahlGeaendert();
}

// Steps below 1 become 1, and a step of 1 turns snapping off in Eingerastet.
void TAnordner::SetzeRaster(int schritt) { FRaster = std::max(1, schritt); }

void TAnordner::SetzeMausGroessenaenderung(bool erlaubt)
{
    FMausGroessenaenderung = erlaubt;
    if (FAnfasser)
        FAnfasser->update();
}

bool TAnordner::IstEigenes(const QObject *o) const
{
    return o && (o == FAnfasser.data() || o == FGummiband.data());
}

bool TAnordner::ImBereich(const QWidget *w) const
{
    // A window below the surface (a tile's popup menu, say) is not part of it.
    for (const QWidget *x = w; x; x = x->parentWidget()) {
        if (x == FFlaeche)
            return true;
        if (x->isWindow())
            return false;
    }
    return false;
}

// Filters the widget and every current descendant; later children are caught by ChildAdded.
void TAnordner::Beobachte(QWidget *w)
{
    if (IstEigenes(w))
        return;
    w->installEventFilter(this);
    const QList<QWidget *> kinder = w->findChildren<QWidget *>();
    for (QWidget *kind : kinder)
        if (!IstEigenes(kind))
            kind->installEventFilter(this);
}

void TAnordner::BeobachteNicht(QWidget *w)
{
    w->removeEventFilter(this);
    const QList<QWidget *> kinder = w->findChildren<QWidget *>();
    for (QWidget *kind : kinder)
        kind->removeEventFilter(this);
}

QWidget *TAnordner::KindDerFlaeche(QWidget *w) const
{
    // The surface itself is excluded, as the loop below would climb past it.
    if (!FFlaeche || !w || w == FFlaeche || !ImBereich(w))
        return nullptr;
    // Ends because ImBereich proved the surface is an ancestor: a label inside a tile yields the
    // tile.
    while (w->parentWidget() != FFlaeche)
        w = w->parentWidget();
    return IstEigenes(w) ? nullptr : w;
}

QWidget *TAnordner::Behandelt(QWidget *unterDerMaus) const
{
    // The owner may name the target; whatever it returns must still be a direct child of the
    // surface and not the overlay or band, else null means nothing arrangeable.
    QWidget *ziel =
        OnHandlingMouseInformation ? OnHandlingMouseInformation(unterDerMaus) : KindDerFlaeche(unterDerMaus);
    if (!ziel || !FFlaeche || ziel->parentWidget() != FFlaeche || IstEigenes(ziel))
        return nullptr;
    return ziel;
}

int TAnordner::Eingerastet(int wert) const
{
    if (!FEinrasten || FRaster <= 1)
        return wert;
    // Nearest grid line, also left of or above the surface.
    const int unten = (wert >= 0 ? wert : wert - FRaster + 1) / FRaster * FRaster;
    // Half a step or more rounds up: grid 8 turns 13 (8 + 5) into 16 and 11 into 8; -3 lies 5
    // above -8 and becomes 0.
    return wert - unten < (FRaster + 1) / 2 ? unten : unten + FRaster;
}

QSize TAnordner::Mindestens(const QWidget *control) const
{
    // Per dimension the largest of the editor's minimum, the control's minimum and one pixel.
    return FMindestgroesse.expandedTo(control->minimumSize()).expandedTo(QSize(1, 1));
}

QPoint TAnordner::AufFlaeche(QWidget *empfaenger, QPointF lokal) const
{
    const QPoint p = lokal.toPoint();
    // Event positions are rounded to whole pixels and mapped from the receiver into surface
    // coordinates.
    return empfaenger == FFlaeche ? p : empfaenger->mapTo(FFlaeche, p);
}

void TAnordner::Waehle(QWidget *control, bool hinzufuegen)
{
    // Only visible direct children can be selected.
    if (!FFlaeche || !control || control->parentWidget() != FFlaeche || IstEigenes(control) || control->isHidden())
        return;
    if (hinzufuegen) {
        if (FAuswahl.contains(control))
            return;
        FAuswahl.append(control);
    } else {
        // Choosing the only selected control again changes nothing and emits nothing.
        if (FAuswahl.size() == 1 && FAuswahl.first() == control)
            return;
        FAuswahl = {control};
    }
    // A running band drag keeps its mode; any other gesture ends.
    if (FModus != TModus::Gummiband)
        FModus = TModus::Nichts;
    // Focus on the surface, which is filtered, so the arrow keys reach Taste.
    FFlaeche->setFocus(Qt::OtherFocusReason);
    AktualisiereAnfasser();
    emit AuswahlGeaendert();
}

void TAnordner::AlleAbwaehlen()
{
    if (FAuswahl.isEmpty())
        return;
    FAuswahl.clear();
    if (FModus != TModus::Gummiband)
        FModus = TModus::Nichts;
    AktualisiereAnfasser();
    emit AuswahlGeaendert();
}

void TAnordner::Entferne(QObject *control)
{
    // Compared as pointers only: `control` may be half destroyed.
    const auto it = std::find_if(FAuswahl.cbegin(), FAuswahl.cend(),
                                 [control](const QWidget *w) { return static_cast<const QObject *>(w) == control; });
    if (it == FAuswahl.cend())
        return;
    FAuswahl.erase(it);
    if (FModus != TModus::Gummiband)
        FModus = TModus::Nichts;
    AktualisiereAnfasser();
    emit AuswahlGeaendert();
}

void TAnordner::Ausrichten(TAusrichtung ausrichtung)
{
    if (FAuswahl.isEmpty())
        return;
    const QWidget *bezug = FAuswahl.first();
    // Horizontal centring takes the leftmost control as reference, every other alignment the first
    // selected.
    if (ausrichtung == TAusrichtung::HorizontalZentriert)
        for (const QWidget *w : std::as_const(FAuswahl))
            if (w->x() < bezug->x())
                bezug = w;
    const QRect r = bezug->geometry();
    QList<QWidget *> bewegt;
    // Suppresses the handle update of each Move event; one update follows the loop.
    FSammeln = true;
    for (QWidget *w : std::as_const(FAuswahl)) {
        QPoint ziel = w->pos();
        switch (ausrichtung) {
        case TAusrichtung::Links:
            ziel.setX(r.x());
            break;
        case TAusrichtung::Rechts:
            ziel.setX(r.x() + r.width() - w->width());
            break;
        case TAusrichtung::Oben:
            ziel.setY(r.y());
            break;
        case TAusrichtung::Unten:
            ziel.setY(r.y() + r.height() - w->height());
            break;
        case TAusrichtung::VertikalZentriert:
            ziel.setY(r.y() + r.height() / 2 - w->height() / 2);
            break;
        case TAusrichtung::HorizontalZentriert:
            // With a reference at x 100 and width 80, a 40-wide control goes to 100 + 40 - 20 =
            // 120.
            ziel.setX(r.x() + r.width() / 2 - w->width() / 2);
            break;
        }
        if (ziel != w->pos()) {
            w->move(ziel);
            bewegt.append(w);
        }
    }
    FSammeln = false;
    AktualisiereAnfasser();
    if (!bewegt.isEmpty())
        emit Verschoben(bewegt);
}

void TAnordner::AktualisiereAnfasser()
{
    if (!FAnfasser)
        return;
    if (FAuswahl.isEmpty()) {
        FAnfasser->hide();
        return;
    }
    QRect bereich;
    for (const QWidget *w : std::as_const(FAuswahl))
        bereich |= w->geometry();
    // Grown by the handle size, so the handles outside the controls lie within the overlay.
    bereich.adjust(-Griffgroesse, -Griffgroesse, Griffgroesse, Griffgroesse);
    if (FAnfasser->geometry() != bereich)
        FAnfasser->setGeometry(bereich);
    // Raised when shown, so it lies above the controls.
    if (FAnfasser->isHidden()) {
        FAnfasser->show();
        FAnfasser->raise();
    }
    FAnfasser->update();
}

bool TAnordner::GriffUnter(QPoint aufFlaeche, TGriff &griff) const
{
    for (QWidget *w : FAuswahl) {
        const QRect control = w->geometry();
        for (const TGriffLage lage : Grifflagen) {
            // The hit area is one pixel wider on each side than the drawn handle; the first match
            // in selection order wins.
            if (!Griffrechteck(control, lage).adjusted(-1, -1, 1, 1).contains(aufFlaeche))
                continue;
            griff.Control = w;
            // Middle handles set one edge only: top middle sets Oben, so dragging it changes
            // height alone.
            griff.Links = lage.Spalte == 0;
            griff.Rechts = lage.Spalte == 2;
            griff.Oben = lage.Zeile == 0;
            griff.Unten = lage.Zeile == 2;
            return true;
        }
    }
    return false;
}

bool TAnordner::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type typ = event->type();
    // Unwatched types, an inactive editor and non-widgets pass through untouched.
    if (!Beachtet(typ) || !FFlaeche || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (IstEigenes(w))
        return false;
    if (!ImBereich(w)) {
        // Moved out of the surface, or a window of its own below it.
        w->removeEventFilter(this);
        return false;
    }
    switch (typ) {
    case QEvent::ChildAdded: {
        QObject *kind = static_cast<QChildEvent *>(event)->child();
        if (kind->isWidgetType() && !IstEigenes(kind))
            Beobachte(static_cast<QWidget *>(kind));
        // A new child would lie above the overlay, so the overlay is raised again.
        if (w == FFlaeche && FAnfasser && FAnfasser->isVisible())
            FAnfasser->raise();
        return false;
    }
    case QEvent::ChildRemoved:
        // Only direct children of the surface can be selected, so only their removal matters.
        if (w == FFlaeche)
            Entferne(static_cast<QChildEvent *>(event)->child());
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        // Own moves set FSammeln; outside geometry changes of a selected control refresh the
        // handles here.
        if (!FSammeln && w->parentWidget() == FFlaeche && FAuswahl.contains(w))
            AktualisiereAnfasser();
        return false;
    case QEvent::Hide:
        // isHidden is true only for an explicit hide; a Hide caused by a hidden ancestor keeps the
        // selection.
        if (w->isHidden() && w->parentWidget() == FFlaeche)
            Entferne(w);
        return false;
    case QEvent::ZOrderChange:
        if (w->parentWidget() == FFlaeche && FAnfasser && FAnfasser->isVisible())
            FAnfasser->raise();
        return false;
    case QEvent::MouseButtonPress:
        return Druecken(w, static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return Bewegen(w, static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return Loslassen(w, static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        // Arranging, a double click opens nothing.
        return w == FFlaeche || Behandelt(w);
    case QEvent::ContextMenu:
        // A right press on a control has asked the owner for its menu already.
        return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse && Behandelt(w);
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return Taste(static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

// Order: right button first, then a handle, then a control, and the background last starts a band.
bool TAnordner::Druecken(QWidget *empfaenger, QMouseEvent *e)
{
    const QPoint p = AufFlaeche(empfaenger, e->position());
    // Shift and Ctrl both mean adding to or toggling in the selection.
    const bool zusatz = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (e->button() == Qt::RightButton) {
        QWidget *ziel = Behandelt(empfaenger);
        if (!ziel)
            return false;
        if (!FAuswahl.contains(ziel))
            Waehle(ziel, zusatz);
        if (OnKontextmenue)
            OnKontextmenue(ziel, e->globalPosition().toPoint());
        // The right press is swallowed, as the owner's menu has been shown for the target.
        return true;
    }
    if (e->button() != Qt::LeftButton)
        return false;

    FDruckpunkt = p;
    TGriff griff;
    if (FMausGroessenaenderung && GriffUnter(p, griff)) {
        FGriff = griff;
        FStartgeometrie = griff.Control->geometry();
        FModus = TModus::Groesse;
        return true;
    }
    if (QWidget *ziel = Behandelt(empfaenger)) {
        // A modified click on a selected control deselects it and starts no drag.
        if (zusatz && FAuswahl.contains(ziel)) {
            Entferne(ziel);
            FModus = TModus::Nichts;
            return true;
        }
        if (zusatz || !FAuswahl.contains(ziel))
            Waehle(ziel, zusatz);
        FFlaeche->setFocus(Qt::MouseFocusReason);
        FGezogen = ziel;
        // Kept parallel to FAuswahl by index, as ZieheAuswahl and Beenden pair them that way.
        FStartpositionen.clear();
        FStartpositionen.reserve(FAuswahl.size());
        for (const QWidget *w : std::as_const(FAuswahl))
            FStartpositionen.append(w->pos());
        FModus = TModus::Bereit;
        return true;
    }
    // A modified background press keeps the selection, so the band adds to it.
    if (!zusatz)
        AlleAbwaehlen();
    FModus = TModus::Gummiband;
    return true;
}

bool TAnordner::Bewegen(QWidget *empfaenger, QMouseEvent *e)
{
    if (FModus == TModus::Nichts)
        return false;
    if (!(e->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a popup took the mouse): end here.
        Beenden();
        return false;
    }
    const QPoint p = AufFlaeche(empfaenger, e->position());
    switch (FModus) {
    case TModus::Bereit:
        // Threshold 3: moving 1 right and 1 down (2) stays ready, 2 right and 1 down (3) starts
        // the drag.
        if ((p - FDruckpunkt).manhattanLength() < Ziehschwelle)
            return true;
        FModus = TModus::Ziehen;
        ZieheAuswahl(p);
        return true;
    case TModus::Ziehen:
        ZieheAuswahl(p);
        return true;
    case TModus::Gummiband:
        // The band appears only beyond the threshold, then follows every move, even back near the
        // press point.
        if (FGummiband && (FGummiband->isVisible() || (p - FDruckpunkt).manhattanLength() >= Ziehschwelle)) {
            FGummiband->setGeometry(QRect(FDruckpunkt, p).normalized());
            if (FGummiband->isHidden()) {
                FGummiband->show();
                FGummiband->raise();
            }
        }
        return true;
    case TModus::Groesse:
        ZieheGriff(p);
        return true;
    case TModus::Nichts:
        break;
    }
    return false;
}

bool TAnordner::Loslassen(QWidget *empfaenger, QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return e->button() == Qt::RightButton && Behandelt(empfaenger);
    if (FModus == TModus::Nichts)
        return false;
    Beenden();
    return true;
}

void TAnordner::ZieheAuswahl(QPoint aufFlaeche)
{
    // Taken from the press point against the start positions each time, so rounding never
    // accumulates.
    QPoint versatz = aufFlaeche - FDruckpunkt;
    const qsizetype gezogen = FAuswahl.indexOf(FGezogen);
    // Only the dragged control snaps; the others keep their offset to it: grid 10, start x 23
    // dragged 9 right gives 32, snapped to 30, so everyone moves 7.
    if (FEinrasten && gezogen >= 0) {
        const QPoint start = FStartpositionen[gezogen];
        versatz = QPoint(Eingerastet(start.x() + versatz.x()), Eingerastet(start.y() + versatz.y())) - start;
    }
    FSammeln = true;
    for (qsizetype i = 0; i < FAuswahl.size(); ++i)
        FAuswahl[i]->move(FStartpositionen[i] + versatz);
    FSammeln = false;
    AktualisiereAnfasser();
}

void TAnordner::ZieheGriff(QPoint aufFlaeche)
{
    QWidget *control = FGriff.Control;
    const QPoint versatz = aufFlaeche - FDruckpunkt;
    const QSize mindestens = Mindestens(control);
    int links = FStartgeometrie.x();
    int oben = FStartgeometrie.y();
    int rechts = links + FStartgeometrie.width();
    int unten = oben + FStartgeometrie.height();
    // Each edge is snapped, then held at the minimum: x 100, width 50, minimum 20, the left handle
    // dragged 45 right stops at 130, not 145.
    if (FGriff.Links)
        links = std::min(Eingerastet(links + versatz.x()), rechts - mindestens.width());
    if (FGriff.Rechts)
        rechts = std::max(Eingerastet(rechts + versatz.x()), links + mindestens.width());
    if (FGriff.Oben)
        oben = std::min(Eingerastet(oben + versatz.y()), unten - mindestens.height());
    if (FGriff.Unten)
        unten = std::max(Eingerastet(unten + versatz.y()), oben + mindestens.height());
    control->setGeometry(links, oben, rechts - links, unten - oben);
}

void TAnordner::Beenden()
{
    const TModus modus = FModus;
    // Reset before any signal, so slots see no gesture running.
    FModus = TModus::Nichts;
    switch (modus) {
    case TModus::Ziehen: {
        QList<QWidget *> bewegt;
        // Runs to the shorter of the two lists, as the selection can change during a drag.
        for (qsizetype i = 0; i < FAuswahl.size() && i < FStartpositionen.size(); ++i)
            if (FAuswahl[i]->pos() != FStartpositionen[i])
                bewegt.append(FAuswahl[i]);
        if (!bewegt.isEmpty())
            emit Verschoben(bewegt);
        break;
    }
    case TModus::Gummiband:
        // A background click without dragging never showed the band and selects nothing.
        if (FGummiband && FGummiband->isVisible()) {
            const QRect band = FGummiband->geometry();
            FGummiband->hide();
            GummibandAuswaehlen(band);
        }
        break;
    case TModus::Groesse: {
        QWidget *control = FGriff.Control;
        const QRect jetzt = control->geometry();
        if (jetzt.size() != FStartgeometrie.size())
            emit GroesseGeaendert(control);
        if (jetzt.topLeft() != FStartgeometrie.topLeft())
            emit Verschoben({control});
        break;
    }
    case TModus::Bereit:
    case TModus::Nichts:
        break;
    }
}

void TAnordner::GummibandAuswaehlen(const QRect &band)
{
    bool geaendert = false;
    const QObjectList kinder = FFlaeche->children();
    for (QObject *o : kinder) {
        if (!o->isWidgetType() || IstEigenes(o))
            continue;
        auto *control = static_cast<QWidget *>(o);
        // Hidden controls, windows, controls outside the band, those already chosen and those the
        // owner's Behandelt refuses are skipped.
        if (control->isHidden() || control->isWindow() || !control->geometry().intersects(band) ||
            FAuswahl.contains(control) || Behandelt(control) != control)
            continue;
        FAuswahl.append(control);
        geaendert = true;
    }
    if (!geaendert)
        return;
    FFlaeche->setFocus(Qt::MouseFocusReason);
    AktualisiereAnfasser();
    emit AuswahlGeaendert();
}

bool TAnordner::Taste(QKeyEvent *e)
{
    if (FAuswahl.isEmpty())
        return false;
    // Keypad modifier stripped, so the number pad's arrows act like the others.
    const Qt::KeyboardModifiers tasten = e->modifiers() & ~Qt::KeypadModifier;
    int dx = 0;
    int dy = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Escape:
        // Only plain Escape: the override claims it from shortcuts, and the KeyPress that follows
        // deselects everything.
        if (tasten != Qt::NoModifier)
            return false;
        if (e->type() == QEvent::ShortcutOverride)
            e->accept();
        else
            AlleAbwaehlen();
        return true;
    default:
        return false;
    }
    // Only Shift and Ctrl may be held; Alt+Left passes through.
    if (tasten & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (e->type() == QEvent::ShortcutOverride) {
        // Claim the key before any shortcut does.
        e->accept();
        return true;
    }
    // Ctrl means one pixel, otherwise a grid step: grid 8, Left moves 8 pixels, Ctrl+Left one.
    const int schritt = (tasten & Qt::ControlModifier) ? 1 : FRaster;
    // A copy, so slots that change the selection cannot disturb the loops below.
    const QList<QWidget *> auswahl = FAuswahl;
    if (tasten & Qt::ShiftModifier) {
        for (QWidget *w : auswahl) {
            const QSize alt = w->size();
            const QSize mindestens = Mindestens(w);
            // Shrinking stops at the minimum; a control already below it stays.
            int breite = alt.width() + dx * schritt;
            int hoehe = alt.height() + dy * schritt;
            // Width 30, minimum 25, step 8 gives 22, raised to 25; a control at 20 with minimum 25
            // keeps 20.
            if (dx < 0)
                breite = std::max(breite, std::min(alt.width(), mindestens.width()));
            if (dy < 0)
                hoehe = std::max(hoehe, std::min(alt.height(), mindestens.height()));
            w->resize(breite, hoehe);
            if (w->size() != alt)
                emit GroesseGeaendert(w);
        }
        return true;
    }
    FSammeln = true;
    // An arrow always gives a non-zero offset, so every selected control moves and all are
    // reported.
    for (QWidget *w : auswahl)
        w->move(w->pos() + QPoint(dx, dy) * schritt);
    FSammeln = false;
    AktualisiereAnfasser();
    emit Verschoben(auswahl);
    return true;
}

} // namespace corvane

/*
 * Keeps a scroll area's content widget just large enough for its tiles. The content filters its
 * own child events and installs the same filter on each child widget added, so a tile's move,
 * resize, show or hide also arrives here. Each of these schedules one deferred resize per turn of
 * the event loop, while a resize of the box itself resizes at once.
 */
#include "display/scrollbox.h"

#include "display/devicefram.h"
#include "display/farben.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QTimer>

namespace corvane {

namespace {
// Extra pixels kept past the farthest tile's right and bottom edges.
constexpr int Rand = 20;
}

TScrollBox::TScrollBox(QWidget *parent)
    : QScrollArea(parent)
    , FFarbe(clWeiss)
{
    setFrameShape(QFrame::NoFrame);
    // Not resizable, so the content's size is left to PasseInhaltAn.
    setWidgetResizable(false);
    auto *inhalt = new QWidget;
    inhalt->setAutoFillBackground(true);
    inhalt->installEventFilter(this);
    setWidget(inhalt);
    SetzeFarbe(clWeiss);
}

void TScrollBox::SetzeFarbe(quint32 farbe)
{
    FFarbe = farbe;
    QPalette palette = Inhalt()->palette();
    palette.setColor(QPalette::Window, AlsQColor(farbe));
    Inhalt()->setPalette(palette);
    // The viewport gets the colour too, so no other colour shows around the content.
    viewport()->setPalette(palette);
}

int TScrollBox::AnzahlKacheln() const
{
    return int(Inhalt()->findChildren<TdeviceFrame *>(Qt::FindDirectChildrenOnly).size());
}

void TScrollBox::contextMenuEvent(QContextMenuEvent *e)
{
    if (!OnKontextmenue) {
        // An ignored event goes on to the parent widget.
        e->ignore();
        return;
    }
    e->accept();
    OnKontextmenue(*this, e->globalPos());
}

bool TScrollBox::eventFilter(QObject *objekt, QEvent *e)
{
    if (objekt == Inhalt()) {
        if (e->type() == QEvent::ChildAdded)
            if (auto *kind = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
                kind->installEventFilter(this);
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved)
            PlaneAnpassung();
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show
               || e->type() == QEvent::Hide) {
        PlaneAnpassung();
    }
    return QScrollArea::eventFilter(objekt, e);
}

void TScrollBox::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    PasseInhaltAn();
}

void TScrollBox::PlaneAnpassung()
{
    // Many tiles move in one turn of the event loop: adapt once after them.
    if (FAnpassungGeplant)
        return;
    FAnpassungGeplant = true;
    QTimer::singleShot(0, this, [this] {
        FAnpassungGeplant = false;
        PasseInhaltAn();
    });
}

void TScrollBox::PasseInhaltAn()
{
    QRect belegt;
    // Example: a visible tile at x 900 with width 200 has right() 1099, so the content is at least
    // 1119 wide; with a 1300-wide viewport it stays 1300. Hidden tiles do not count.
    for (const QWidget *kind : Inhalt()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!kind->isHidden())
            belegt |= kind->geometry();
    const QSize sichtbar = viewport()->size();
    const QSize groesse(std::max(sichtbar.width(), belegt.right() + Rand),
                        std::max(sichtbar.height(), belegt.bottom() + Rand));
    if (Inhalt()->size() != groesse)
        Inhalt()->resize(groesse);
}

} // namespace corvane

/*
 * A push button that paints its stored colour as a swatch next to a down arrow. A click pops up a
 * menu holding a grid of palette tool buttons and an "&Other" action; the action asks FFarbauswahl
 * for a free colour. Both paths end in SetzeFarbe, which stores the value, repaints and emits
 * FarbeGeaendert only when the value really changes. Conversions between the stored value and
 * QColor go through AlsQColor and AlsFarbwert.
 */
#include "admin/farbbutton.h"

#include "display/farben.h"
#include "util/uebersetzung.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QWidgetAction>

namespace corvane {

namespace {

// The plain colours of the colour table, in its order.
constexpr quint32 Palettenfarben[] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0,
};
// With the 20 palette entries this gives a grid of 4 rows of 5. For example, entry 7 lands at row
// 7 / 5 = 1, column 7 % 5 = 2.
constexpr int PaletteSpalten = 5;

// The default colour chooser; QColorDialog::getColor returns an invalid colour on cancel, which
// AndereFarbe treats as no change.
QColor FarbdialogAuswahl(QWidget *eltern, const QColor &bisher)
{
    return QColorDialog::getColor(bisher, eltern);
}

} // namespace

TFarbButton::TFarbButton(QWidget *eltern)
    : QPushButton(eltern)
    , FPalette(new QMenu(this))
    , FAndere(new QAction(this))
    , FFarbauswahl(FarbdialogAuswahl)
{
    FPalette->setObjectName(QStringLiteral("Palette"));
    // The grid widget is a child of the menu and becomes the default widget of a QWidgetAction, so
    // the whole grid sits inside the menu as one entry.
    auto *feld = new QWidget(FPalette);
    auto *raster = new QGridLayout(feld);
    raster->setContentsMargins(4, 4, 4, 4);
    raster->setSpacing(2);
    int i = 0;
    for (quint32 farbe : Palettenfarben) {
        auto *knopf = new QToolButton(feld);
        knopf->setObjectName(QStringLiteral("Palettenfarbe%1").arg(i));
        knopf->setAutoRaise(true);
        knopf->setIconSize(QSize(16, 16));
        // Each swatch is a 16x16 pixmap filled with the palette colour, with a dark grey outline
        // so light colours stay visible against the menu.
        QPixmap muster(16, 16);
        muster.fill(AlsQColor(farbe));
        {
            QPainter rand(&muster);
            rand.setPen(Qt::darkGray);
            // Shrinking the rectangle by one pixel keeps the 1-pixel outline inside the pixmap.
            // The inner scope ends the painter before the pixmap becomes the icon.
            rand.drawRect(muster.rect().adjusted(0, 0, -1, -1));
        }
        knopf->setIcon(QIcon(muster));
        // The colour is captured by value per button. The menu is closed before the colour is set,
        // so FarbeGeaendert is emitted with the palette already gone.
        connect(knopf, &QToolButton::clicked, this, [this, farbe] {
            FPalette->close();
            SetzeFarbe(farbe);
        });
        raster->addWidget(knopf, i / PaletteSpalten, i % PaletteSpalten);
        ++i;
    }
    auto *aktion = new QWidgetAction(FPalette);
    aktion->setDefaultWidget(feld);
    FPalette->addAction(aktion);
    FPalette->addSeparator();
    FPalette->addAction(FAndere);
    connect(FAndere, &QAction::triggered, this, &TFarbButton::AndereFarbe);
    // Not setMenu(): its menu runs a nested event loop until closed.
    connect(this, &QPushButton::clicked, this, &TFarbButton::Aufklappen);
    // Sets the action's text once; changeEvent repeats this on every language change.
    UebersetzeTexte();
}

void TFarbButton::SetzeFarbe(quint32 farbe)
{
    // Setting the same value again does nothing: no repaint and no FarbeGeaendert. A caller that
    // fills the button with its current value therefore sees no signal.
    if (farbe == FFarbe)
        return;
    FFarbe = farbe;
    update();
    emit FarbeGeaendert(farbe);
}

QSize TFarbButton::sizeHint() const
{
    const QSize basis = QPushButton::sizeHint();
    // The width is at least four text lines plus 16 pixels, leaving room for swatch and arrow. For
    // example, a 16-pixel line gives 80 pixels even when the style would offer less.
    return {std::max(basis.width(), 4 * fontMetrics().height() + 16), basis.height()};
}

// The menu opens non-blocking at the button's lower left corner, mapped to screen coordinates.
void TFarbButton::Aufklappen() { FPalette->popup(mapToGlobal(rect().bottomLeft())); }

void TFarbButton::AndereFarbe()
{
    // The dialog starts from the current colour; an invalid result means cancelled and leaves the
    // colour unchanged.
    const QColor neu = FFarbauswahl(this, AlsQColor(FFarbe));
    if (neu.isValid())
        SetzeFarbe(AlsFarbwert(neu));
}

void TFarbButton::UebersetzeTexte() { FAndere->setText(Uebersetze("&Other")); }

void TFarbButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        UebersetzeTexte();
    QPushButton::changeEvent(e);
}

void TFarbButton::paintEvent(QPaintEvent *)
{
    QStylePainter maler(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    maler.drawControl(QStyle::CE_PushButtonBevel, option);

    // Swatch geometry, worked for an 80x30 button: adjusting by 5, 5, -19, -5 gives x 5..60 and y
    // 5..24. The arrow then gets x 64..73 and y (30 - 10) / 2 = 10, so it is 10x10.
    const int rand = 5;
    const int pfeil = 10;
    QRect feld = rect().adjusted(rand, rand, -(rand + pfeil + 4), -rand);
    // The outline takes the Mid palette colour when the button is disabled, so a disabled button
    // looks greyed even though the swatch keeps its colour.
    maler.setPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid));
    maler.setBrush(AlsQColor(FFarbe));
    maler.drawRect(feld.adjusted(0, 0, -1, -1));

    QStyleOption pfeilOption;
    pfeilOption.initFrom(this);
    pfeilOption.rect = QRect(feld.right() + 4, (height() - pfeil) / 2, pfeil, pfeil);
    maler.drawPrimitive(QStyle::PE_IndicatorArrowDown, pfeilOption);
}

} // namespace corvane

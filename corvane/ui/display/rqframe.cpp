/*
 * Builds the Ranqueue panels: a coloured frame per battery group holding three stacked labels, the
 * middle one fitting its font to its cell. TRanqueueFrame creates the labels and sets their fixed
 * fonts once. TEinpassendesLabel recomputes its font whenever its designed size, its text or its
 * size changes, shrinking from the designed size until the text fits. After construction,
 * SetzeUSBDevice is the only code here that changes the texts, either from a charger or back to
 * placeholders.
 */
#include "display/rqframe.h"

#include "charger/usbdevice.h"
#include "util/uebersetzung.h"
#include "util/zeit.h"

#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Bold Arial at the given point size. Every label font of the panel comes from here, and Einpassen
// measures with the same font it then sets.
QFont ArialFett(int punkte)
{
    QFont schrift(QStringLiteral("Arial"));
    schrift.setBold(true);
    schrift.setPointSize(punkte);
    return schrift;
}

const QString Platzhalter = QStringLiteral("---");

} // namespace

TEinpassendesLabel::TEinpassendesLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    // Ignored in both directions, so the label's text never pushes the layout: the cell decides
    // the size and the font follows it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TEinpassendesLabel::SetzePunktgroesse(int punkte)
{
    FPunkte = punkte;
    Einpassen();
}

void TEinpassendesLabel::SetzeText(const QString &text)
{
    // Identical text is skipped, since every call remeasures the font.
    if (text == this->text())
        return;
    setText(text);
    Einpassen();
}

void TEinpassendesLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    Einpassen();
}

void TEinpassendesLabel::Einpassen()
{
    // Each step measures the text in bold Arial and cuts the size by a tenth with integer
    // division, never below 6 points, for at most 40 steps. For example, 140 falls to 126, 113,
    // 101 and so on until the text fits. Text that fits at the designed size keeps it, so the
    // label never grows beyond it.
    const QSize platz = contentsRect().size();
    int punkte = FPunkte;
    // Halving steps, then a few fine ones: a handful of measurements.
    for (int schritt = 0; schritt < 40 && punkte > 6; ++schritt) {
        const QSize noetig = QFontMetrics(ArialFett(punkte)).size(0, text());
        if (noetig.width() <= platz.width() && noetig.height() <= platz.height())
            break;
        punkte = std::max(6, punkte * 9 / 10);
    }
    // The font is set only when the size or boldness differs, so an unchanged fit causes no
    // further layout work.
    if (font().pointSize() != punkte || !font().bold())
        setFont(ArialFett(punkte));
}

TRanqueueFrame::TRanqueueFrame(int gruppenNummer, const QString &name, const QColor &farbe, int punktgroesse,
                               QWidget *parent)
    : QFrame(parent)
    , GruppenNummer(gruppenNummer)
    , Labelbatteriegruppe(new QLabel(name))
    , Labelbatterie(new TEinpassendesLabel)
    , Labelbeendetseit(new QLabel(Platzhalter))
{
    setObjectName(QStringLiteral("BatteryFrame") + QString::number(gruppenNummer));
    // Window carries the group colour. The 12-pixel outer margin leaves it visible as a border
    // around the boxed inner panel.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, farbe);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    // Panel1: a single line inside a 12-pixel border of the group colour.
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(1);
    auto *aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(12, 12, 12, 12);
    aussen->addWidget(panel);

    Labelbatteriegruppe->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Labelbatteriegruppe->setFont(ArialFett(18));
    // Fixed heights for the group name and the finished line let the battery label, with stretch
    // 1, take all the remaining height for its fitted font.
    Labelbatteriegruppe->setFixedHeight(35);
    Labelbatterie->SetzePunktgroesse(punktgroesse);
    Labelbeendetseit->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    Labelbeendetseit->setFont(ArialFett(10));
    Labelbeendetseit->setFixedHeight(19);

    auto *innen = new QVBoxLayout(panel);
    innen->setContentsMargins(4, 4, 4, 4);
    innen->addWidget(Labelbatteriegruppe);
    innen->addWidget(Labelbatterie, 1);
    innen->addWidget(Labelbeendetseit);
}

void TRanqueueFrame::SetzeUSBDevice(const TUSBDevice *geraet)
{
    // Null puts the placeholder into both lines.
    if (!geraet) {
        Labelbeendetseit->setText(Platzhalter);
        Labelbatterie->SetzeText(Platzhalter);
        return;
    }
    Labelbeendetseit->setText(Uebersetze("Ladung beendet seit:") + QLatin1Char(' ')
                              + DatumUndZeitText(geraet->DateTimeStateGreen()));
    Labelbatterie->SetzeText(geraet->UserBezeichnung());
}

} // namespace corvane

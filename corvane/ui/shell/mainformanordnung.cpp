// The main window's arrangement mode, page menu and page colours.
#include "shell/mainformcorvane.h"

#include "display/devicefram.h"
#include "display/farben.h"
#include "display/ranqueueseite.h"
#include "display/scrollbox.h"
#include "display/seiten.h"
#include "settings/benutzerwerte.h"
#include "util/uebersetzung.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QTabWidget>

#include <iterator>
#include <tuple>

namespace corvane {

namespace {

// The window's form state in the per-user store.
const QString Formzustand = QStringLiteral("mainformcorvane");
const QString AusrichtenGeprueft = QStringLiteral("Ausrichten.Checked");

// One alignment action: its object name, its translatable text and the alignment it passes to the
// tool.
struct TAusrichtungseintrag {
    const char *Name;
    const char *Text;
    TAnordner::TAusrichtung Art;
};

// Entry i belongs to Ausrichtungen[i]. The static_assert below keeps both counts equal, so the
// loops at 524 and 553 stay within both arrays.
constexpr TAusrichtungseintrag Ausrichtungseintraege[] = {
    {"Linksbndig1", N_("Linksbündig"), TAnordner::TAusrichtung::Links},
    {"RechtsbndigRechtsbndigRechtsbndig1", N_("Rechtsbündig"), TAnordner::TAusrichtung::Rechts},
    {"Oben1", N_("Oben"), TAnordner::TAusrichtung::Oben},
    {"Unten1", N_("Unten"), TAnordner::TAusrichtung::Unten},
    {"Vertikalzentrieren1", N_("Vertikal zentrieren"), TAnordner::TAusrichtung::VertikalZentriert},
    {"Horizontalzentrieren1", N_("Horizontal zentrieren"), TAnordner::TAusrichtung::HorizontalZentriert},
};
static_assert(std::size(Ausrichtungseintraege) == std::tuple_size_v<decltype(Tmainformcorvane::Ausrichtungen)>);

} // namespace

// Sets up the arrangement tool (grid 8) and its hooks, the move-mode item, the view popup with
// colour and alignment, the colour dialog, and the scroll boxes' context menus.
void Tmainformcorvane::ErzeugeAnordnung()
{
    FcyResizer1.SetzeRaster(8);
    FcyResizer1.SetzeMausGroessenaenderung(false);
    // The tool asks this hook which widget to handle for the widget under the mouse; the
    // context-menu hook opens a menu only for tiles.
    FcyResizer1.OnHandlingMouseInformation = [this](QWidget *control) {
        return cyResizer1GetHandlingMouseInformation(control);
    };
    FcyResizer1.OnKontextmenue = [](QWidget *control, const QPoint &globalPos) {
        if (auto *kachel = qobject_cast<TdeviceFrame *>(control))
            kachel->ZeigeMenue(globalPos);
    };

    // "Datei": right after "Abmelden".
    Verschiebenaktivieren1 = new QAction(this);
    Verschiebenaktivieren1->setObjectName(QStringLiteral("Verschiebenaktivieren1"));
    Verschiebenaktivieren1->setCheckable(true);
    const QList<QAction *> datei = Datei1->actions();
    // Inserted before the action that follows Abmelden1. With [Anmelden1, Abmelden1, separator,
    // …], indexOf gives 1, so it goes before the separator at 2. value() returns null past the
    // end, and insertAction then appends.
    Datei1->insertAction(datei.value(datei.indexOf(Abmelden1) + 1), Verschiebenaktivieren1);
    connect(Verschiebenaktivieren1, &QAction::triggered, this, &Tmainformcorvane::Verschiebenaktivieren1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Hintergrundfarbe1 = PopupMenu1->addAction(QString(), this, &Tmainformcorvane::Hintergrundfarbe1Click);
    Hintergrundfarbe1->setObjectName(QStringLiteral("Hintergrundfarbe1"));
    Ausrichten = PopupMenu1->addAction(QString(), this, &Tmainformcorvane::AusrichtenClick);
    Ausrichten->setObjectName(QStringLiteral("Ausrichten"));
    Ausrichten->setCheckable(true);
    // Restores the stored snapping state; AnordnungNachAnmeldung passes it on to the tool.
    Ausrichten->setChecked(TBenutzerwerte::Speicher(Formzustand)->value(AusrichtenGeprueft, false).toBool());
    Ausrichten1 = PopupMenu1->addMenu(QString());
    Ausrichten1->setObjectName(QStringLiteral("Ausrichten1"));
    for (size_t i = 0; i < Ausrichtungen.size(); ++i) {
        const TAusrichtungseintrag &eintrag = Ausrichtungseintraege[i];
        // Each action captures its own alignment by value from the table.
        Ausrichtungen[i] = Ausrichten1->addAction(QString(), this, [this, art = eintrag.Art] { Ausrichten1Click(art); });
        Ausrichtungen[i]->setObjectName(QLatin1String(eintrag.Name));
    }

    // Returns false on cancel and leaves farbe unchanged; on OK it writes the selected colour
    // back.
    FarbDialog = [this](QColor &farbe) {
        QColorDialog dialog(farbe, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        farbe = dialog.selectedColor();
        return true;
    };

    // The two fixed scroll boxes and every box FSeiten creates later all get the same context
    // handler.
    VerbindeScrollBox(*FScrollBox1);
    VerbindeScrollBox(*FRanqueueSeite->ScrollBox2());
    FSeiten->OnNeueScrollBox = [this](TScrollBox &box) { VerbindeScrollBox(box); };
    // Bound to the tool, which goes before the pages do: the tab widget
    // changes its page while it is torn down, when the window is half gone.
    connect(FPageControl1, &QTabWidget::currentChanged, &FcyResizer1, [this] { PageControl1Change(); });
}

void Tmainformcorvane::UebersetzeAnordnung()
{
    Verschiebenaktivieren1->setText(Uebersetze("Fensterdesign anpassen"));
    PopupMenu1->setTitle(Uebersetze("Ansicht"));
    Hintergrundfarbe1->setText(Uebersetze("Hintergrundfarbe"));
    Ausrichten->setText(Uebersetze("Am Raster ausrichten"));
    Ausrichten1->setTitle(Uebersetze("Ausrichten"));
    for (size_t i = 0; i < Ausrichtungen.size(); ++i)
        Ausrichtungen[i]->setText(Uebersetze(Ausrichtungseintraege[i].Text));
}

void Tmainformcorvane::AnordnungNachAnmeldung(bool angemeldet)
{
    // The design leaves the tool running when a login follows a login; the
    // item is unchecked then all the same, so the mode ends at every change.
    FcyResizer1.Deaktiviere();
    Verschiebenaktivieren1->setChecked(false);
    Verschiebenaktivieren1->setEnabled(angemeldet);
    Ausrichten1->menuAction()->setEnabled(angemeldet);
    // Snapping follows the checkbox whether or not anyone is logged in; only the menu items are
    // disabled.
    FcyResizer1.SetzeEinrasten(Ausrichten->isChecked());
    Hintergrundfarbe1->setEnabled(angemeldet);
    Ausrichten->setEnabled(angemeldet);
}

void Tmainformcorvane::VerbindeScrollBox(TScrollBox &box)
{
    // Remembers which scroll box asked, so Hintergrundfarbe1Click colours that box. FPopupZiel
    // stays set after the menu closes.
    box.OnKontextmenue = [this](TScrollBox &ziel, const QPoint &globalPos) {
        FPopupZiel = &ziel;
        PopupMenu1->popup(globalPos);
    };
}

TScrollBox *Tmainformcorvane::PopupZiel() const { return FPopupZiel; }

void Tmainformcorvane::Verschiebenaktivieren1Click()
{
    // Checking the item starts arrangement on the current page; unchecking stops the tool.
    if (Verschiebenaktivieren1->isChecked())
        PageControl1Change();
    else
        FcyResizer1.Deaktiviere();
}

void Tmainformcorvane::PageControl1Change()
{
    // Also runs on every tab change, so both login and the checked item are required before the
    // tool is started.
    if (!Angemeldet() || !Verschiebenaktivieren1->isChecked())
        return;
    // On the Ranqueue page this is the invisible ScrollBox2: nothing to arrange.
    TScrollBox *box = FSeiten->ScrollBox(FPageControl1->currentIndex());
    // With no scroll box for the page, the tool is handed null.
    FcyResizer1.Aktiviere(box ? box->Inhalt() : nullptr);
}

QWidget *Tmainformcorvane::cyResizer1GetHandlingMouseInformation(QWidget *control) const
{
    if (!control)
        return nullptr;
    // A label or the picture stands for its whole tile.
    const QWidget *flaeche = FcyResizer1.Flaeche();
    // Walks up from the widget under the mouse. The first tile ancestor wins, or else the first
    // widget lying directly on the tool's surface; a label inside a tile yields the tile.
    // Otherwise the widget itself is handled.
    for (QWidget *w = control; w; w = w->parentWidget())
        if (qobject_cast<TdeviceFrame *>(w) || (flaeche && w->parentWidget() == flaeche))
            return w;
    return control;
}

void Tmainformcorvane::Hintergrundfarbe1Click()
{
    // No target until a scroll box has opened the menu.
    TScrollBox *ziel = FPopupZiel;
    if (!ziel)
        return;
    QColor farbe = AlsQColor(ziel->Farbe());
    // Converts the stored colour to QColor for the dialog and back; a cancelled dialog or an
    // invalid colour changes nothing.
    if (FarbDialog(farbe) && farbe.isValid())
        ziel->SetzeFarbe(AlsFarbwert(farbe));
}

void Tmainformcorvane::AusrichtenClick()
{
    FcyResizer1.SetzeEinrasten(Ausrichten->isChecked());
    // Applied to the tool and stored at once.
    TBenutzerwerte::Speicher(Formzustand)->setValue(AusrichtenGeprueft, Ausrichten->isChecked());
}

void Tmainformcorvane::Ausrichten1Click(TAnordner::TAusrichtung ausrichtung) { FcyResizer1.Ausrichten(ausrichtung); }

} // namespace corvane

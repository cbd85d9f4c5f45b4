/*
 * Creates and removes the group pages of a tab widget, and moves group tiles between those pages
 * and a hidden parking widget. BildeGruppenliste builds the sorted group names, and
 * CreatePageControlPages adds a page with a scroll box for each name not yet used as a caption.
 * ErzeugeGruppen does that and then reparents each tile by its charger's group. DeleteEmptyTabs
 * then removes the pages left without tiles. Pages are matched by exact caption, and a page's
 * scroll box is found as its first direct child widget.
 */
#include "display/seiten.h"

#include "charger/usbdevice.h"
#include "display/devicefram.h"
#include "display/scrollbox.h"

#include <QCollator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

TSeitenverwaltung::TSeitenverwaltung(QTabWidget &PageControl1, QWidget &abstellplatz)
    : FPageControl(PageControl1)
    , FAbstellplatz(abstellplatz)
{
}

void TSeitenverwaltung::BildeGruppenliste(const std::vector<std::unique_ptr<TUSBDevice>> &geraete,
                                          QStringList &Aliste)
{
    QCollator vergleich;
    vergleich.setCaseSensitivity(Qt::CaseInsensitive);
    Aliste.clear();
    for (const auto &geraet : geraete) {
        const QString gruppe = geraet->UserGruppe();
        if (gruppe.isEmpty())
            continue;
        // Binary search in the list, which is kept sorted by the collator. An entry equal without
        // regard to case is skipped, so "Lager", "lager", "Halle" give "Halle", "Lager".
        const auto stelle = std::lower_bound(Aliste.begin(), Aliste.end(), gruppe, [&](const QString &a, const QString &b) {
            return vergleich.compare(a, b) < 0;
        });
        if (stelle != Aliste.end() && vergleich.compare(*stelle, gruppe) == 0)
            continue;
        Aliste.insert(stelle, gruppe);
    }
}

int TSeitenverwaltung::AnzahlSeiten() const { return FPageControl.count(); }

TScrollBox *TSeitenverwaltung::ScrollBox(int seite) const
{
    QWidget *page = FPageControl.widget(seite);
    if (!page)
        return nullptr;
    const QList<QWidget *> kinder = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // dynamic_cast yields null when the first child is some other widget.
    return kinder.isEmpty() ? nullptr : dynamic_cast<TScrollBox *>(kinder.first());
}

int TSeitenverwaltung::SeiteMitTitel(const QString &titel, int ab) const
{
    for (int i = ab; i < FPageControl.count(); ++i)
        if (FPageControl.tabText(i) == titel)
            return i;
    return -1;
}

void TSeitenverwaltung::CreatePageControlPages(const QStringList &gruppen)
{
    for (const QString &gruppe : gruppen) {
        // The search starts at page 1, so the caption of page 0 never counts as a group page.
        if (SeiteMitTitel(gruppe, 1) >= 0)
            continue;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        // The box is the page's first widget child, which ScrollBox and DeleteEmptyTabs rely on.
        auto *box = new TScrollBox(page);
        layout->addWidget(box);
        if (OnNeueScrollBox)
            OnNeueScrollBox(*box);
        FPageControl.addTab(page, gruppe);
    }
}

void TSeitenverwaltung::ErzeugeGruppen(const QStringList &gruppen, const QList<TdeviceFrame *> &GruppenList)
{
    CreatePageControlPages(gruppen);
    for (TdeviceFrame *kachel : GruppenList) {
        const TUSBDevice *geraet = kachel->USBDevice();
        if (!geraet)
            continue;
        const QString gruppe = geraet->UserGruppe();
        if (gruppe.isEmpty()) {
            // Only tiles that are not yet parked are moved, so a parked tile's visibility is left
            // as it is.
            if (kachel->parentWidget() != &FAbstellplatz) {
                kachel->setParent(&FAbstellplatz);
                kachel->setVisible(geraet->InUserListe());
            }
            continue;
        }
        const int seite = SeiteMitTitel(gruppe);
        TScrollBox *box = seite < 0 ? nullptr : ScrollBox(seite);
        if (!box || kachel->parentWidget() == box->Inhalt())
            continue;
        // A new parent hides a widget: visibility follows the adoption again.
        kachel->setParent(box->Inhalt());
        // The stored position is applied only when the tile changes parent; a tile already on its
        // page stays where it is.
        const TAnzeigeInformationen position = geraet->AngezeigteWerteInGruppe().Fensterposition;
        kachel->move(position.Left, position.Top);
        kachel->setVisible(geraet->InUserListe());
    }
}

void TSeitenverwaltung::DeleteEmptyTabs()
{
    if (FPageControl.count() < 2)
        return;
    // The loop runs backwards so that removing a tab does not shift the indices still to visit.
    // Index 0 is never removed.
    for (int i = FPageControl.count() - 1; i >= 1; --i) {
        QWidget *page = FPageControl.widget(i);
        const QList<QWidget *> kinder = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        const auto *box = kinder.size() == 1 ? dynamic_cast<TScrollBox *>(kinder.first()) : nullptr;
        if (box && box->AnzahlKacheln() == 0) {
            FPageControl.removeTab(i);
            // Deleting the page also deletes its empty scroll box.
            delete page;
        }
    }
}

} // namespace corvane

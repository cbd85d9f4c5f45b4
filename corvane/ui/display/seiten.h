#pragma once

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTabWidget;
class QWidget;

namespace corvane {

class TScrollBox;
class TUSBDevice;
class TdeviceFrame;

// The pages of the main window's page control: the overview (page 0), the
// battery groups (page 1) and one page per user group, each with its scroll
// box as first child; group pages come with the first tile of their group and
// go with the last. Main thread.
class TSeitenverwaltung {
public:
    // `abstellplatz`: a hidden widget of the window that keeps group tiles
    // without a page (a tile without a parent would be a window of its own).
    TSeitenverwaltung(QTabWidget &PageControl1, QWidget &abstellplatz);

    // The user groups of `geraete` that are not empty: sorted in the locale's
    // order without regard to case, each spelling once (the first one seen).
    static void BildeGruppenliste(const std::vector<std::unique_ptr<TUSBDevice>> &geraete, QStringList &Aliste);

    // A page with a scroll box for every group without one.
    void CreatePageControlPages(const QStringList &gruppen);
    // The pages, then every group tile onto the page whose caption is its
    // charger's group exactly; a tile of a charger without a group leaves
    // every page; a tile whose page is missing stays where it is.
    void ErzeugeGruppen(const QStringList &gruppen, const QList<TdeviceFrame *> &GruppenList);
    // Removes group pages whose scroll box holds no tile.
    void DeleteEmptyTabs();

    int AnzahlSeiten() const;
    // The first child of page `seite` when it is a scroll box, else null.
    TScrollBox *ScrollBox(int seite) const;
    // Index of the first page from `ab` on with exactly this caption; -1 if none.
    int SeiteMitTitel(const QString &titel, int ab = 0) const;

    // Called with the scroll box of every group page created, so the window
    // can give it what all page boxes have (the page menu).
    std::function<void(TScrollBox &box)> OnNeueScrollBox;

private:
    QTabWidget &FPageControl;
    QWidget &FAbstellplatz;
};

} // namespace corvane

#pragma once

#include "admin/gtform.h"
#include "charger/datentypen.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;

namespace corvane {

class TUSBDevice;
class TdeviceFrame;
class Tmainformcorvane;

// A list of chargers in report view; the upper one takes drops from the lower.
class TLadegeraeteliste final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // What a drag from the list of new chargers carries: its serial.
    static constexpr const char *Mimetyp = "application/x-corvane-neues-ladegeraet";
    // The lower list: drags carry Mimetyp.
    bool IstQuelle = false;
    // The upper list: takes drops of Mimetyp and reports them.
    std::function<void()> OnDrop;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
};

// "Ladegeraeteverwaltung": the adopted chargers above, the chargers found on
// USB but not adopted below; a new one is adopted by dragging it up. From
// both lists a charger can be identified by a lamp test and deleted. Shown
// without blocking the main window. Main thread.
class TFormladegeraeteverwaltung final : public TGTForm<QDialog> {
    Q_OBJECT
public:
    TFormladegeraeteverwaltung(Tmainformcorvane &hauptfenster, QWidget *parent = nullptr);

    void BildeVorhandenListe();
    void BildeNeuListe();
    void BildeListen();

    // The shared pop-up menu, prepared for the selection of `liste` (tests
    // read its entries; the pop-up shows it).
    QMenu *PopupMenue(QTreeWidget *liste);
    // The record and the overview tile the menu acts on.
    TUSBDevice *AmpletestDevice = nullptr;
    TdeviceFrame *PopupFrame = nullptr;

    // The drop of the selected new charger into the upper list.
    void Uebernehmen();

    TLadegeraeteliste *VorhandenListe;
    TLadegeraeteliste *NeuListe;
    QSplitter *Splitter;
    QPushButton *Schliessen;

protected:
    void UebersetzeTexte() override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void ZeigeMenue(QTreeWidget *liste, const QPoint &position);
    void Loeschen();
    void SpeichereBreiten() const;
    void LadeBreiten();

    Tmainformcorvane &FHauptfenster;
    QLabel *FVorhandenText;
    QLabel *FNeuText;
    QMenu *FMenue;
    QMenu *FIdentifizieren;
    QAction *FEigenschaften;
    QAction *FDesigner;
    QAction *FLoeschen;
    QAction *FVerlauf;
    QList<QAction *> FAmpeltests;
    QTreeWidget *FMenueListe = nullptr;
};

} // namespace corvane

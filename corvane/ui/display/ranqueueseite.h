#pragma once

#include "admin/gtform.h"

#include <QList>
#include <QWidget>

class QGridLayout;

namespace corvane {

class TLaderaum;
class TRanqueueFrame;
class TScrollBox;

// The Ranqueue page: one panel per battery group in use, showing the head of
// the group's queue. Its first child is an invisible scroll box, so that the
// arrangement tool finds nothing to arrange here. Main thread.
class TRanqueueSeite final : public TGTForm<QWidget> {
    Q_OBJECT
public:
    explicit TRanqueueSeite(TLaderaum &laderaum, QWidget *parent = nullptr);

    // Rebuilds the panels from the groups in use and the options' names and
    // colours; returns whether any group is in use (the tab shows then).
    bool ShowBatteryGroups();
    // Every panel shows the head of its queue (or the placeholders).
    void showActualBattery();

    QList<TRanqueueFrame *> Panels() const { return FPanels; }
    int Zeilen() const;
    int Spalten() const;
    TScrollBox *ScrollBox2() const { return FScrollBox2; }

protected:
    void UebersetzeTexte() override { showActualBattery(); }

private:
    TLaderaum &FLaderaum;
    TScrollBox *FScrollBox2;
    QWidget *FGridPanel1;
    QGridLayout *FRaster;
    QList<TRanqueueFrame *> FPanels;
    int FZeilen = 1;
    int FSpalten = 0;
};

} // namespace corvane

/*
 * Builds the Ranqueue page: one panel per battery group in use, laid out in a grid. Each panel
 * shows the charger at the head of its group's queue. ShowBatteryGroups rebuilds the panels and
 * grid, then calls showActualBattery to fill them.
 */
#include "display/ranqueueseite.h"

#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "display/farben.h"
#include "display/rqframe.h"
#include "display/scrollbox.h"
#include "laderaum.h"
#include "ranqueue/ranqueue.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace corvane {

TRanqueueSeite::TRanqueueSeite(TLaderaum &laderaum, QWidget *parent)
    : TGTForm<QWidget>(parent)
    , FLaderaum(laderaum)
    , FScrollBox2(new TScrollBox(this))
    , FGridPanel1(new QWidget(this))
    , FRaster(new QGridLayout(FGridPanel1))
{
    FScrollBox2->hide();
    FRaster->setContentsMargins(0, 0, 0, 0);
    FRaster->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FScrollBox2);
    layout->addWidget(FGridPanel1, 1);
}

int TRanqueueSeite::Zeilen() const { return FZeilen; }
int TRanqueueSeite::Spalten() const { return FSpalten; }

bool TRanqueueSeite::ShowBatteryGroups()
{
    // Without a manager the list stays empty, so no panels are built and the call returns false.
    QList<int> batteriegruppen;
    if (FLaderaum.HatVerwalter())
        for (const auto &geraet : FLaderaum.USBDeviceVerwalter().USBListe())
            batteriegruppen.append(geraet->Batteriegruppe());
    const QList<int> inBenutzung = GruppenInBenutzung(batteriegruppen);
    const TRanqueueRaster raster = RanqueueRaster(int(inBenutzung.size()));

    // All old panels are deleted before the new set is built.
    qDeleteAll(FPanels);
    FPanels.clear();
    const TAnwendungsOptionen &optionen = FLaderaum.Anwendungsoptionen;
    // Group numbers start at 1, so the panel for group n takes description and colour entry n-1.
    for (int gruppe : inBenutzung)
        FPanels.append(new TRanqueueFrame(gruppe, optionen.GruppenBeschreibungen[size_t(gruppe - 1)],
                                          AlsQColor(optionen.GruppenFarben[size_t(gruppe - 1)]),
                                          raster.Schriftgroesse, FGridPanel1));

    // OrdneGridPanelAn: equal shares for the requested rows and columns.
    FZeilen = raster.Zeilen;
    FSpalten = raster.Spalten;
    // Six rows and columns are reset, and only the first Zeilen and Spalten get an equal share of
    // space.
    for (int i = 0; i < 6; ++i) {
        FRaster->setRowStretch(i, i < FZeilen ? 1 : 0);
        FRaster->setColumnStretch(i, i < FSpalten ? 1 : 0);
    }
    for (int i = 0; i < FPanels.size() && FSpalten > 0; ++i)
        FRaster->addWidget(FPanels[i], i / FSpalten, i % FSpalten);
    showActualBattery();
    // True when at least one group is in use.
    return !inBenutzung.isEmpty();
}

void TRanqueueSeite::showActualBattery()
{
    for (TRanqueueFrame *panel : std::as_const(FPanels)) {
        const QString kopf = FLaderaum.Ranqueue().Kopf(panel->GruppenNummer);
        // An empty queue head leaves the panel without a charger.
        panel->SetzeUSBDevice(kopf.isEmpty() ? nullptr : FLaderaum.FindeLadegeraet(kopf));
    }
}

} // namespace corvane

#pragma once

#include "discovery/usbverwalter.h"
#include "settings/einstellungsdatei.h"

#include <functional>

namespace corvane {

struct TLadegeraetKontext;

// The device manager's list as the settings file sees it: stored chargers
// become records of the manager, and a save reads every record. UI thread.
class TVerwalterBestand : public TLadegeraeteBestand {
public:
    // `ereignis` becomes all three change events of every stored charger (the
    // same handler the manager gives the chargers it finds); `abgeschlossen`
    // (may be empty) runs after the last stored charger, e.g. to refresh the
    // battery groups. Manager and context outlive this object.
    TVerwalterBestand(TUSBDeviceVerwalter &verwalter, TLadegeraetKontext &kontext,
                      TUSBDeviceVerwalter::TEreignis ereignis, std::function<void()> abgeschlossen = {});

    QList<TLadegeraetDaten> Ladegeraete() const override;
    void GespeichertesLadegeraetAnlegen(const TLadegeraetDaten &daten) override;
    void LadenAbgeschlossen() override;

private:
    TUSBDeviceVerwalter &FVerwalter;
    TLadegeraetKontext &FKontext;
    TUSBDeviceVerwalter::TEreignis FEreignis;
    std::function<void()> FAbgeschlossen;
};

} // namespace corvane

#pragma once

#include "discovery/usbverwalterthread.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

class TUSBAufzaehlung;
class TUSBDevice;
struct TLadegeraetKontext;

// Owns every charger record of a run, stored ones and newly found ones alike,
// and keeps them matched to what is on USB: once a second its scan thread has
// it enumerate the adapters on the consuming thread; a serial without a record
// gets one after two scans in a row, and every record learns whether its
// serial is on USB now.
//
// Threads: created, used and destroyed on one consuming thread (the UI thread
// or the headless runner's), which must run an event loop for the scan thread
// to reach it. USBListe changes only there; other threads look at it only
// through MitListe (FListenLock).
class TUSBDeviceVerwalter : public QObject {
public:
    using TEreignis = std::function<void(TUSBDevice *)>;

    struct TOptionen {
        std::chrono::milliseconds Takt{1000};
        // Tests drive ZeitTakt by hand.
        bool ScanThreadStarten = true;
    };

    // `fOnDevicePresentChange` becomes all three events of every record the
    // manager creates. `frontend` (may be null) receives USBANZAHL_CHANGED and
    // USBANZAHL_UPDATE. `kontext` and `aufzaehlung` outlive the manager.
    TUSBDeviceVerwalter(TLadegeraetKontext &kontext, TUSBAufzaehlung &aufzaehlung, TEreignis fOnDevicePresentChange,
                        QObject *frontend, TOptionen optionen);
    TUSBDeviceVerwalter(TLadegeraetKontext &kontext, TUSBAufzaehlung &aufzaehlung, TEreignis fOnDevicePresentChange,
                        QObject *frontend = nullptr);
    // Stops the scan thread first, then releases every record (each stops its
    // worker first).
    ~TUSBDeviceVerwalter() override;

    void SetzeFrontend(QObject *frontend) { FFrontend = frontend; }

    // False until the stored chargers are loaded; scans do nothing meanwhile.
    bool DataLoaded() const { return FDataLoaded; }
    void SetzeDataLoaded(bool wert) { FDataLoaded = wert; }

    // Index of the first record whose serial equals `Seriennummer` exactly; -1 if none.
    int FindeSeriennummerInListe(const QString &Seriennummer) const;
    int GetAnzahlDevices() const;
    int GetAnzahlActiveDevices() const;

    // A record for a serial found on USB: serial set (bridge launched), tile
    // staggered, seen and present, appended; the frontend gets USBANZAHL_CHANGED.
    void NeuesDeviceHinzufuegen(const QString &serial, const QString &description);
    // One scan.
    void DurchsucheUSB();
    // The scan thread's tick: DurchsucheUSB, then USBANZAHL_UPDATE to the frontend.
    void ZeitTakt();

    // The records in creation order. Consuming thread.
    const std::vector<std::unique_ptr<TUSBDevice>> &USBListe() const { return FUSBListe; }
    TUSBDevice *Device(int index) const;
    // A stored charger from the settings loader joins the list.
    void Uebernimm(std::unique_ptr<TUSBDevice> geraet);
    // Takes a record out of the list (the caller releases it, outside any lock).
    std::unique_ptr<TUSBDevice> Entnimm(int index);
    // Short looks from other threads: `f` runs with the list locked and must
    // not wait on a charger.
    template <typename F>
    void MitListe(F &&f) const
    {
        std::lock_guard lock(FListenLock);
        f(FUSBListe);
    }

    QStringList NeuErkannteSeriennummern() const { return FNeuErkannteSeriennummern; }
    int LastLeft() const { return FLastLeft; }
    int Lasttop() const { return FLasttop; }
    TUSBVerwalterThread *USBVerwalterThread() { return FUSBVerwalterThread.get(); }

    // Tile offset of each further record a scan creates.
    static constexpr int Staffelung = 20;

private:
    TLadegeraetKontext &FKontext;
    TUSBAufzaehlung &FAufzaehlung;
    TEreignis OnDevicePresentChange;
    QPointer<QObject> FFrontend;

    int FLastLeft = 0;
    int FLasttop = 0;
    QStringList FNeuErkannteSeriennummern;
    bool FDataLoaded = false;

    mutable std::mutex FListenLock; // guards the structure of FUSBListe
    std::vector<std::unique_ptr<TUSBDevice>> FUSBListe;

    std::unique_ptr<TUSBVerwalterThread> FUSBVerwalterThread;
};

} // namespace corvane

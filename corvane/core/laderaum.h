#pragma once

#include "charger/benachrichtigung.h"
#include "charger/datentypen.h"
#include "charger/kontext.h"
#include "charger/tcpbruecke.h"
#include "charger/uhr.h"
#include "discovery/adapterquelle.h"
#include "ranqueue/ranqueue.h"
#include "settings/anwendungsoptionen.h"
#include "settings/benutzerwerte.h"
#include "settings/einstellungsdatei.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

class TBrueckenStarter;
class TEmailBenachrichtigung;
class TGeraeteauftraege;
class THidDienst;
class TLiveserver;
class TMetrikServer;
class TNerimSteuerung;
class TUSBAufzaehlung;
class TUSBDevice;
class TUSBDeviceVerwalter;
class TVerwalterBestand;
class TVerlaufsschreiber;

// The non-visual application: options, settings file, device manager with all
// charger records, the change queue, the battery-group queues, the device-server
// passes, and the staged start and ordered shutdown around them. The window and
// the headless runner are frontends over it: they receive DATA_UPDATE,
// USBANZAHL_CHANGED and USBANZAHL_UPDATE as queued events and drain the change
// queue with HoleAenderungen().
//
// Threads: created, used and destroyed on the main thread, which must run an
// event loop. DevicePresentChange and the mail calls come from any thread.
class TLaderaum final : public QObject, public TLadegeraetBenachrichtigung {
public:
    // The collaborators of a run; tests replace them.
    struct TEinrichtung {
        QString ProgrammOrdner;     // empty: the folder of the running program
        QString Settingsdatei;      // empty: the user's settings file
        // Empty: bridges spawned on a thread of their own (TBrueckenStarter),
        // NrConnectDev started detached; always with an argument list.
        TProgrammStarter Starter;
        // Empty: the real bus through udev, and the simulated bus when set,
        // plus the HID chargers.
        std::vector<std::unique_ptr<TAdapterQuelle>> Quellen;
        bool StandardQuellen = true;
        bool ScanThreadStarten = true;
        // Null: the system clock and the bridge program over TCP. Tests put a
        // clock and an in-memory bridge here; both must outlive the object.
        TUhr *Uhr = nullptr;
        TBrueckenFabrik *Bruecken = nullptr;
        bool PollThreadsStarten = true; // false: tests drive the poll cycles
    };

    explicit TLaderaum(QObject *frontend);
    TLaderaum(QObject *frontend, TEinrichtung einrichtung);
    // Saves the settings, writes the shutdown marker, releases the device
    // manager with every record (each stops its worker and ends its bridge).
    ~TLaderaum() override;

    // The staged start: device manager, stored chargers, adoption of new ones,
    // device-server pass and its timer, then the start mail.
    void ErzeugeVariablen();
    // The close steps: stop the device-server timer, disconnect pass, end mail.
    void Schliessen();
    // The settings were changed (options dialog): poll interval, passes, mail.
    void OptionenUebernehmen();
    bool SpeichereEinstellungen();
    // After the options dialog: when confirmed, save the settings, apply the
    // options and run a device-server pass at once; in every case set the
    // stored language again (a language tried in the dialog is undone by
    // "Abbruch"). The window rebuilds its battery-group page itself.
    void OptionendialogBeendet(bool bestaetigt);

    // Any thread: queue `Sender` for its frontend update; post DATA_UPDATE
    // when the queue was empty (later reports wait for the same drain).
    void DevicePresentChange(TUSBDevice *Sender);
    // Main thread: empties the change queue in one go, oldest first, leaving
    // out records that have been deleted meanwhile.
    QList<TUSBDevice *> HoleAenderungen();

    // Deletes a charger the user chose: out of the list, out of its battery
    // group, out of the change queue; its worker and bridge end. A job of the
    // charger still running is cut short and waited for (its `fertig` is
    // never called), so this returns promptly and nothing touches the record
    // afterwards.
    void LoescheLadegeraet(TUSBDevice *geraet);

    // The single-charger actions, each run on a thread of its own; `fertig`
    // (may be empty) is called on the main thread from its event loop when
    // the action is done, but never once the charger has been deleted or
    // this object is being destroyed. Main thread; `geraet` must be a record
    // of the list. The window shows a busy cursor meanwhile.
    //
    // The lamp test: the lamp command, then a 5 s pause (HF) or a poll cycle.
    void StarteAmpeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe, std::function<void()> fertig);
    // Test mode: the electrolyte message on or off, then the same follow-up.
    void StarteTest(TUSBDevice &geraet, bool an, std::function<void()> fertig);
    // Programs the adapter's serial; `fertig` gets whether the bridge
    // confirmed it. The record keeps its serial: on success the caller sets
    // the new one (SetzeSerienNummer), which starts a bridge for it.
    void StarteSeriennummer(TUSBDevice &geraet, const QString &neu, std::function<void(bool)> fertig);
    // Tells the charger's bridge to end (":PIPE:SHUTDOWN", up to 1 s for its
    // answer); then the window removes the tiles and calls LoescheLadegeraet.
    void StarteLoeschung(TUSBDevice &geraet, std::function<void()> fertig);
    TGeraeteauftraege &Auftraege() { return *FAuftraege; }
    // Gives an HFX charger a new serial with "?194"; `fertig` gets the serial
    // the charger reports as stored, or nullopt when it gave none. The record
    // keeps its serial (see SetzeSeriennummer). Same rules as above.
    void StarteHFXSeriennummer(TUSBDevice &geraet, const QString &neu,
                               std::function<void(std::optional<QString>)> fertig);

    // The charger now answers to `neu`: the record is keyed by it from here on
    // (a bridge for it, the battery-group queues with the record keeping its
    // place, the HID terminal's list), so the tiles, the management dialog,
    // the next save of the settings file and the mails follow. False, and
    // nothing changed, when `neu` is no valid serial for the charger's type
    // or another record has it. Main thread; `geraet` is a record of the list.
    bool SetzeSeriennummer(TUSBDevice &geraet, const QString &neu);
    // Whether a record other than `ausser` has exactly this serial. Main thread.
    bool SeriennummerVergeben(const QString &serial, const TUSBDevice *ausser) const;

    TAnwendungsOptionen Anwendungsoptionen;
    TUSBDeviceVerwalter &USBDeviceVerwalter() { return *FUSBDeviceVerwalter; }
    bool HatVerwalter() const { return FUSBDeviceVerwalter != nullptr; }
    TRanqueue &Ranqueue() { return FRanqueue; }
    TEinstellungsdatei &Einstellungen() { return FEinstellungen; }
    TLadegeraetKontext &Kontext() { return FKontext; }
    TUhr &Uhr() { return FUhr; }
    // The service terminal's HID chargers; null when the run has none (tests).
    THidDienst *Hid() { return FHid.get(); }
    TNerimSteuerung &Nerim() { return *FNerim; }
    // The server of the analysis software; exists from ErzeugeVariablen on.
    TLiveserver &Liveserver() { return *FLiveserver; }
    bool ErsterStart() const { return FEinstellungen.ErsterStart(); }
    QString ProgrammOrdner() const { return FProgrammOrdner; }

    // The record with this serial, or null. Main thread.
    TUSBDevice *FindeLadegeraet(const QString &serial) const;

    // The metrics endpoint, null while switched off. Its settings are the
    // per-user values TBenutzerwerte::Metriken(), applied by OptionenUebernehmen.
    const TMetrikServer *Metriken() const { return FMetriken.get(); }

    // The mail composer and sender; its observer reports each SMTP session.
    TEmailBenachrichtigung &Mail() { return *FMail; }

    // The charge-history recorder, fed from DevicePresentChange; null when
    // recording is switched off (per-user value Verlauf/Aufzeichnen). The
    // re-keying of a charger calls its SeriennummerGeaendert(alt, neu).
    TVerlaufsschreiber *Verlauf() { return FVerlauf.get(); }

    // Mails of the records, forwarded to the mail composer.
    void SendeVerbindungsEmail(TUSBDevice &geraet) override;
    void SendeZustandsEmail(TUSBDevice &geraet) override;
    void SendeElektrolytEmail(TUSBDevice &geraet) override;
    void SendAmpelzustandsEmail(TUSBDevice &geraet, int Ampelzustand) override;
    // Battery-group readiness, from the traffic light shown on the main thread.
    void AddCharger2RanqueueList(TUSBDevice &geraet) override;
    void RemoveChargerFromRanqueueList(TUSBDevice &geraet) override;

private:
    void UebernimmMetriken();

    QPointer<QObject> FFrontend;
    QString FProgrammOrdner;
    TSystemUhr FSystemUhr;
    TUhr &FUhr;
    // Starts the bridges off the UI thread; null when the caller gave a starter.
    std::unique_ptr<TBrueckenStarter> FBrueckenStarter;
    TTcpBrueckenFabrik FTcpBruecken;
    TLadegeraetKontext FKontext;
    TRanqueue FRanqueue;
    std::unique_ptr<TEmailBenachrichtigung> FMail; // outlives the records that mail
    std::unique_ptr<TVerlaufsschreiber> FVerlauf;  // outlives the records that report to it
    TEinstellungsdatei FEinstellungen;
    std::unique_ptr<TNerimSteuerung> FNerim;
    std::unique_ptr<THidDienst> FHid; // the HID chargers; null in tests
    std::unique_ptr<TUSBAufzaehlung> FAufzaehlung;
    std::unique_ptr<TUSBDeviceVerwalter> FUSBDeviceVerwalter;
    std::unique_ptr<TVerwalterBestand> FBestand; // the settings file's view of the list
    std::unique_ptr<TLiveserver> FLiveserver; // after the manager: released before it
    std::unique_ptr<TMetrikServer> FMetriken; // reads the manager's list: released before it
    TMetrikEinstellungen FMetrikEinstellungen; // what FMetriken was set up with
    std::unique_ptr<TGeraeteauftraege> FAuftraege; // ended before the records go
    bool FScanThreadStarten;

    std::mutex FWarteschlangenLock; // guards USBCallbackListeListe
    QList<TUSBDevice *> USBCallbackListeListe;
};

} // namespace corvane

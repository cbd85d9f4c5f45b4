#pragma once

#include "charger/benachrichtigung.h"
#include "charger/kontext.h"
#include "charger/tcpbruecke.h"
#include "charger/uhr.h"
#include "discovery/adapterquelle.h"
#include "ranqueue/ranqueue.h"
#include "settings/anwendungsoptionen.h"
#include "settings/einstellungsdatei.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

class TBrueckenStarter;
class TEmailBenachrichtigung;
class THidDienst;
class TLiveserver;
class TNerimSteuerung;
class TUSBAufzaehlung;
class TUSBDevice;
class TUSBDeviceVerwalter;
class TVerwalterBestand;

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
        TUhr *Uhr = nullptr; // empty: the system clock; outlives the application object
        TBrueckenFabrik *Bruecken = nullptr; // empty: TCP links to Linkagent; outlives it
        bool PollThreadsStarten = true;      // false: tests drive the poll cycles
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

    // Single-charger actions off the UI thread; `fertig` runs on this thread afterwards.
    void StarteAmpeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe, std::function<void()> fertig);
    void StarteTest(TUSBDevice &geraet, bool an, std::function<void()> fertig);
    void StarteLoeschung(TUSBDevice &geraet, std::function<void()> fertig);

    // Deletes a charger the user chose: out of the list, out of its battery
    // group, out of the change queue; its worker and bridge end.
    void LoescheLadegeraet(TUSBDevice *geraet);

    TAnwendungsOptionen Anwendungsoptionen;
    TUSBDeviceVerwalter &USBDeviceVerwalter() { return *FUSBDeviceVerwalter; }
    bool HatVerwalter() const { return FUSBDeviceVerwalter != nullptr; }
    TRanqueue &Ranqueue() { return FRanqueue; }
    TEinstellungsdatei &Einstellungen() { return FEinstellungen; }
    TLadegeraetKontext &Kontext() { return FKontext; }
    TUhr &Uhr() { return FUhr; }
    TNerimSteuerung &Nerim() { return *FNerim; }
    // The server of the analysis software; exists from ErzeugeVariablen on.
    TLiveserver &Liveserver() { return *FLiveserver; }
    bool ErsterStart() const { return FEinstellungen.ErsterStart(); }
    QString ProgrammOrdner() const { return FProgrammOrdner; }

    // The record with this serial, or null. Main thread.
    TUSBDevice *FindeLadegeraet(const QString &serial) const;

    // The mail composer and sender; its observer reports each SMTP session.
    TEmailBenachrichtigung &Mail() { return *FMail; }

    // Mails of the records, forwarded to the mail composer.
    void SendeVerbindungsEmail(TUSBDevice &geraet) override;
    void SendeZustandsEmail(TUSBDevice &geraet) override;
    void SendeElektrolytEmail(TUSBDevice &geraet) override;
    void SendAmpelzustandsEmail(TUSBDevice &geraet, int Ampelzustand) override;
    // Battery-group readiness, from the traffic light shown on the main thread.
    void AddCharger2RanqueueList(TUSBDevice &geraet) override;
    void RemoveChargerFromRanqueueList(TUSBDevice &geraet) override;

private:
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
    TEinstellungsdatei FEinstellungen;
    std::unique_ptr<TNerimSteuerung> FNerim;
    std::unique_ptr<THidDienst> FHid; // the HID chargers; null in tests
    std::unique_ptr<TUSBAufzaehlung> FAufzaehlung;
    std::unique_ptr<TUSBDeviceVerwalter> FUSBDeviceVerwalter;
    std::unique_ptr<TVerwalterBestand> FBestand; // the settings file's view of the list
    std::unique_ptr<TLiveserver> FLiveserver; // after the manager: released before it
    bool FScanThreadStarten;

    std::mutex FWarteschlangenLock; // guards USBCallbackListeListe
    QList<TUSBDevice *> USBCallbackListeListe;
};

} // namespace corvane

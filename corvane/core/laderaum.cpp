/*
 * Ties the charger application together. The constructor builds the clock, the bridges, the
 * context, mail, the settings file, the Nerim control, the job runner, the USB enumeration and, if
 * enabled, the history recorder. ErzeugeVariablen later creates the device list manager, the live
 * server and the inventory, and then starts the services. Device changes reported from worker
 * threads pass through DevicePresentChange into a locked queue, which the frontend drains with
 * HoleAenderungen. The destructor saves the settings, sets the shutdown marker and resets the
 * users of the device records before the records themselves.
 */
#include "laderaum.h"

#include "charger/befehle.h"
#include "charger/geraeteaktionen.h"
#include "charger/geraeteauftraege.h"
#include "charger/seriennummer.h"
#include "charger/brueckenstarter.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "discovery/startnerim.h"
#include "discovery/usbaufzaehlung.h"
#include "discovery/usbverwalter.h"
#include "ereignisse.h"
#include "history/verlaufsschreiber.h"
#include "history/verlaufswerte.h"
#include "live/liveserver.h"
#include "metrics/metrikerfassung.h"
#include "metrics/metrikserver.h"
#include "notify/emailbenachrichtigung.h"
#include "service/hiddienst.h"
#include "settings/verwalterbestand.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace corvane {

Q_LOGGING_CATEGORY(lcLaderaum, "corvane.laderaum")

namespace {
// An empty folder means the directory of the running executable.
QString OrdnerOderProgramm(const QString &ordner)
{
    return ordner.isEmpty() ? QCoreApplication::applicationDirPath() : ordner;
}
} // namespace

// Delegates with a default TEinrichtung.
TLaderaum::TLaderaum(QObject *frontend)
    : TLaderaum(frontend, TEinrichtung())
{
}

// Injected parts replace the real ones. A given starter means no TBrueckenStarter is made, and
// both the TCP bridges and Nerim use that starter; a given bridge factory replaces FTcpBruecken in
// the context. The list relies on FProgrammOrdner, FUhr and FBrueckenStarter being declared before
// the members that read them.
TLaderaum::TLaderaum(QObject *frontend, TEinrichtung einrichtung)
    : FFrontend(frontend)
    , FProgrammOrdner(OrdnerOderProgramm(einrichtung.ProgrammOrdner))
    , FUhr(einrichtung.Uhr ? *einrichtung.Uhr : FSystemUhr)
    , FBrueckenStarter(einrichtung.Starter ? nullptr : std::make_unique<TBrueckenStarter>())
    , FTcpBruecken(FProgrammOrdner, einrichtung.Starter ? einrichtung.Starter : FBrueckenStarter->Starter())
    , FKontext(FUhr, einrichtung.Bruecken ? *einrichtung.Bruecken : static_cast<TBrueckenFabrik &>(FTcpBruecken), this)
    , FMail(std::make_unique<TEmailBenachrichtigung>(FUhr))
    , FEinstellungen(einrichtung.Settingsdatei.isEmpty() ? TEinstellungsdatei::StandardSettingsdatei()
                                                         : einrichtung.Settingsdatei,
                     Anwendungsoptionen, &FKontext.PollIntervallMs)
    , FNerim(std::make_unique<TNerimSteuerung>(FProgrammOrdner,
                                               einrichtung.Starter ? einrichtung.Starter
                                                                   : TProgrammStarter(StarteLosgeloest)))
    , FAuftraege(std::make_unique<TGeraeteauftraege>())
    , FScanThreadStarten(einrichtung.ScanThreadStarten)
{
    // Set on the context before any device manager exists that could start poll threads.
    FKontext.PollThreadsStarten = einrichtung.PollThreadsStarten;
    auto quellen = std::move(einrichtung.Quellen);
    // The HID service is created only together with the standard sources; injected sources run
    // without it, and FHid stays null.
    if (quellen.empty() && einrichtung.StandardQuellen) {
        quellen = TUSBAufzaehlung::StandardQuellen();
        FHid = std::make_unique<THidDienst>(ErzeugeHidapiTransport(), THidDienst::TOptionen{});
    }
    // FHid.get() is null when no HID service was created.
    FAufzaehlung = std::make_unique<TUSBAufzaehlung>(std::move(quellen), FHid.get());

    // No marker while an instance runs: its absence after an end tells of a crash.
    ShutdownMarkerSetzen(false);
    // Creates the settings folder so that the settings file and the history database next to it
    // can be written.
    QDir().mkpath(QFileInfo(FEinstellungen.Settingsdatei()).absolutePath());

    // With recording off, FVerlauf stays null and DevicePresentChange skips the history.
    if (TVerlaufswerte::Aufzeichnen()) {
        TVerlaufsschreiber::TOptionen verlauf;
        verlauf.Datei = TVerlaufsschreiber::StandardDatei(FEinstellungen.Settingsdatei());
        // The setting is in seconds and the recorder expects milliseconds, so 60 becomes 60000.
        verlauf.AbtastintervallMs = qint64(TVerlaufswerte::Abtastintervall()) * 1000;
        verlauf.Aufbewahrungstage = TVerlaufswerte::Aufbewahrungstage();
        FVerlauf = std::make_unique<TVerlaufsschreiber>(std::move(verlauf));
    }
}

TLaderaum::~TLaderaum()
{
    // Settings are saved only after ErzeugeVariablen has run; before that there is no device list
    // to save.
    if (FUSBDeviceVerwalter) {
        if (!SpeichereEinstellungen())
            qCWarning(lcLaderaum) << "the settings could not be saved to" << FEinstellungen.Settingsdatei();
    }
    // Set only after saving, so the marker appears only once the end has got this far.
    ShutdownMarkerSetzen(true);
    // Beendet is set before the resets so that waiting jobs and workers see the end.
    FKontext.Beendet = true;
    FMail->SetzeBeendet(true); // records going away send no connection mail
    FAuftraege.reset(); // every wait has ended with Beendet: returns promptly
    FMetriken.reset();
    FLiveserver.reset(); // uses the records: goes first
    FUSBDeviceVerwalter.reset();
}

void TLaderaum::ErzeugeVariablen()
{
    Anwendungsoptionen.USBDeviceListe.clear();
    TUSBDeviceVerwalter::TOptionen optionen;
    optionen.ScanThreadStarten = FScanThreadStarten;
    // Presence changes reported by both the manager and the inventory go to DevicePresentChange.
    FUSBDeviceVerwalter = std::make_unique<TUSBDeviceVerwalter>(
        FKontext, *FAufzaehlung, [this](TUSBDevice *geraet) { DevicePresentChange(geraet); }, FFrontend.data(),
        optionen);
    // The live server looks records up from its own thread: under the list lock.
    FLiveserver = std::make_unique<TLiveserver>(FKontext, [this](const QString &serial) {
        // Null when no record has the serial; the inner return leaves the loop at the first match.
        TUSBDevice *gefunden = nullptr;
        FUSBDeviceVerwalter->MitListe([&](const auto &liste) {
            for (const auto &g : liste)
                if (g->SerienNummer() == serial) {
                    gefunden = g.get();
                    return;
                }
        });
        return gefunden;
    });
    FBestand = std::make_unique<TVerwalterBestand>(*FUSBDeviceVerwalter, FKontext,
                                                   [this](TUSBDevice *geraet) { DevicePresentChange(geraet); });
    FEinstellungen.SetzeBestand(FBestand.get());
    FEinstellungen.LadeLadegeraeteEinstellungen();
    // The manager is marked loaded only after the charger settings are in; the options are applied
    // and the services started after that.
    FUSBDeviceVerwalter->SetzeDataLoaded(true);
    OptionenUebernehmen();
    FNerim->ConnectNerim();
    FNerim->nerimtimer().start();
    FMail->SendeStartEmail();
}

void TLaderaum::Schliessen()
{
    FNerim->nerimtimer().stop();
    FNerim->DisconnectNerim();
    FMail->SendeEndeEmail();
}

void TLaderaum::OptionenUebernehmen()
{
    // A timeout of zero or less leaves the current poll interval unchanged.
    if (Anwendungsoptionen.Timeout > 0)
        FKontext.PollIntervallMs = Anwendungsoptionen.Timeout;
    FNerim->SetzeUSBDurchNerim(Anwendungsoptionen.USBDurchNerim);
    FNerim->SetzeAdressen(Anwendungsoptionen.USBDeviceListe);
    FMail->SetzeOptionen(Anwendungsoptionen);
    UebernimmMetriken();
}

void TLaderaum::UebernimmMetriken()
{
    // Metrics need the device list, so nothing happens before ErzeugeVariablen.
    if (!FUSBDeviceVerwalter)
        return;
    const TMetrikEinstellungen einstellungen = TBenutzerwerte::Metriken();
    if (!einstellungen.Aktiv) {
        FMetriken.reset();
        return;
    }
    // A server that is listening with unchanged settings is kept. Changed settings, or a server
    // that is not listening, lead to another Lausche on the same object.
    if (FMetriken && FMetriken->Lauscht() && einstellungen == FMetrikEinstellungen)
        return;
    if (!FMetriken) {
        // Copies under the list lock; formatted outside it.
        FMetriken = std::make_unique<TMetrikServer>(FUhr, [this] {
            TMetrikStand stand;
            FUSBDeviceVerwalter->MitListe([&](const auto &liste) { stand = ErfasseStand(liste, FKontext); });
            return FormatiereMetriken(stand.Programm, stand.Ladegeraete);
        });
    }
    FMetrikEinstellungen = einstellungen;
    // A failure is logged, not returned; the server stays, and the next call tries to listen
    // again.
    if (FMetriken->Lausche(einstellungen.Adresse, einstellungen.Port))
        qCInfo(lcLaderaum) << "metrics on" << FMetriken->Anschrift();
    else
        qCWarning(lcLaderaum) << "metrics cannot listen on" << FMetriken->Anschrift() << FMetriken->Fehler();
}

bool TLaderaum::SpeichereEinstellungen()
{
    return FEinstellungen.SpeicherLadegeraeteeinstellungen();
}

void TLaderaum::OptionendialogBeendet(bool bestaetigt)
{
    // Options are saved and applied only on confirmation, but the language is set either way.
    if (bestaetigt) {
        SpeichereEinstellungen();
        OptionenUebernehmen();
        FNerim->nerimtimerTimer();
    }
    Spracheeinstellen(Anwendungsoptionen.Sprache);
}

void TLaderaum::DevicePresentChange(TUSBDevice *Sender)
{
    // A null sender is ignored before anything is recorded or queued.
    if (!Sender)
        return;
    // Here rather than at the drain: every frontend records alike, and a
    // snapshot is taken at the moment of the change.
    if (FVerlauf)
        FVerlauf->Melde(*Sender);
    bool warLeer;
    {
        std::lock_guard lock(FWarteschlangenLock);
        // Only a change into an empty queue posts DATA_UPDATE; HoleAenderungen empties the queue,
        // so the next change after a drain posts again.
        warLeer = USBCallbackListeListe.isEmpty();
        // The same record can be queued more than once, and HoleAenderungen keeps the duplicates.
        USBCallbackListeListe.append(Sender);
    }
    // One event for all that queue up before the frontend drains: a hundred
    // chargers would otherwise wake the UI thread a hundred times a second.
    if (warLeer)
        PosteEreignis(FFrontend.data(), DATA_UPDATE);
}

QList<TUSBDevice *> TLaderaum::HoleAenderungen()
{
    QList<TUSBDevice *> aenderungen;
    {
        std::lock_guard lock(FWarteschlangenLock);
        // The swap takes the whole queue under the lock and leaves it empty.
        aenderungen.swap(USBCallbackListeListe);
    }
    // Without a device manager, the entries taken from the queue are discarded.
    if (!FUSBDeviceVerwalter)
        return {};
    // Only records still owned by the list: a deleted one may have queued
    // itself from its worker before it went.
    QList<TUSBDevice *> lebende;
    // Each queued pointer is compared by address with the records the list owns.
    const auto &liste = FUSBDeviceVerwalter->USBListe();
    for (TUSBDevice *geraet : std::as_const(aenderungen))
        if (std::any_of(liste.begin(), liste.end(), [geraet](const auto &g) { return g.get() == geraet; }))
            lebende.append(geraet);
    return lebende;
}

void TLaderaum::LoescheLadegeraet(TUSBDevice *geraet)
{
    if (!FUSBDeviceVerwalter || !geraet)
        return;
    const auto &liste = FUSBDeviceVerwalter->USBListe();
    for (int i = 0; i < int(liste.size()); ++i) {
        if (liste[size_t(i)].get() != geraet)
            continue;
        FRanqueue.RemoveChargerFromRanqueueList(*geraet);
        std::unique_ptr<TUSBDevice> weg = FUSBDeviceVerwalter->Entnimm(i);
        // The pointer stays valid through these steps because weg owns the record until the reset.
        FAuftraege->Verwerfe(*geraet);
        FLiveserver->GeraetWirdEntfernt(geraet);
        weg.reset(); // stops the worker: it queues nothing after this
        std::lock_guard lock(FWarteschlangenLock);
        // Removes any entries the record queued before its worker stopped, so a freed pointer is
        // never handed out.
        USBCallbackListeListe.removeAll(geraet);
        return;
    }
}

void TLaderaum::StarteAmpeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe, std::function<void()> fertig)
{
    FAuftraege->Starte(geraet, [farbe](TUSBDevice &g) { g.MakeAmpeltest(farbe); }, std::move(fertig));
}

void TLaderaum::StarteTest(TUSBDevice &geraet, bool an, std::function<void()> fertig)
{
    FAuftraege->Starte(geraet, [an](TUSBDevice &g) { g.MakeTest(an); }, std::move(fertig));
}

void TLaderaum::StarteSeriennummer(TUSBDevice &geraet, const QString &neu, std::function<void(bool)> fertig)
{
    // Written by the job, read after it has been joined.
    auto bestaetigt = std::make_shared<bool>(false);
    // The flag is shared so that the job writes and the completion reads the same value; it stays
    // false unless SchreibeSeriennummer succeeded.
    FAuftraege->Starte(
        geraet, [bestaetigt, neu](TUSBDevice &g) { *bestaetigt = g.SchreibeSeriennummer(neu); },
        [bestaetigt, fertig = std::move(fertig)] {
            // A missing completion is allowed, and the result is then dropped.
            if (fertig)
                fertig(*bestaetigt);
        });
}

void TLaderaum::StarteLoeschung(TUSBDevice &geraet, std::function<void()> fertig)
{
    // The job sends the shutdown command through the record's connection, waiting at most
    // AktionZeitlimit.
    FAuftraege->Starte(
        geraet,
        [](TUSBDevice &g) { g.Verbindung().fuehrebefelaus(QLatin1String(pipe::Shutdown), true, AktionZeitlimit); },
        std::move(fertig));
}

void TLaderaum::StarteHFXSeriennummer(TUSBDevice &geraet, const QString &neu,
                                      std::function<void(std::optional<QString>)> fertig)
{
    // Written by the job, read after it has been joined.
    auto gespeichert = std::make_shared<std::optional<QString>>();
    FAuftraege->Starte(
        geraet, [gespeichert, neu](TUSBDevice &g) { *gespeichert = SchreibeHFXSeriennummer(g.Verbindung(), neu); },
        [gespeichert, fertig = std::move(fertig)] {
            if (fertig)
                fertig(*gespeichert);
        });
}

bool TLaderaum::SeriennummerVergeben(const QString &serial, const TUSBDevice *ausser) const
{
    if (!FUSBDeviceVerwalter)
        return false;
    const auto &liste = FUSBDeviceVerwalter->USBListe();
    // ausser excludes the record itself, so keeping its own serial is no conflict; a null ausser
    // checks every record.
    return std::any_of(liste.begin(), liste.end(),
                       [&](const auto &g) { return g.get() != ausser && g->SerienNummer() == serial; });
}

bool TLaderaum::SetzeSeriennummer(TUSBDevice &geraet, const QString &neu)
{
    const QString alt = geraet.SerienNummer();
    // An unchanged serial counts as success and changes nothing.
    if (neu == alt)
        return true;
    // Refused when the serial is invalid for the charger's kind or already held by another record;
    // nothing is changed then.
    if (!IstGueltigeSeriennummer(neu, geraet.Art()) || SeriennummerVergeben(neu, &geraet))
        return false;
    qCInfo(lcLaderaum) << "charger" << alt << "now has the serial" << neu;
    // The Ranqueue list and, when present, the HID service are re-keyed along with the record.
    FRanqueue.ErsetzeSeriennummer(alt, neu);
    geraet.SetzeSerienNummer(neu); // tells the old bridge to end, starts one for the new serial
    if (FHid)
        FHid->ErsetzeSeriennummer(alt, neu);
    return true;
}

TUSBDevice *TLaderaum::FindeLadegeraet(const QString &serial) const
{
    if (!FUSBDeviceVerwalter)
        return nullptr;
    const int index = FUSBDeviceVerwalter->FindeSeriennummerInListe(serial);
    // A negative index means no record has the serial.
    return index < 0 ? nullptr : FUSBDeviceVerwalter->Device(index);
}

void TLaderaum::SendeVerbindungsEmail(TUSBDevice &geraet)
{
    FMail->SendeVerbindungsEmail(geraet);
}

void TLaderaum::SendeZustandsEmail(TUSBDevice &geraet)
{
    FMail->SendeZustandsEmail(geraet);
}

void TLaderaum::SendeElektrolytEmail(TUSBDevice &geraet)
{
    FMail->SendeElektrolytEmail(geraet);
}

void TLaderaum::SendAmpelzustandsEmail(TUSBDevice &geraet, int Ampelzustand)
{
    FMail->SendAmpelzustandsEmail(geraet, Ampelzustand);
}

// Delegates to FRanqueue, as the removal below does.
void TLaderaum::AddCharger2RanqueueList(TUSBDevice &geraet)
{
    FRanqueue.AddCharger2RanqueueList(geraet);
}

void TLaderaum::RemoveChargerFromRanqueueList(TUSBDevice &geraet)
{
    FRanqueue.RemoveChargerFromRanqueueList(geraet);
}

} // namespace corvane

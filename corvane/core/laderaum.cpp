#include "laderaum.h"

#include "charger/brueckenstarter.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "discovery/startnerim.h"
#include "discovery/usbaufzaehlung.h"
#include "discovery/usbverwalter.h"
#include "ereignisse.h"
#include "live/liveserver.h"
#include "notify/emailbenachrichtigung.h"
#include "service/hiddienst.h"
#include "settings/verwalterbestand.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

namespace corvane {

Q_LOGGING_CATEGORY(lcLaderaum, "corvane.laderaum")

namespace {
QString OrdnerOderProgramm(const QString &ordner)
{
    return ordner.isEmpty() ? QCoreApplication::applicationDirPath() : ordner;
}
} // namespace

TLaderaum::TLaderaum(QObject *frontend)
    : TLaderaum(frontend, TEinrichtung())
{
}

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
    , FScanThreadStarten(einrichtung.ScanThreadStarten)
{
    FKontext.PollThreadsStarten = einrichtung.PollThreadsStarten;
    auto quellen = std::move(einrichtung.Quellen);
    if (quellen.empty() && einrichtung.StandardQuellen) {
        quellen = TUSBAufzaehlung::StandardQuellen();
        FHid = std::make_unique<THidDienst>(ErzeugeHidapiTransport(), THidDienst::TOptionen{});
    }
    FAufzaehlung = std::make_unique<TUSBAufzaehlung>(std::move(quellen), FHid.get());

    // No marker while an instance runs: its absence after an end tells of a crash.
    ShutdownMarkerSetzen(false);
    QDir().mkpath(QFileInfo(FEinstellungen.Settingsdatei()).absolutePath());
}

TLaderaum::~TLaderaum()
{
    if (FUSBDeviceVerwalter) {
        if (!SpeichereEinstellungen())
            qCWarning(lcLaderaum) << "the settings could not be saved to" << FEinstellungen.Settingsdatei();
    }
    ShutdownMarkerSetzen(true);
    FKontext.Beendet = true;
    FMail->SetzeBeendet(true); // records going away send no connection mail
    FLiveserver.reset(); // uses the records: goes first
    FUSBDeviceVerwalter.reset();
}

void TLaderaum::ErzeugeVariablen()
{
    Anwendungsoptionen.USBDeviceListe.clear();
    TUSBDeviceVerwalter::TOptionen optionen;
    optionen.ScanThreadStarten = FScanThreadStarten;
    FUSBDeviceVerwalter = std::make_unique<TUSBDeviceVerwalter>(
        FKontext, *FAufzaehlung, [this](TUSBDevice *geraet) { DevicePresentChange(geraet); }, FFrontend.data(),
        optionen);
    // The live server looks records up from its own thread: under the list lock.
    FLiveserver = std::make_unique<TLiveserver>(FKontext, [this](const QString &serial) {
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
    if (Anwendungsoptionen.Timeout > 0)
        FKontext.PollIntervallMs = Anwendungsoptionen.Timeout;
    FNerim->SetzeUSBDurchNerim(Anwendungsoptionen.USBDurchNerim);
    FNerim->SetzeAdressen(Anwendungsoptionen.USBDeviceListe);
    FMail->SetzeOptionen(Anwendungsoptionen);
}

bool TLaderaum::SpeichereEinstellungen()
{
    return FEinstellungen.SpeicherLadegeraeteeinstellungen();
}

void TLaderaum::OptionendialogBeendet(bool bestaetigt)
{
    if (bestaetigt) {
        SpeichereEinstellungen();
        OptionenUebernehmen();
        FNerim->nerimtimerTimer();
    }
    Spracheeinstellen(Anwendungsoptionen.Sprache);
}

void TLaderaum::DevicePresentChange(TUSBDevice *Sender)
{
    if (!Sender)
        return;
    bool warLeer;
    {
        std::lock_guard lock(FWarteschlangenLock);
        warLeer = USBCallbackListeListe.isEmpty();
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
        aenderungen.swap(USBCallbackListeListe);
    }
    if (!FUSBDeviceVerwalter)
        return {};
    // Only records still owned by the list: a deleted one may have queued
    // itself from its worker before it went.
    QList<TUSBDevice *> lebende;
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
        FLiveserver->GeraetWirdEntfernt(geraet);
        weg.reset(); // stops the worker: it queues nothing after this
        std::lock_guard lock(FWarteschlangenLock);
        USBCallbackListeListe.removeAll(geraet);
        return;
    }
}

void TLaderaum::StarteAmpeltest(TUSBDevice &, TAmpeltestFarbe, std::function<void()> fertig)
{
    QTimer::singleShot(0, this, std::move(fertig));
}

void TLaderaum::StarteTest(TUSBDevice &, bool, std::function<void()> fertig)
{
    QTimer::singleShot(0, this, std::move(fertig));
}

void TLaderaum::StarteLoeschung(TUSBDevice &geraet, std::function<void()> fertig)
{
    geraet.Verbindung().fuehrebefelaus(QStringLiteral(":PIPE:SHUTDOWN"), true, 1000);
    QTimer::singleShot(0, this, std::move(fertig));
}

TUSBDevice *TLaderaum::FindeLadegeraet(const QString &serial) const
{
    if (!FUSBDeviceVerwalter)
        return nullptr;
    const int index = FUSBDeviceVerwalter->FindeSeriennummerInListe(serial);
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

void TLaderaum::AddCharger2RanqueueList(TUSBDevice &geraet)
{
    FRanqueue.AddCharger2RanqueueList(geraet);
}

void TLaderaum::RemoveChargerFromRanqueueList(TUSBDevice &geraet)
{
    FRanqueue.RemoveChargerFromRanqueueList(geraet);
}

} // namespace corvane

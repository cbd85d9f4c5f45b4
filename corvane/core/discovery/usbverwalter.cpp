#include "discovery/usbverwalter.h"

#include "charger/usbdevice.h"
#include "discovery/discoverylog.h"
#include "discovery/usbaufzaehlung.h"
#include "ereignisse.h"

#include <QHash>
#include <QSet>

namespace corvane {

TUSBDeviceVerwalter::TUSBDeviceVerwalter(TLadegeraetKontext &kontext, TUSBAufzaehlung &aufzaehlung,
                                         TEreignis fOnDevicePresentChange, QObject *frontend, TOptionen optionen)
    : FKontext(kontext)
    , FAufzaehlung(aufzaehlung)
    , OnDevicePresentChange(std::move(fOnDevicePresentChange))
    , FFrontend(frontend)
{
    if (optionen.ScanThreadStarten)
        FUSBVerwalterThread = std::make_unique<TUSBVerwalterThread>([this] { ZeitTakt(); }, optionen.Takt);
}

TUSBDeviceVerwalter::TUSBDeviceVerwalter(TLadegeraetKontext &kontext, TUSBAufzaehlung &aufzaehlung,
                                         TEreignis fOnDevicePresentChange, QObject *frontend)
    : TUSBDeviceVerwalter(kontext, aufzaehlung, std::move(fOnDevicePresentChange), frontend, TOptionen{})
{
}

TUSBDeviceVerwalter::~TUSBDeviceVerwalter()
{
    if (FUSBVerwalterThread)
        FUSBVerwalterThread->Beende();
    std::vector<std::unique_ptr<TUSBDevice>> geraete;
    {
        std::lock_guard lock(FListenLock);
        geraete.swap(FUSBListe);
    }
    for (auto &geraet : geraete)
        geraet.reset();
    FUSBVerwalterThread.reset();
}

int TUSBDeviceVerwalter::FindeSeriennummerInListe(const QString &Seriennummer) const
{
    for (size_t i = 0; i < FUSBListe.size(); ++i)
        if (FUSBListe[i]->SerienNummer() == Seriennummer)
            return int(i);
    return -1;
}

int TUSBDeviceVerwalter::GetAnzahlDevices() const
{
    return int(FUSBListe.size());
}

int TUSBDeviceVerwalter::GetAnzahlActiveDevices() const
{
    return int(std::count_if(FUSBListe.begin(), FUSBListe.end(), [](const auto &g) { return g->DevicePresent(); }));
}

TUSBDevice *TUSBDeviceVerwalter::Device(int index) const
{
    return index >= 0 && size_t(index) < FUSBListe.size() ? FUSBListe[size_t(index)].get() : nullptr;
}

void TUSBDeviceVerwalter::Uebernimm(std::unique_ptr<TUSBDevice> geraet)
{
    std::lock_guard lock(FListenLock);
    FUSBListe.push_back(std::move(geraet));
}

std::unique_ptr<TUSBDevice> TUSBDeviceVerwalter::Entnimm(int index)
{
    std::lock_guard lock(FListenLock);
    if (index < 0 || size_t(index) >= FUSBListe.size())
        return nullptr;
    auto geraet = std::move(FUSBListe[size_t(index)]);
    FUSBListe.erase(FUSBListe.begin() + index);
    return geraet;
}

void TUSBDeviceVerwalter::NeuesDeviceHinzufuegen(const QString &serial, const QString &description)
{
    qCInfo(lcDiscovery) << "new charger on USB:" << serial << description;
    auto geraet = std::make_unique<TUSBDevice>(description, FKontext);
    geraet->OnDevicePresentChange = OnDevicePresentChange;
    geraet->OnStaticDataChanged = OnDevicePresentChange;
    geraet->OnStateChanged = OnDevicePresentChange;
    geraet->SetzeSerienNummer(serial);

    TAngezeigteWerte werte = geraet->AngezeigteWerte();
    werte.Fensterposition.Left = FLastLeft;
    werte.Fensterposition.Top = FLasttop;
    geraet->SetzeAngezeigteWerte(werte);
    FLastLeft += Staffelung;
    FLasttop += Staffelung;

    geraet->SetzeDeviceAmUSBerkannt(true);
    geraet->SetzeDevicePresent(true);
    Uebernimm(std::move(geraet));
    PosteEreignis(FFrontend, USBANZAHL_CHANGED);
}

void TUSBDeviceVerwalter::DurchsucheUSB()
{
    if (!FDataLoaded)
        return;
    FAufzaehlung.GetFTDeviceCount();

    // Serials of the records, looked up once per scan rather than once per adapter.
    QHash<QString, int> vorhandene;
    vorhandene.reserve(qsizetype(FUSBListe.size()));
    for (size_t i = FUSBListe.size(); i-- > 0;)
        vorhandene.insert(FUSBListe[i]->SerienNummer(), int(i)); // the first record wins

    QStringList neueSerien, neueBeschreibungen;
    QSet<QString> gesehen;
    const int anzahl = int(FAufzaehlung.AnzahlUSBDevices());
    for (int i = 0; i < anzahl; ++i) {
        QString serial, beschreibung;
        if (FAufzaehlung.GetFTDeviceSerialNummer(i, serial) != FT_OK
            || FAufzaehlung.GetFTDeviceDescription(i, beschreibung) != FT_OK)
            continue;
        // Two adapters claiming one serial make one charger, not two records
        // with two bridges fighting over it.
        if (gesehen.contains(serial))
            continue;
        gesehen.insert(serial);
        const auto gefunden = vorhandene.constFind(serial);
        if (gefunden != vorhandene.constEnd()) {
            FUSBListe[size_t(*gefunden)]->SetzeDeviceAmUSBerkannt(true);
        } else {
            neueSerien.append(serial);
            neueBeschreibungen.append(beschreibung);
        }
    }

    const QSet<QString> vorigeSichtung(FNeuErkannteSeriennummern.begin(), FNeuErkannteSeriennummern.end());
    for (qsizetype k = neueSerien.size() - 1; k >= 0; --k) {
        if (!vorigeSichtung.contains(neueSerien[k]))
            continue;
        NeuesDeviceHinzufuegen(neueSerien[k], neueBeschreibungen[k]);
        neueSerien.removeAt(k);
        neueBeschreibungen.removeAt(k);
    }
    FNeuErkannteSeriennummern = neueSerien;

    for (const auto &geraet : FUSBListe)
        if (!gesehen.contains(geraet->SerienNummer()))
            geraet->SetzeDeviceAmUSBerkannt(false);
}

void TUSBDeviceVerwalter::ZeitTakt()
{
    DurchsucheUSB();
    PosteEreignis(FFrontend, USBANZAHL_UPDATE);
}

} // namespace corvane

/*
 * Keeps the charger records in step with USB. Each scan takes a fresh enumeration, marks the
 * records whose serial is present, and turns serials seen unmatched in two consecutive scans into
 * new records. The optional scan thread triggers ZeitTakt on the consuming thread. The list
 * changes only on that thread, with FListenLock held around structural changes, so MitListe
 * callers on other threads always see a whole list.
 */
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
    // Without the scan thread nothing scans until ZeitTakt or DurchsucheUSB is called directly.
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
    // The list is swapped out under the lock, so a MitListe caller sees it empty, and the records
    // are destroyed after the lock is released.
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
    // Each new record is offset further than the last: the first at 0,0, the next at 20,20, then
    // 40,40; the offset is never reset.
    FLastLeft += Staffelung;
    FLasttop += Staffelung;

    geraet->SetzeDeviceAmUSBerkannt(true);
    geraet->SetzeDevicePresent(true);
    Uebernimm(std::move(geraet));
    PosteEreignis(FFrontend, USBANZAHL_CHANGED);
}

void TUSBDeviceVerwalter::DurchsucheUSB()
{
    // Skipping scans until the stored chargers are in the list keeps their serials from being
    // taken for new ones.
    if (!FDataLoaded)
        return;
    // The status is not checked: a source that failed simply contributes no serials, so its
    // records count as not on USB for this scan.
    FAufzaehlung.GetFTDeviceCount();

    // Serials of the records, read once per scan and looked up by hash rather
    // than once per adapter through the whole list.
    const size_t anzahlRecords = FUSBListe.size();
    QStringList recordSerien;
    recordSerien.reserve(qsizetype(anzahlRecords));
    QHash<QString, int> vorhandene;
    vorhandene.reserve(qsizetype(anzahlRecords));
    for (const auto &geraet : FUSBListe)
        recordSerien.append(geraet->SerienNummer());
    // Walking backwards inserts the lowest index last, so it overwrites any later duplicates.
    for (qsizetype i = recordSerien.size(); i-- > 0;)
        vorhandene.insert(recordSerien[i], int(i)); // the first record wins
    std::vector<bool> erkannt(anzahlRecords, false);

    QStringList neueSerien, neueBeschreibungen;
    const int anzahl = int(FAufzaehlung.AnzahlUSBDevices());
    QSet<QString> gesehen;
    gesehen.reserve(anzahl);
    for (int i = 0; i < anzahl; ++i) {
        QString serial, beschreibung;
        // An entry whose serial or description is unavailable, including a HID charger with no
        // usable serial, is ignored for this scan.
        if (FAufzaehlung.GetFTDeviceSerialNummer(i, serial) != FT_OK
            || FAufzaehlung.GetFTDeviceDescription(i, beschreibung) != FT_OK)
            continue;
        // Two adapters claiming one serial make one charger, not two records
        // with two bridges fighting over it.
        const qsizetype vorher = gesehen.size();
        gesehen.insert(serial);
        if (gesehen.size() == vorher)
            continue;
        const auto gefunden = vorhandene.constFind(serial);
        if (gefunden != vorhandene.constEnd()) {
            // Marked here and recorded in `erkannt`, so the final pass does not clear it.
            FUSBListe[size_t(*gefunden)]->SetzeDeviceAmUSBerkannt(true);
            erkannt[size_t(*gefunden)] = true;
        } else {
            neueSerien.append(serial);
            neueBeschreibungen.append(beschreibung);
        }
    }

    // Example: a serial X left unmatched in scan 1 is only remembered; if it is still unmatched in
    // scan 2, it is found here and gets a record.
    const QSet<QString> vorigeSichtung(FNeuErkannteSeriennummern.begin(), FNeuErkannteSeriennummern.end());
    // Walking backwards keeps the lower indices valid while entries are removed.
    for (qsizetype k = neueSerien.size() - 1; k >= 0; --k) {
        if (!vorigeSichtung.contains(neueSerien[k]))
            continue;
        NeuesDeviceHinzufuegen(neueSerien[k], neueBeschreibungen[k]);
        neueSerien.removeAt(k);
        neueBeschreibungen.removeAt(k);
    }
    // Only serials seen for the first time are kept, so a single missing scan restarts the wait.
    // The final loop covers only indices below anzahlRecords, so records just created stay marked
    // as seen.
    FNeuErkannteSeriennummern = neueSerien;

    // Records added above were seen; of the older ones, a second record with a
    // serial that is on USB counts as seen too.
    for (size_t i = 0; i < anzahlRecords; ++i)
        if (!erkannt[i] && !gesehen.contains(recordSerien[qsizetype(i)]))
            FUSBListe[i]->SetzeDeviceAmUSBerkannt(false);
}

void TUSBDeviceVerwalter::ZeitTakt()
{
    DurchsucheUSB();
    // The update is posted after every tick, whether or not the scan changed anything or ran at
    // all.
    PosteEreignis(FFrontend, USBANZAHL_UPDATE);
}

} // namespace corvane

/*
 * Manages each charger's pair of tiles. CreateFrame builds the group tile, then the overview tile,
 * and links the overview tile to the group tile through Gruppenkopie. The overview tile goes into
 * FrameList and FNachGeraet, the group tile into GruppenList, and both names into FNamen. Entferne
 * undoes all of this and defers destruction. The destructor detaches whatever tiles remain.
 */
#include "display/frameverwalter.h"

#include "charger/usbdevice.h"
#include "display/devicefram.h"


namespace corvane {

TFrameVerwalter::TFrameVerwalter(TKachelUmgebung &umgebung, QWidget &abstellplatz)
    : FUmgebung(umgebung)
    , FAbstellplatz(abstellplatz)
{
}

TFrameVerwalter::~TFrameVerwalter()
{
    // The tiles belong to the window; they must not outlive their chargers.
    for (TdeviceFrame *kachel : FrameList + GruppenList)
        kachel->Abkoppeln();
}

QString TFrameVerwalter::ErmittleFreienNamen() const
{
    // The search counts up from 1 and takes the first free number. Example: with Deviceframe1 and
    // Deviceframe3 taken, the result is Deviceframe2.
    for (int n = 1; n <= 65535; ++n) {
        const QString name = QStringLiteral("Deviceframe") + QString::number(n);
        if (!FNamen.contains(name))
            return name;
    }
    return {};
}

TdeviceFrame *TFrameVerwalter::ErzeugeKachel(TUSBDevice *geraet, bool angemeldet, bool gruppe)
{
    auto *kachel = new TdeviceFrame(FUmgebung, &FAbstellplatz);
    kachel->Reset();
    const QString name = ErmittleFreienNamen();
    kachel->setObjectName(name);
    // The empty name returned when all numbers are taken is not recorded.
    if (!name.isEmpty())
        FNamen.insert(name);
    kachel->SetzeUSBDevice(geraet);
    // The group tile takes its position from the group-page values, the overview tile from the
    // overview values.
    const TAnzeigeInformationen position =
        (gruppe ? geraet->AngezeigteWerteInGruppe() : geraet->AngezeigteWerte()).Fensterposition;
    kachel->move(position.Left, position.Top);
    kachel->SetzeAdminmenues(angemeldet);
    // A tile stays hidden unless its charger is in the user list.
    kachel->setVisible(geraet->InUserListe());
    return kachel;
}

TdeviceFrame *TFrameVerwalter::CreateFrame(TUSBDevice *AUSBDevice, bool angemeldet)
{
    TdeviceFrame *gruppe = ErzeugeKachel(AUSBDevice, angemeldet, true);
    GruppenList.append(gruppe);
    TdeviceFrame *uebersicht = ErzeugeKachel(AUSBDevice, angemeldet, false);
    // Entferne finds the group tile through this link.
    uebersicht->Gruppenkopie = gruppe;
    FrameList.append(uebersicht);
    FNachGeraet.insert(AUSBDevice, uebersicht);
    return uebersicht;
}

bool TFrameVerwalter::ExistiertUSBDevice(const TUSBDevice *AUSBDevice) const
{
    // The object lookup comes first. Failing that, the serial is compared over the overview tiles,
    // so a different object with the same serial also counts.
    if (FNachGeraet.contains(AUSBDevice))
        return true;
    const QString serial = AUSBDevice->SerienNummer();
    for (const TdeviceFrame *kachel : FrameList)
        if (kachel->USBDevice() && kachel->USBDevice()->SerienNummer() == serial)
            return true;
    return false;
}

TdeviceFrame *TFrameVerwalter::GetFrame(const TUSBDevice *AUSBDevice) const
{
    return FNachGeraet.value(AUSBDevice, nullptr);
}

void TFrameVerwalter::Entferne(TdeviceFrame *uebersicht)
{
    const int index = int(FrameList.indexOf(uebersicht));
    // A tile that is not in FrameList is ignored.
    if (index < 0)
        return;
    TdeviceFrame *gruppe = uebersicht->Gruppenkopie;
    // The device key is removed before Abkoppeln detaches the device from the tile.
    FNachGeraet.remove(uebersicht->USBDevice());
    FrameList.removeAt(index);
    GruppenList.removeOne(gruppe);
    for (TdeviceFrame *kachel : {gruppe, uebersicht}) {
        if (!kachel)
            continue;
        FNamen.remove(kachel->objectName());
        kachel->Abkoppeln();
        kachel->hide();
        // Off its page now (an empty group page can go at once); the object
        // itself goes when the menu that may have called this has returned.
        kachel->setParent(&FAbstellplatz);
        kachel->deleteLater();
    }
}

} // namespace corvane

/*
 * Keeps one list per battery group of the serial numbers of ready chargers, in arrival order, and
 * reports changes of each list's head. Groups are numbered 1-6 and stored at index gruppe-1; any
 * other number is ignored. Each changing method records the head before it edits and then calls
 * MeldeKopf, which fires OnKopfGeaendert only when the head text changed. Appending to a non-empty
 * queue, or removing an entry that is not the head, therefore stays silent. The file also maps the
 * number of groups in use to the page grid.
 */
#include "ranqueue/ranqueue.h"

#include "charger/usbdevice.h"

#include <algorithm>

namespace corvane {

void TRanqueue::AddCharger2RanqueueList(const TUSBDevice &Charger)
{
    const int gruppe = Charger.Batteriegruppe();
    if (!IstGruppe(gruppe))
        return;
    QStringList &schlange = FSchlangen[gruppe - 1];
    const QString serial = Charger.SerienNummer();
    // A serial already queued keeps its earlier place.
    if (schlange.contains(serial))
        return;
    const QString vorher = Kopf(gruppe);
    schlange.append(serial);
    MeldeKopf(gruppe, vorher);
}

void TRanqueue::RemoveChargerFromRanqueueList(const TUSBDevice &Charger)
{
    const int gruppe = Charger.Batteriegruppe();
    if (!IstGruppe(gruppe))
        return;
    const QString vorher = Kopf(gruppe);
    // removeOne removes the first match; nothing is reported when the serial was not queued.
    if (FSchlangen[gruppe - 1].removeOne(Charger.SerienNummer()))
        MeldeKopf(gruppe, vorher);
}

void TRanqueue::ErsetzeSeriennummer(const QString &alt, const QString &neu)
{
    // Every queue holding the old serial is updated, not just the first one found.
    for (int gruppe = 1; gruppe <= AnzahlGruppen; ++gruppe) {
        QStringList &schlange = FSchlangen[gruppe - 1];
        const qsizetype stelle = schlange.indexOf(alt);
        if (stelle < 0)
            continue;
        // A new head text: the page looks the head up by its serial.
        const QString vorher = Kopf(gruppe);
        schlange[stelle] = neu;
        MeldeKopf(gruppe, vorher);
    }
}

QStringList TRanqueue::Warteschlange(int gruppe) const
{
    return IstGruppe(gruppe) ? FSchlangen[gruppe - 1] : QStringList();
}

QString TRanqueue::Kopf(int gruppe) const
{
    return IstGruppe(gruppe) && !FSchlangen[gruppe - 1].isEmpty() ? FSchlangen[gruppe - 1].first() : QString();
}

void TRanqueue::MeldeKopf(int gruppe, const QString &vorher)
{
    if (Kopf(gruppe) != vorher && OnKopfGeaendert)
        OnKopfGeaendert(gruppe);
}

TRanqueueRaster RanqueueRaster(int gruppenInBenutzung)
{
    static constexpr TRanqueueRaster Raster[] = {
        {1, 0, 140}, {1, 1, 320}, {1, 2, 240}, {2, 2, 140}, {2, 2, 140}, {2, 3, 140}, {2, 3, 140},
    };
    // clamp maps negative counts to entry 0 and counts above 6 to entry 6, so the 7-entry table is
    // never read out of range.
    return Raster[std::clamp(gruppenInBenutzung, 0, TRanqueue::AnzahlGruppen)];
}

QList<int> GruppenInBenutzung(const QList<int> &batteriegruppen)
{
    QList<int> gruppen;
    // Walking 1-6 makes the result ascending and drops duplicates and out-of-range numbers.
    // Example: {3, 1, 3, 9} gives {1, 3}.
    for (int gruppe = 1; gruppe <= TRanqueue::AnzahlGruppen; ++gruppe)
        if (batteriegruppen.contains(gruppe))
            gruppen.append(gruppe);
    return gruppen;
}

} // namespace corvane

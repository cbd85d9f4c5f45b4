/*
 * Maps the raw device list to the run's result code. An empty or unreadable list ends early, and a
 * /P filter that does not match gives NamenPassenNicht. Otherwise list mode writes the grouped
 * list text, and the connect and disconnect modes hand the devices and the filter to
 * SchalteGeraete.
 */
#include "listenverarbeitung.h"

#include "ergebnis.h"
#include "geraeteliste.h"

namespace nrc {

int VerarbeiteListe(std::span<const std::uint8_t> daten, const TLaufKonfiguration &konfig, TListenumgebung &umgebung)
{
    std::vector<TGeraet> geraete;
    switch (LiesGeraeteliste(daten, geraete)) {
    case TListenstatus::Leer:
        return ListeLeer;
    case TListenstatus::Unlesbar:
        return KeineAntwort;
    case TListenstatus::Gelesen:
        break;
    }
    const TNamensfilter filter = PruefeNamensfilter(konfig.Namensfilter, geraete);
    if (!filter.Passt)
        return NamenPassenNicht;
    if (konfig.Modus == TModus::Liste) {
        if (umgebung.SchreibeListe)
            umgebung.SchreibeListe(Listentext(Gruppiere(geraete)));
        return ListeGeschrieben;
    }
    if (!umgebung.Schalten)
        return KeineAntwort;
    return SchalteGeraete(konfig, geraete, filter, *umgebung.Schalten);
}

} // namespace nrc

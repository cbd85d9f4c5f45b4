/*
 * Copies a charger record into the plain data the settings file stores, and back. DatenVon reads
 * every stored field through the record's getters, identity and presence included. UebertrageAuf
 * writes back only the user and state fields through setters, so Art, Bezeichnung, SerienNummer
 * and DevicePresent in the data are not applied.
 */
#include "settings/ladegeraetabbild.h"

#include "charger/usbdevice.h"

namespace corvane {

// Each getter is called on its own, so each field is read consistently under the record's lock,
// but the fields together are not one snapshot.
TLadegeraetDaten DatenVon(const TUSBDevice &g)
{
    TLadegeraetDaten d;
    d.Art = g.Art();
    d.Compactart = g.Compactart();
    d.AktuellerZustand = g.AktuellerZustand();
    d.Bezeichnung = g.Bezeichnung();
    d.NennDaten = g.NennDaten();
    d.SerienNummer = g.SerienNummer();
    d.SoftwareversionAsString = g.SoftwareversionAsString();
    d.DevicePresent = g.DevicePresent();
    d.InUserListe = g.InUserListe();
    d.UserBezeichnung = g.UserBezeichnung();
    d.UserBezeichnung2 = g.UserBezeichnung2();
    d.UserGruppe = g.UserGruppe();
    d.UserKommentar = g.UserKommentar();
    d.UserBild = g.UserBild();
    d.UserbildGruppe = g.UserbildGruppe();
    d.Batteriegruppe = g.Batteriegruppe();
    d.AngezeigteWerte = g.AngezeigteWerte();
    d.AngezeigteWerteInGruppe = g.AngezeigteWerteInGruppe();
    return d;
}

void UebertrageAuf(const TLadegeraetDaten &d, TUSBDevice &g)
{
    g.SetzeCompactart(d.Compactart);
    g.SetzeAktuellerZustand(d.AktuellerZustand);
    g.SetzeBatteriegruppe(d.Batteriegruppe);
    g.SetzeNennDaten(d.NennDaten);
    g.SetzeSoftwareversionAsString(d.SoftwareversionAsString);
    g.SetzeUserBezeichnung(d.UserBezeichnung);
    g.SetzeUserBezeichnung2(d.UserBezeichnung2);
    g.SetzeUserGruppe(d.UserGruppe);
    g.SetzeUserKommentar(d.UserKommentar);
    g.SetzeUserBild(d.UserBild);
    g.SetzeUserbildGruppe(d.UserbildGruppe);
    g.SetzeAngezeigteWerte(d.AngezeigteWerte);
    g.SetzeAngezeigteWerteInGruppe(d.AngezeigteWerteInGruppe);
    g.SetzeInUserListe(d.InUserListe);
}

} // namespace corvane

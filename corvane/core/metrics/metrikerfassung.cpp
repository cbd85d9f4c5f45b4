/*
 * Copies each charger's state and the program's polling counters into plain records for the
 * metrics text. ErfasseStand fills the program record from the context's atomics, then calls
 * ErfasseLadegeraet for every device with one time taken from the context's clock, so every age in
 * a snapshot refers to the same instant. Readings are copied only after the charger has answered
 * and only for the values its type's poll cycle reads; every other optional stays unset, and the
 * text then leaves that charger out of that family.
 */
#include "metrics/metrikerfassung.h"

#include "charger/kontext.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "util/utils.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
// What the poll cycle of each type reads.
struct TGelesen {
    bool Ampel = false;
    bool Zustand = false;
    bool Messwerte = false;
};

// Types not listed here read nothing, so all three flags stay false. Example: a HF charger with
// software version 201 gives traffic light and readings but no phase; with 200 it gives only the
// traffic light.
TGelesen GelesenVon(TUSBKind art, int softwareversion)
{
    switch (art) {
    case TVolmarCompact:
    case TVolmarHFX:
        return {true, true, true};
    case TVolmarHF:
        return {true, false, softwareversion > 200};
    case TKelvor:
    case TFunkModul:
    case TUnknown:
        break;
    }
    return {};
}

// To the millisecond: time stamps are days in a double, whose last digits are noise.
double SekundenSeit(TDateTime stempel, TDateTime jetzt)
{
    // The day difference is turned into whole milliseconds, then into seconds; a stamp later than
    // jetzt gives 0, never a negative age.
    return std::max(0.0, std::round((jetzt - stempel) * MillisekundenProTag) / 1000.0);
}
} // namespace

TLadegeraetMetrik ErfasseLadegeraet(TUSBDevice &geraet, TDateTime jetzt)
{
    TLadegeraetMetrik m;
    m.Seriennummer = geraet.SerienNummer();
    m.Bezeichnung = geraet.UserBezeichnung();
    m.Gruppe = geraet.UserGruppe();
    m.Batteriegruppe = geraet.Batteriegruppe();
    m.Art = geraet.Art();
    m.Produkt = geraet.Bezeichnung();
    m.Software = geraet.SoftwareversionAsString();
    m.Uebernommen = geraet.InUserListe();
    m.Praesent = geraet.DevicePresent();

    // Values restored from the settings file are last run's, not measured now.
    if (geraet.DatenEinmalEmpfangen()) {
        const TZustandsinformationen z = geraet.AktuellerZustand();
        const TGelesen gelesen = GelesenVon(m.Art, geraet.SoftwareversionInt());
        if (gelesen.Ampel)
            m.Ampelzustand = z.Ampelzustand;
        if (gelesen.Zustand)
            m.Zustand = z.Zustand;
        if (gelesen.Messwerte) {
            m.Spannung = z.IstSpannung;
            m.Strom = z.IstStrom;
            m.Temperatur = z.IstTemperatur;
        }
    }

    // The ready flag is copied even before the first answer, unlike the readings above.
    m.Bereit = geraet.Ampelgreen();
    const TDateTime gruen = geraet.DateTimeStateGreen();
    // A zero stamp means no green period runs, so BereitSeitSekunden stays unset and the
    // ready-duration family skips this charger.
    if (gruen != 0)
        m.BereitSeitSekunden = SekundenSeit(gruen, jetzt);

    TUSBDeviceThread &worker = geraet.Verbindung();
    // A negative value means no cycle has been timed yet; the field then stays unset.
    if (const qint64 ms = worker.LetzteRundeMs(); ms >= 0)
        m.LetzteRundeSekunden = double(ms) / 1000.0;
    // A zero stamp means the charger was never polled.
    if (const TDateTime gepollt = worker.FlastTimePolled(); gepollt != 0)
        m.RundeAlterSekunden = SekundenSeit(gepollt, jetzt);
    return m;
}

TMetrikStand ErfasseStand(const std::vector<std::unique_ptr<TUSBDevice>> &liste, const TLadegeraetKontext &kontext)
{
    TMetrikStand stand;
    TProgrammMetrik &p = stand.Programm;
    p.Version = VersionAlsText();
    p.Ladegeraete = int(liste.size());
    p.PollIntervallSekunden = kontext.PollIntervallMs.load() / 1000.0;
    // Polling counts as held while the context names a device for the analysis software.
    p.PollingGehalten = kontext.MeridexDevice.load() != nullptr;
    // Count before sum: the worker adds the sum first, so every counted
    // cycle has its time in the sum.
    p.PollRunden = kontext.PollRunden.load();
    p.PollRundenSekunden = double(kontext.PollRundenMs.load()) / 1000.0;

    // Read once for all chargers, so their ages are comparable.
    const TDateTime jetzt = kontext.Uhr.Jetzt();
    stand.Ladegeraete.reserve(liste.size());
    for (const auto &geraet : liste)
        stand.Ladegeraete.push_back(ErfasseLadegeraet(*geraet, jetzt));
    return stand;
}

} // namespace corvane

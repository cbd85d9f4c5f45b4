/*
 * Switches the filtered devices of one list, one by one, and turns the tally into a result code.
 * SchalteGeraete sorts each device by its host address: free, held by this host, or held
 * elsewhere. Only free devices in connect mode and this host's devices in disconnect mode go to
 * TSchaltlauf. TSchaltlauf checks the port through the driver and sends the command through
 * TBefehlsweg, with a header that carries the hardware address and the local address. It then
 * polls the port state using the injected clock. Schaltergebnis ranks the final counts.
 */
#include "schalten.h"

#include "ergebnis.h"
#include "transaktion.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace nrc {

std::int64_t TSystemuhr::JetztMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TSystemuhr::Warte(std::int64_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

enum class TWarten { Erreicht, Fehler };

class TSchaltlauf {
public:
    TSchaltlauf(const TLaufKonfiguration &konfig, TSchaltumgebung &umgebung)
        : FKonfig(konfig)
        , FUmgebung(umgebung)
    {
    }

    std::uint32_t LokaleAdresse()
    {
        // Looked up on first use and cached, so a list of several devices resolves the address
        // once, even when the result is 0.
        if (!FLokaleAdresseBekannt) {
            FLokaleAdresse = FUmgebung.LokaleAdresse(FKonfig.Serveradresse);
            FLokaleAdresseBekannt = true;
        }
        return FLokaleAdresse;
    }

    bool Verbinde(const TGeraet &geraet)
    {
        // A name too long for the command is refused before the port is touched:
        // the reset below would otherwise detach a working port for nothing.
        if (!PasstInBefehlsbereich(ScannerVerbinden, Kopfgroesse + geraet.Name.size() + 4))
            return false;
        const auto zustand = FragePortzustand(FUmgebung.Treiber, FKonfig.Serveradresse, geraet.Schluessel);
        if (!zustand)
            return false;
        // A port reported as attached is reset first; if the reset fails, no connect command is
        // sent.
        if (*zustand == PortAngeschlossen && !SetzePortZurueck(FUmgebung.Treiber, FKonfig.Serveradresse, geraet.Schluessel))
            return false;
        std::vector<std::uint8_t> parameter(geraet.Name.begin(), geraet.Name.end());
        // The parameter is the name, a zero byte, VerbindungsportImBefehl big-endian (19540 gives
        // 0x4C, 0x54) and a trailing zero; these are the 4 bytes counted in the size check.
        parameter.insert(parameter.end(), {0, static_cast<std::uint8_t>(VerbindungsportImBefehl >> 8),
                                           static_cast<std::uint8_t>(VerbindungsportImBefehl & 0xff), 0});
        return Befehl(ScannerVerbinden, parameter) && Warte(geraet, PortAngeschlossen);
    }

    bool Trenne(const TGeraet &geraet)
    {
        if (!PasstInBefehlsbereich(ScannerTrennen, Kopfgroesse + geraet.Name.size()))
            return false;
        // The state itself is not used here; only a failed query stops the disconnect.
        if (!FragePortzustand(FUmgebung.Treiber, FKonfig.Serveradresse, geraet.Schluessel))
            return false;
        const std::vector<std::uint8_t> parameter(geraet.Name.begin(), geraet.Name.end());
        return Befehl(ScannerTrennen, parameter) && Warte(geraet, PortFrei);
    }

private:
    bool Befehl(int befehl, std::span<const std::uint8_t> parameter)
    {
        // Two fixed bytes, then the hardware address from byte 2, then the local address at byte 8
        // in the network order it is stored in.
        std::array<std::uint8_t, Kopfgroesse> kopf{1, 6};
        std::copy(FKonfig.Hardwareadresse.begin(), FKonfig.Hardwareadresse.end(), kopf.begin() + 2);
        const std::uint32_t lokal = LokaleAdresse();
        std::memcpy(kopf.data() + 8, &lokal, sizeof lokal);
        // Only Angenommen counts; a rejection and no answer both make the switch fail.
        return FUmgebung.Befehle.SendeUndWarte(befehl, kopf, parameter) == TAntwort::Angenommen;
    }

    // Two waits of up to 20 s each; a port that never reaches the state still counts as switched.
    bool Warte(const TGeraet &geraet, std::uint16_t gewuenscht)
    {
        // Only a failed state query fails the wait; a round that times out still returns Erreicht.
        for (int runde = 0; runde < 2; ++runde) {
            if (WarteAufZustand(geraet, gewuenscht) == TWarten::Fehler)
                return false;
        }
        return true;
    }

    TWarten WarteAufZustand(const TGeraet &geraet, std::uint16_t gewuenscht)
    {
        const std::int64_t anfang = FUmgebung.Uhr.JetztMs();
        while (true) {
            const auto zustand = FragePortzustand(FUmgebung.Treiber, FKonfig.Serveradresse, geraet.Schluessel);
            if (!zustand)
                return TWarten::Fehler;
            const std::int64_t vergangen = FUmgebung.Uhr.JetztMs() - anfang;
            // Example: a port that never changes is queried at 0, 1000, …, 20000 ms, which is 21
            // queries, before the round returns Erreicht. The last sleep is shortened to the time
            // left.
            if (*zustand == gewuenscht || vergangen >= Wartezeit)
                return TWarten::Erreicht;
            FUmgebung.Uhr.Warte(std::min(Abfrageabstand, Wartezeit - vergangen));
        }
    }

    const TLaufKonfiguration &FKonfig;
    TSchaltumgebung &FUmgebung;
    // Asked once per run. (A plain pair: GCC's -O1 flow analysis takes an
    // optional here for uninitialised.)
    bool FLokaleAdresseBekannt = false;
    std::uint32_t FLokaleAdresse = 0;
};

} // namespace

int Schaltergebnis(TModus modus, const TZaehler &zaehler, std::size_t erwartet)
{
    const bool verbinden = modus == TModus::Verbinden;
    // A device held by another host outranks every other count.
    if (zaehler.Anderswo > 0)
        return AnderswoBelegt;
    // Compared with the filter's expected count. Example: in connect mode with 2 expected, 1
    // switched and 1 already connected gives Geschaltet 1, so the next check returns
    // TeilweiseVerbunden.
    if (static_cast<std::size_t>(zaehler.Geschaltet) == erwartet)
        return verbinden ? AlleVerbunden : AlleGetrennt;
    if (zaehler.Schon > 0)
        return verbinden ? TeilweiseVerbunden : TeilweiseGetrennt;
    // Attempts failed and nothing was in the wanted state already: say so
    // instead of reporting success.
    return verbinden ? VerbindenFehlgeschlagen : TrennenFehlgeschlagen;
}

int SchalteGeraete(const TLaufKonfiguration &konfig, const std::vector<TGeraet> &geraete,
                   const TNamensfilter &filter, TSchaltumgebung &umgebung, TZaehler *ausgabe)
{
    const bool verbinden = konfig.Modus == TModus::Verbinden;
    TSchaltlauf lauf(konfig, umgebung);
    TZaehler zaehler;
    for (const TGeraet &geraet : geraete) {
        if (!filter.Laesst(geraet))
            continue;
        bool geschaltet = false;
        // A host address of 0 marks a free port.
        if (geraet.Hostadresse == 0) {
            if (!verbinden) {
                ++zaehler.Schon;
                continue;
            }
            geschaltet = lauf.Verbinde(geraet);
        } else if (geraet.Hostadresse != lauf.LokaleAdresse()) {
            ++zaehler.Anderswo;
            continue;
        } else {
            if (verbinden) {
                ++zaehler.Schon;
                continue;
            }
            geschaltet = lauf.Trenne(geraet);
        }
        // Each attempted device adds to exactly one of the two counts.
        ++(geschaltet ? zaehler.Geschaltet : zaehler.Fehlgeschlagen);
    }
    if (ausgabe)
        *ausgabe = zaehler;
    return Schaltergebnis(konfig.Modus, zaehler, filter.Erwartet);
}

} // namespace nrc

// A device list of any bytes through reading, filter, grouping, list text and a
// switching run on stand-ins. Input: one byte n, n bytes of /P filter (at most
// 31), then the list data.
#include "listenverarbeitung.h"
#include "transaktion.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every control call succeeds and writes 2 and 0 into the first two block bytes.
class TImmerAngeschlossen : public nrc::TTreiber {
public:
    bool Steuere(std::uint32_t, nrc::TTreiberblock &block) override
    {
        block[0] = 2;
        block[1] = 0;
        return true;
    }
};

// Every command is answered Angenommen at once.
class TNimmtAn : public nrc::TBefehlsweg {
public:
    nrc::TAntwort SendeUndWarte(int, std::span<const std::uint8_t>, std::span<const std::uint8_t>) override
    {
        return nrc::TAntwort::Angenommen;
    }
};

// Waiting only moves the clock, so the port waits cost nothing.
class TSpringUhr : public nrc::TUhr {
public:
    std::int64_t JetztMs() override { return FJetzt; }
    void Warte(std::int64_t ms) override { FJetzt += ms; }

private:
    std::int64_t FJetzt = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *daten, std::size_t groesse)
{
    if (groesse < 1)
        return 0;
    // The filter length is the smallest of the first byte, 31 and the bytes left. For example, a
    // first byte of 200 with 10 bytes of input gives 9.
    const std::size_t filterlaenge = std::min<std::size_t>({daten[0], nrc::GroessterWert, groesse - 1});
    nrc::TLaufKonfiguration konfig;
    konfig.Namensfilter.assign(reinterpret_cast<const char *>(daten + 1), filterlaenge);
    // The rest of the input, capped at Listendatengroesse, is the list data.
    const std::span<const std::uint8_t> liste(daten + 1 + filterlaenge, std::min(groesse - 1 - filterlaenge, nrc::Listendatengroesse));

    std::vector<nrc::TGeraet> geraete;
    // The field bounds are checked only when the list reads completely.
    if (nrc::LiesGeraeteliste(liste, geraete) == nrc::TListenstatus::Gelesen) {
        for (const nrc::TGeraet &g : geraete) {
            if (g.Name.size() > nrc::GroessterName || g.Beschreibung.size() > nrc::GroessterName || g.Schluessel.size() > nrc::GroessterSchluessel)
                __builtin_trap();
        }
        for (const nrc::TListeneintrag &e : nrc::Gruppiere(geraete)) {
            if (e.Namen.size() > nrc::GroessteGruppe || e.Schluessel.size() > nrc::GroessteSchluesselgruppe)
                __builtin_trap();
        }
    }

    TImmerAngeschlossen treiber;
    TNimmtAn befehle;
    TSpringUhr uhr;
    nrc::TSchaltumgebung schalten{treiber, befehle, uhr, [](std::uint32_t) { return 0x0100007fu; }};
    std::size_t geschrieben = 0;
    // Only the length of the last written text is kept, and it is checked against
    // GroessterListentext.
    nrc::TListenumgebung umgebung{[&geschrieben](std::string_view text) { geschrieben = text.size(); }, &schalten};
    // The same list data is run in all three modes.
    for (nrc::TModus modus : {nrc::TModus::Liste, nrc::TModus::Verbinden, nrc::TModus::Trennen}) {
        konfig.Modus = modus;
        const int ergebnis = nrc::VerarbeiteListe(liste, konfig, umgebung);
        // 8 (BefehlszeileUngueltig) and 12 (KeinModus) must not come out of list processing, and
        // neither may 0 or any value outside 1..13.
        if (ergebnis < 1 || ergebnis > 13 || ergebnis == 8 || ergebnis == 12 || geschrieben > nrc::GroessterListentext)
            __builtin_trap();
    }
    return 0;
}

/*
 * Decodes a device list from a byte block, groups entries whose keys share the part before 'M',
 * renders the list text and checks a /P name filter. The block starts with a signed count byte.
 * Each device then has a NUL-terminated name and description, followed by a fixed block of
 * Blockgroesse bytes with the host address at its start and the key from byte SchluesselImBlock
 * onward. Any shortfall makes the whole list Unlesbar and leaves `geraete` empty.
 */
#include "geraeteliste.h"

#include <algorithm>
#include <cstring>

namespace nrc {

namespace {

// Offset of the key inside each device's fixed block.
constexpr std::size_t SchluesselImBlock = 10;

// A zero-terminated text at `pos`; false when no terminator lies within the data.
bool LiesText(std::span<const std::uint8_t> daten, std::size_t &pos, std::size_t grenze, std::string &text)
{
    // A text longer than `grenze` is cut, but pos still moves past the full text and its zero
    // byte.
    const auto *anfang = daten.data() + pos;
    const auto *ende = std::find(anfang, daten.data() + daten.size(), std::uint8_t{0});
    if (ende == daten.data() + daten.size())
        return false;
    const std::size_t laenge = static_cast<std::size_t>(ende - anfang);
    text.assign(reinterpret_cast<const char *>(anfang), std::min(laenge, grenze));
    pos += laenge + 1;
    return true;
}

std::string_view VorDemM(std::string_view schluessel, bool &hatM)
{
    // Example: "AB12M3" gives "AB12" with hatM true. A key without 'M' gives an empty prefix with
    // hatM false.
    const std::size_t m = schluessel.find('M');
    hatM = m != std::string_view::npos;
    return schluessel.substr(0, hatM ? m : 0);
}

} // namespace

TListenstatus LiesGeraeteliste(std::span<const std::uint8_t> daten, std::vector<TGeraet> &geraete)
{
    geraete.clear();
    if (daten.empty())
        return TListenstatus::Unlesbar;
    // The count byte is read signed: 0 means Leer, and 0x80 to 0xFF are negative and Unlesbar, so
    // at most 127 devices are read.
    const auto anzahl = static_cast<std::int8_t>(daten[0]);
    if (anzahl == 0)
        return TListenstatus::Leer;
    if (anzahl < 0)
        return TListenstatus::Unlesbar;
    std::size_t pos = 1;
    for (int i = 0; i < anzahl; ++i) {
        TGeraet geraet;
        if (!LiesText(daten, pos, GroessterName, geraet.Name) || !LiesText(daten, pos, GroessterName, geraet.Beschreibung)
            || daten.size() - pos < Blockgroesse) {
            geraete.clear();
            return TListenstatus::Unlesbar;
        }
        const auto block = daten.subspan(pos, Blockgroesse);
        // The address bytes are copied as stored, without any byte-order conversion.
        std::memcpy(&geraet.Hostadresse, block.data(), sizeof geraet.Hostadresse);
        const auto schluessel = block.subspan(SchluesselImBlock);
        // The key ends at the first zero byte or at the block's end, and is then cut to
        // GroessterSchluessel.
        const auto ende = std::find(schluessel.begin(), schluessel.end(), std::uint8_t{0});
        geraet.Schluessel.assign(schluessel.begin(), ende);
        if (geraet.Schluessel.size() > GroessterSchluessel)
            geraet.Schluessel.resize(GroessterSchluessel);
        pos += Blockgroesse;
        geraete.push_back(std::move(geraet));
    }
    return TListenstatus::Gelesen;
}

std::vector<TListeneintrag> Gruppiere(const std::vector<TGeraet> &geraete)
{
    std::vector<TListeneintrag> eintraege;
    for (const TGeraet &geraet : geraete) {
        bool hatM = false;
        const std::string_view teil = VorDemM(geraet.Schluessel, hatM);
        TListeneintrag *gruppe = nullptr;
        // Keys without 'M' never join a group. Example: keys "X1M1" and "X1M2" become one entry
        // with names "a,b" and keys "X1M1,X1M2"; the description is the first device's.
        if (hatM) {
            for (TListeneintrag &eintrag : eintraege) {
                bool eintragHatM = false;
                const std::string_view eintragTeil = VorDemM(eintrag.Schluessel, eintragHatM);
                // Only the first entry with a matching prefix is tried. Once it is full, each
                // later device with that prefix gets its own entry.
                if (eintragHatM && eintragTeil == teil) {
                    gruppe = &eintrag;
                    break;
                }
            }
        }
        const bool passt = gruppe
            && gruppe->Namen.size() + 1 + geraet.Name.size() <= GroessteGruppe
            && gruppe->Schluessel.size() + 1 + geraet.Schluessel.size() <= GroessteSchluesselgruppe;
        if (passt) {
            gruppe->Namen += ',' + geraet.Name;
            gruppe->Schluessel += ',' + geraet.Schluessel;
        } else {
            eintraege.push_back({geraet.Name, geraet.Beschreibung, geraet.Schluessel});
        }
    }
    return eintraege;
}

std::string Listentext(const std::vector<TListeneintrag> &eintraege)
{
    std::string text;
    for (const TListeneintrag &eintrag : eintraege) {
        const std::string zeile = '[' + eintrag.Namen + "]\t" + eintrag.Beschreibung + '\n';
        // Lines have the form "[names]\tdescription\n". Output stops at the first line that would
        // exceed GroessterListentext, so later lines are dropped even if they are short.
        if (text.size() + zeile.size() > GroessterListentext)
            break;
        text += zeile;
    }
    return text;
}

bool TNamensfilter::Laesst(const TGeraet &geraet) const
{
    // An empty filter lets every device through.
    return Leer || std::find(Namen.begin(), Namen.end(), geraet.Name) != Namen.end();
}

TNamensfilter PruefeNamensfilter(std::string_view filter, const std::vector<TGeraet> &geraete)
{
    TNamensfilter ergebnis;
    ergebnis.Leer = filter.empty();
    if (ergebnis.Leer) {
        ergebnis.Passt = true;
        ergebnis.Erwartet = geraete.size();
        return ergebnis;
    }
    std::size_t anfang = 0;
    while (anfang < filter.size()) {
        const std::size_t komma = std::min(filter.find(',', anfang), filter.size());
        // Splitting stops at the first empty piece. "a,,b" yields only "a", and ",a" yields no
        // names, so Erwartet and the name count are both 0.
        if (komma == anfang)
            break;
        ergebnis.Namen.emplace_back(filter.substr(anfang, komma - anfang));
        anfang = komma + 1;
    }
    // A device counts once for each listed name it matches. With filter "a" and two devices named
    // "a", Erwartet is 2 against 1 name, so Passt is false; "a,a" with one such device also gives
    // 2 against 2.
    for (const std::string &name : ergebnis.Namen)
        ergebnis.Erwartet += static_cast<std::size_t>(
            std::count_if(geraete.begin(), geraete.end(), [&name](const TGeraet &g) { return g.Name == name; }));
    ergebnis.Passt = ergebnis.Erwartet == ergebnis.Namen.size();
    return ergebnis;
}

} // namespace nrc

// A transaction fed with a stream of datagrams. Input: one byte choosing the
// command, then datagrams, each preceded by its 2-byte length.
#include "transaktion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *daten, std::size_t groesse)
{
    if (groesse < 1)
        return 0;
    const bool liste = daten[0] & 1;
    const std::size_t puffer = liste ? nrc::Listendatengroesse : nrc::Befehlsdatengroesse;
    nrc::TTransaktion t(puffer);
    const std::uint8_t parameter[] = {'A', 0, 0x4c, 0x54, 0};
    if (!t.BaueAnfrage(liste ? nrc::GeraetelisteHolen : nrc::ScannerVerbinden, {}, liste ? std::span<const std::uint8_t>{} : parameter))
        __builtin_trap();
    std::size_t pos = 1;
    while (pos + 2 <= groesse) {
        const std::size_t laenge = std::min<std::size_t>(static_cast<std::size_t>(daten[pos] << 8 | daten[pos + 1]), groesse - pos - 2);
        pos += 2;
        t.Verarbeite({daten + pos, laenge});
        pos += laenge;
        if (t.Daten().size() > puffer || (t.Paket().size() != nrc::KurzePaketlaenge && t.Paket().size() != nrc::Anfragegroesse))
            __builtin_trap();
    }
    nrc::AntwortAbgelehnt(t.Daten());
    return 0;
}

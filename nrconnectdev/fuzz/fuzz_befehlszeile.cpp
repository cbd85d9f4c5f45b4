// Command lines of any bytes: the reader must end with a defined answer and never
// hold more than its fields allow.
#include "befehlszeile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *daten, std::size_t groesse)
{
    nrc::TLaufKonfiguration konfig;
    const std::string_view zeile(reinterpret_cast<const char *>(daten), groesse);
    if (nrc::LiesBefehlszeile(zeile, konfig)) {
        if (konfig.Adresstext.size() > nrc::GroessterWert || konfig.Namensfilter.size() > nrc::GroessterWert)
            __builtin_trap();
        if (!konfig.Adresstext.empty() && konfig.Serveradresse == 0xffffffffu)
            __builtin_trap();
    }
    return 0;
}

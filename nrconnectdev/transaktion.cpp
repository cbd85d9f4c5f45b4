/*
 * Builds and reads the server's packet formats: the search datagram and its answer, and
 * TTransaktion. TTransaktion holds one request packet, rewrites it into acknowledgements as data
 * pieces arrive, and collects the pieces in its data buffer. The caller sends Paket() after
 * BaueAnfrage and after each Verarbeite that returns Senden. The server's type-3 packet sets
 * Fertig. Every 16-bit field is big-endian.
 */
#include "transaktion.h"

#include <algorithm>
#include <cstdio>

namespace nrc {

// A command number is its index in this table; numbers outside 0 to 51 are refused by
// PasstInBefehlsbereich.
const std::array<std::string_view, 52> Befehlstabelle = {
    "GET CONTEXT", "GET MENU_DATA", "GET ENUM_DATA", "GET EEP_DATA", "GET PORT_NAME", "GET STATUS:", "POLLING",
    "CHK PASSWORD", "SET DEFAULT_DATA", "SAVE EEP_DATA", "SET IP_ADDR:", "EXEC REBOOT SYSTEM:", "EXEC REBOOT LOADER:",
    "EXEC PRINT DIAGNOSTIC:", "EXEC PRINT CONFIGDATA:", "EXEC CLEAR EEP_DATA:", "EXEC SCANNER CONNECT:",
    "EXEC SCANNER DISCONNECT:", "GET SCANNER PORT_NAME", "GET SCANNER_STATUS:", "GET PRINTER_LIST",
    "EXEC CONFIG WIRELESS_DATA:", "EXEC RESTART WIRELESS:", "GET PORT_NAME_EX", "GET USB_DEVICE_LIST",
    "GETP CONTEXT", "GETP MENU_DATA", "GETP ENUM_DATA", "GETP EEP_DATA", "SETP DEFAULT_DATA", "SAVEP EEP_DATA",
    "SSL GET_CONTEXT", "SSL GET_MENU_DATA", "SSL GET_ENUM_DATA", "SSL GET_EEP_DATA", "SSL GET_CSR_DATA",
    "SSL SAVE_EEP_DATA", "SSL SAVE_CA_DATA", "GET SSL_STATUS:", "EXEC SSL REQUEST:", "GET STORAGE PORT_NAME",
    "GET STORAGE_STATUS:", "GET ALL PORT_NAME", "SET LABEL NAME", "GET LABEL NAME", "GET USB_PORT_NAME",
    "WPA SAVE_CERT_DATA", "EXEC WPA REQUEST:", "WPA GET_CERT_DATA", "GET WPA_STATUS", "GET HTTP_PORT_NUM",
    "GET DOCK_STATUS",
};

namespace {

// A reply must carry the type of the packet last built. After the request only type-1 pieces
// count, after a QuittungMehr only type 2, and after QuittungLetztes the server's type 3 finishes
// the transaction.
enum TPakettyp : std::uint16_t { Anfrage = 1, QuittungMehr = 2, QuittungLetztes = 3 };

constexpr std::size_t OffsetFeld = 84;
constexpr std::size_t FensterFeld = 86;
constexpr std::size_t SuchHardwareFeld = 56;
constexpr std::size_t SuchAdressFeld = 66;

std::uint16_t Lies16(std::span<const std::uint8_t> daten, std::size_t pos)
{
    // Big-endian; the callers check that pos + 1 is in range.
    return static_cast<std::uint16_t>(daten[pos] << 8 | daten[pos + 1]);
}

template <std::size_t N>
void Schreibe16(std::array<std::uint8_t, N> &ziel, std::size_t pos, std::uint16_t wert)
{
    ziel[pos] = static_cast<std::uint8_t>(wert >> 8);
    ziel[pos + 1] = static_cast<std::uint8_t>(wert);
}

} // namespace

std::array<std::uint8_t, Suchdatagrammlaenge> Suchdatagramm()
{
    std::array<std::uint8_t, Suchdatagrammlaenge> datagramm{};
    Schreibe16(datagramm, 0, 4);
    Schreibe16(datagramm, 2, Protokollcode);
    return datagramm;
}

std::optional<TSuchantwort> LiesSuchantwort(std::span<const std::uint8_t> datagramm)
{
    // An answer must reach the 4-byte address field, so it needs at least 70 bytes after the cut.
    datagramm = datagramm.first(std::min(datagramm.size(), Suchpuffergroesse));
    if (datagramm.size() < SuchAdressFeld + 4)
        return std::nullopt;
    if (Lies16(datagramm, 0) != 2 || Lies16(datagramm, 2) != Protokollcode)
        return std::nullopt;
    TSuchantwort antwort;
    std::copy_n(datagramm.begin() + SuchHardwareFeld, 6, antwort.Hardwareadresse.begin());
    std::copy_n(datagramm.begin() + SuchAdressFeld, 4, antwort.Adresse.begin());
    return antwort;
}

std::string AdresseAlsText(std::span<const std::uint8_t, 4> adresse)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", adresse[0], adresse[1], adresse[2], adresse[3]);
    return text;
}

TTransaktion::TTransaktion(std::size_t datenpuffergroesse)
    : FDaten(datenpuffergroesse, 0)
{
}

bool PasstInBefehlsbereich(int befehl, std::size_t parameterlaenge)
{
    // A longer command would run into the offset and window fields.
    return befehl >= 0 && static_cast<std::size_t>(befehl) < Befehlstabelle.size()
        && Befehlstabelle[static_cast<std::size_t>(befehl)].size() + parameterlaenge <= Befehlsbereichgroesse;
}

bool TTransaktion::BaueAnfrage(int befehl, std::span<const std::uint8_t> kopf, std::span<const std::uint8_t> parameter)
{
    // The header and the parameters are counted together with the command text.
    if (!PasstInBefehlsbereich(befehl, kopf.size() + parameter.size()))
        return false;
    const std::string_view text = Befehlstabelle[static_cast<std::size_t>(befehl)];
    FAnfrage.fill(0);
    Schreibe16(FAnfrage, 0, Anfrage);
    Schreibe16(FAnfrage, 2, 1);
    auto ziel = std::copy(text.begin(), text.end(), FAnfrage.begin() + 4);
    ziel = std::copy(kopf.begin(), kopf.end(), ziel);
    std::copy(parameter.begin(), parameter.end(), ziel);
    Schreibe16(FAnfrage, OffsetFeld, 0);
    Schreibe16(FAnfrage, FensterFeld, Fenster);
    // The list request goes out as a short packet and other commands at full Anfragegroesse; every
    // acknowledgement after the first Verarbeite is short.
    FPaketlaenge = befehl == GeraetelisteHolen ? KurzePaketlaenge : Anfragegroesse;
    // Clearing the data and the state lets one transaction object be reused for a new request.
    std::fill(FDaten.begin(), FDaten.end(), 0);
    FDatenlaenge = 0;
    FNaechsterOffset = 0;
    FLetztesQuittiert = false;
    FFertig = false;
    return true;
}

void TTransaktion::SchreibeQuittung(std::uint16_t typ)
{
    Schreibe16(FAnfrage, 0, typ);
    Schreibe16(FAnfrage, OffsetFeld, FNaechsterOffset);
    Schreibe16(FAnfrage, FensterFeld, Fenster);
}

TVerarbeitung TTransaktion::Verarbeite(std::span<const std::uint8_t> datagramm)
{
    datagramm = datagramm.first(std::min(datagramm.size(), Empfangspuffergroesse));
    // The 8-byte header holds the type, the more flag, the offset and the length.
    if (datagramm.size() < 8)
        return TVerarbeitung::Ignoriert;
    FPaketlaenge = KurzePaketlaenge;
    const std::uint16_t typ = Lies16(datagramm, 0);
    if (typ != Lies16(FAnfrage, 0))
        return TVerarbeitung::Ignoriert;
    if (typ == QuittungLetztes) {
        FFertig = true;
        return TVerarbeitung::Fertig;
    }
    const std::uint16_t mehr = Lies16(datagramm, 2);
    const std::size_t offset = Lies16(datagramm, 4);
    const std::size_t laenge = Lies16(datagramm, 6);
    // A piece must fit the data buffer and must be as long as it claims to be.
    if (offset + laenge > FDaten.size() || 8 + laenge > datagramm.size())
        return TVerarbeitung::Ignoriert;
    std::copy_n(datagramm.begin() + 8, laenge, FDaten.begin() + static_cast<std::ptrdiff_t>(offset));
    // Set to the end of the latest piece, not the largest end so far, so a repeated earlier piece
    // shortens it again.
    FDatenlaenge = offset + laenge;
    // The acknowledgement asks for this offset. Example: a piece at offset 0 with 300 bytes sets
    // the next offset to 300.
    FNaechsterOffset = static_cast<std::uint16_t>(offset + laenge);
    if (mehr == 1) {
        SchreibeQuittung(QuittungMehr);
        return TVerarbeitung::Senden;
    }
    if (mehr == 0) {
        SchreibeQuittung(QuittungLetztes);
        // The transaction is not yet Fertig here; that only happens when the server answers with
        // type 3.
        FLetztesQuittiert = true;
        return TVerarbeitung::Senden;
    }
    // A more flag other than 0 or 1 keeps the copied data but sends no acknowledgement.
    return TVerarbeitung::Ignoriert;
}

bool AntwortAbgelehnt(std::span<const std::uint8_t> daten)
{
    if (daten.size() < 2)
        return false;
    // Lowercases ASCII letters only.
    const auto klein = [](std::uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    const std::string anfang{klein(daten[0]), klein(daten[1])};
    // An answer that starts with "er" or "ng" in any case is a rejection. Fewer than two bytes
    // count as accepted.
    return anfang == "er" || anfang == "ng";
}

} // namespace nrc

/*
 * Turns the run's command line into a TLaufKonfiguration and checks /I address texts.
 * LiesBefehlszeile scans for '/', looks the next letter up case-insensitively in the Optionen
 * table and acts on it. Mode letters set Modus, /I and /P read a value up to the next blank, and
 * /E takes exactly HardwareadressLaenge characters as a hardware address. Characters outside
 * options are skipped. Befehlszeile builds the single line this parser reads from argv.
 */
#include "befehlszeile.h"

#include <arpa/inet.h>

#include <algorithm>

namespace nrc {

namespace {

// What a letter does: set the mode, do nothing, or read the value that follows it.
enum class TOption { ModusSetzen, Nichts, Adresse, Hardwareadresse, Namen };

struct TOptionsbuchstabe {
    char Buchstabe;
    TOption Option;
    TModus Modus;
};

// '?' and 'H' are accepted but change nothing; a letter not in this table makes the whole line
// invalid.
constexpr TOptionsbuchstabe Optionen[] = {
    {'C', TOption::ModusSetzen, TModus::Verbinden},
    {'D', TOption::ModusSetzen, TModus::Trennen},
    {'L', TOption::ModusSetzen, TModus::Liste},
    {'?', TOption::Nichts, TModus::Keiner},
    {'H', TOption::Nichts, TModus::Keiner},
    {'I', TOption::Adresse, TModus::Keiner},
    {'E', TOption::Hardwareadresse, TModus::Keiner},
    {'P', TOption::Namen, TModus::Keiner},
};

constexpr std::string_view VerboteneZeichen = "`~!@#$^&*()=+[]{}\\|:;'\",<>/?";

// Uppercases only ASCII letters, independent of locale.
char Gross(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int Hexziffer(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four dot-separated decimal numbers: their sum, capped so long digit runs cannot overflow.
bool VierZahlen(std::string_view text, unsigned &summe)
{
    summe = 0;
    int teile = 0;
    std::size_t anfang = 0;
    while (true) {
        const std::size_t punkt = text.find('.', anfang);
        const std::string_view teil = text.substr(anfang, punkt == std::string_view::npos ? std::string_view::npos : punkt - anfang);
        if (teil.empty() || !std::all_of(teil.begin(), teil.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        unsigned zahl = 0;
        for (char c : teil)
            zahl = std::min(zahl * 10 + static_cast<unsigned>(c - '0'), 100000u);
        summe += zahl;
        // A fifth part is rejected at once, without reading further.
        if (++teile > 4)
            return false;
        if (punkt == std::string_view::npos)
            break;
        anfang = punkt + 1;
    }
    return teile == 4;
}

bool ZeichenErlaubt(std::string_view text)
{
    // No code page here: every byte outside ASCII counts as a lead byte.
    return std::none_of(text.begin(), text.end(), [](char c) {
        // NUL and every byte at or above 0x80 are forbidden, as well as the listed punctuation.
        return static_cast<unsigned char>(c) >= 0x80 || c == '\0' || VerboteneZeichen.find(c) != std::string_view::npos;
    });
}

// Value of /I or /P: up to the next blank or the end of the line.
std::string_view LiesWert(std::string_view zeile, std::size_t &pos)
{
    // find returns npos when there is no blank, and min maps that to the end of the line. pos
    // stops on the blank, which the main loop then skips.
    const std::size_t ende = std::min(zeile.find(' ', pos), zeile.size());
    const std::string_view wert = zeile.substr(pos, ende - pos);
    pos = ende;
    return wert;
}

// Six groups of hex digits separated by ":" or blanks; a group with another
// character gives 255. More than six groups do not fit the field.
bool LiesHardwareadresse(std::string_view wert, std::array<std::uint8_t, 6> &adresse)
{
    // Example: "00:11:22:33:44:55" fills all six bytes. A group "123" keeps only its last two hex
    // digits, giving 0x23. A group "0G" gives 255. Two separators in a row give a 0 byte, and
    // fewer than six groups leave the rest at 0 and still return true.
    adresse = {};
    std::size_t gruppe = 0;
    unsigned zahl = 0;
    bool schlecht = false;
    // The loop runs up to i == size so that the last group is closed by the end of the text.
    for (std::size_t i = 0; i <= wert.size(); ++i) {
        const bool trenner = i == wert.size() || wert[i] == ':' || wert[i] == ' ';
        if (!trenner) {
            const int ziffer = Hexziffer(wert[i]);
            if (ziffer < 0)
                schlecht = true;
            else
                zahl = (zahl * 16 + static_cast<unsigned>(ziffer)) & 0xffu;
            continue;
        }
        // A seventh group returns false.
        if (gruppe == adresse.size())
            return false;
        adresse[gruppe++] = schlecht ? 255 : static_cast<std::uint8_t>(zahl);
        zahl = 0;
        schlecht = false;
    }
    return true;
}

} // namespace

bool PruefeAdresstext(std::string_view text, std::uint32_t &adresse)
{
    if (text.empty() || text.size() > GroessterWert)
        return false;
    unsigned summe = 0;
    if (VierZahlen(text, summe)) {
        if (summe < 1 || summe > 999)
            return false;
    } else if (!ZeichenErlaubt(text)) {
        return false;
    }
    // inet_addr needs a NUL-terminated string, and a string_view need not have one.
    const std::string nullterminiert(text);
    const in_addr_t gewandelt = inet_addr(nullterminiert.c_str());
    if (gewandelt == INADDR_NONE)
        return false;
    // `adresse` is written only on success.
    adresse = gewandelt;
    return true;
}

bool LiesBefehlszeile(std::string_view zeile, TLaufKonfiguration &konfig)
{
    konfig = TLaufKonfiguration{};
    std::size_t pos = 0;
    while (pos < zeile.size()) {
        // Characters between options are skipped, so "x/C" still sets Verbinden.
        if (zeile[pos] != '/') {
            ++pos;
            continue;
        }
        // A lone '/' at the end of the line ends parsing successfully.
        if (pos + 1 == zeile.size())
            return true;
        // Letters are case-insensitive, so "/c" equals "/C".
        const char buchstabe = Gross(zeile[pos + 1]);
        pos += 2;
        const auto *option = std::find_if(std::begin(Optionen), std::end(Optionen),
                                          [buchstabe](const TOptionsbuchstabe &o) { return o.Buchstabe == buchstabe; });
        if (option == std::end(Optionen))
            return false;
        switch (option->Option) {
        case TOption::ModusSetzen:
            konfig.Modus = option->Modus;
            break;
        case TOption::Nichts:
            break;
        case TOption::Adresse: {
            const std::string_view wert = LiesWert(zeile, pos);
            if (!PruefeAdresstext(wert, konfig.Serveradresse))
                return false;
            konfig.Adresstext = std::string(wert);
            break;
        }
        case TOption::Hardwareadresse:
            // The address must follow the letter directly, as in "/E00:11:22:33:44:55". With a
            // blank in between, the first 17 characters end in a seventh group and are rejected.
            if (zeile.size() - pos < HardwareadressLaenge
                || !LiesHardwareadresse(zeile.substr(pos, HardwareadressLaenge), konfig.Hardwareadresse))
                return false;
            konfig.HardwareadresseBekannt = true;
            pos += HardwareadressLaenge;
            break;
        case TOption::Namen: {
            const std::string_view wert = LiesWert(zeile, pos);
            // Only the length is checked; "/P" at the end of the line gives an empty filter.
            if (wert.size() > GroessterWert)
                return false;
            konfig.Namensfilter = std::string(wert);
            break;
        }
        }
    }
    return true;
}

std::string Befehlszeile(int argc, const char *const *argv)
{
    std::string zeile;
    // argv[0] is left out. Arguments are joined by single blanks, so an argument that contains
    // blanks cannot be told apart from several arguments.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            zeile += ' ';
        zeile += argv[i];
    }
    return zeile;
}

} // namespace nrc

#pragma once

#include "befehlszeile.h"
#include "geraeteliste.h"
#include "treiber.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Switching the devices of one list, one after the other, and the run's tally.
// Runs on the run's one thread and blocks it for its whole length.
namespace nrc {

enum class TAntwort { Angenommen, Abgelehnt, Keine };

// Send a command to the device server and wait for its answer.
class TBefehlsweg {
public:
    virtual ~TBefehlsweg() = default;
    virtual TAntwort SendeUndWarte(int befehl, std::span<const std::uint8_t> kopf, std::span<const std::uint8_t> parameter) = 0;
};

// The clock of the port waits, so tests can run them without waiting.
class TUhr {
public:
    virtual ~TUhr() = default;
    virtual std::int64_t JetztMs() = 0;
    virtual void Warte(std::int64_t ms) = 0;
};

class TSystemuhr : public TUhr {
public:
    std::int64_t JetztMs() override;
    void Warte(std::int64_t ms) override;
};

inline constexpr std::int64_t Wartezeit = 20'000;
inline constexpr std::int64_t Abfrageabstand = 1'000;
inline constexpr std::uint16_t VerbindungsportImBefehl = 19540;

struct TSchaltumgebung {
    TTreiber &Treiber;
    TBefehlsweg &Befehle;
    TUhr &Uhr;
    std::function<std::uint32_t(std::uint32_t serveradresse)> LokaleAdresse; // network order, 0 unknown
};

struct TZaehler {
    int Geschaltet = 0;
    int Schon = 0;
    int Anderswo = 0;
    int Fehlgeschlagen = 0;
};

// Switches every device that passes the filter and returns the result code.
int SchalteGeraete(const TLaufKonfiguration &konfig, const std::vector<TGeraet> &geraete,
                   const TNamensfilter &filter, TSchaltumgebung &umgebung, TZaehler *zaehler = nullptr);

// Result of a finished tally.
int Schaltergebnis(TModus modus, const TZaehler &zaehler, std::size_t erwartet);

} // namespace nrc

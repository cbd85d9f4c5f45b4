/*
 * Stands in for the driver inside the process. Steuere takes the server value from the first 4
 * bytes of the block and a NUL-terminated key from byte 4, and logs the call. A key marked in
 * Fehler makes the call fail; for a port state query it writes the key's state into the block.
 * Tests preset Zustand and Fehler, can hook VorAbfrage, and count calls afterwards with Anzahl.
 */
#pragma once

#include "treiber.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nrc::test {

// In-process driver: port states by key, failing keys, and a log of every call.
class TFakeTreiber : public TTreiber {
public:
    struct TAufruf {
        std::uint32_t Code;
        std::uint32_t Server;
        std::string Schluessel;
    };

    // Missing keys read as 0, because operator[] in Steuere inserts a zero entry.
    std::map<std::string, std::uint16_t> Zustand;
    // Missing keys count as not failing; the lookup inserts false.
    std::map<std::string, bool> Fehler;
    std::vector<TAufruf> Aufrufe;
    std::function<void(const std::string &schluessel)> VorAbfrage; // may change Zustand

    bool Steuere(std::uint32_t code, TTreiberblock &block) override
    {
        std::uint32_t server = 0;
        // Copying with memcpy needs no alignment; the value stays in the byte order it has in the
        // block.
        std::memcpy(&server, block.data(), sizeof server);
        // The key must be NUL-terminated inside the block.
        const std::string schluessel(reinterpret_cast<const char *>(block.data() + 4));
        Aufrufe.push_back({code, server, schluessel});
        // A failing call is still logged, but no state is written into the block.
        if (Fehler[schluessel])
            return false;
        if (code == PortzustandAbfragen) {
            // Runs before the state is read, so a test can change the state as the query happens.
            if (VorAbfrage)
                VorAbfrage(schluessel);
            const std::uint16_t z = Zustand[schluessel];
            // The state fills bytes 0-1 in host byte order and bytes 2-3 are cleared, which
            // overwrites the server value.
            std::memcpy(block.data(), &z, sizeof z);
            block[2] = block[3] = 0;
        }
        return true;
    }

    // Counts logged calls with this code and key, failed ones included.
    int Anzahl(std::uint32_t code, const std::string &schluessel) const
    {
        int n = 0;
        for (const TAufruf &a : Aufrufe)
            n += a.Code == code && a.Schluessel == schluessel;
        return n;
    }
};

} // namespace nrc::test

/*
 * Adapts the simulated-bus file to the adapter-source interface: each count rereads the file into
 * a cached list, and the index look-ups answer only from that cache until the next count.
 */
#include "discovery/simulationsquelle.h"

#include "discovery/discoverylog.h"

#include <QFileInfo>

namespace corvane {

TSimulationsQuelle::TSimulationsQuelle(QString pfad)
    : FPfad(std::move(pfad))
{
}

std::optional<int> TSimulationsQuelle::Anzahl()
{
    FAdapter.clear();
    if (FPfad.isEmpty())
        return 0;
    auto gelesen = LeseSimulationsbus(FPfad);
    if (!gelesen) {
        // LeseSimulationsbus also fails for a missing file, so checking existence separates a file
        // that is simply absent, an empty bus, from one that is present but cannot be parsed.
        if (!QFileInfo::exists(FPfad))
            return 0;
        qCDebug(lcDiscovery) << "simulated bus file not readable:" << FPfad;
        return std::nullopt;
    }
    FAdapter = std::move(*gelesen);
    return int(FAdapter.size());
}

std::optional<QByteArray> TSimulationsQuelle::Beschreibung(int i)
{
    if (i < 0 || i >= FAdapter.size())
        return std::nullopt;
    return FAdapter[i].Beschreibung.toUtf8();
}

std::optional<QByteArray> TSimulationsQuelle::Seriennummer(int i)
{
    if (i < 0 || i >= FAdapter.size())
        return std::nullopt;
    return FAdapter[i].Seriennummer.toUtf8();
}

} // namespace corvane

#pragma once

#include "discovery/adapterquelle.h"
#include "discovery/simulationsbus.h"

namespace corvane {

// The simulated bus as an adapter source: every entry of the file is one FTDI
// adapter, in file order. The file is read again at every count, so editing it
// plugs and unplugs simulated chargers. A missing or unreadable file is an
// empty bus; a file that cannot be parsed (also one caught half-written) fails
// the count and so contributes nothing to that scan.
class TSimulationsQuelle : public TAdapterQuelle {
public:
    // `pfad` empty: the bus is off.
    explicit TSimulationsQuelle(QString pfad);

    std::optional<int> Anzahl() override;
    std::optional<QByteArray> Beschreibung(int i) override;
    std::optional<QByteArray> Seriennummer(int i) override;

private:
    QString FPfad;
    QList<TSimulierterAdapter> FAdapter; // as of the last count
};

} // namespace corvane

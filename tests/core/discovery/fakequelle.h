#pragma once

#include "discovery/adapterquelle.h"
#include "service/hidstand.h"

#include <QList>
#include <QThread>

namespace corvane::test {

// Adapters as the library would list them; entries can vanish between the
// count and the look-ups, and the count itself can fail.
class TFakeQuelle : public TAdapterQuelle {
public:
    struct TAdapter {
        QByteArray Beschreibung;
        QByteArray Seriennummer;
    };
    QList<TAdapter> Adapter;
    bool ZaehlenScheitert = false;
    int VerschwindetNachZaehlen = -1; // index that is gone at the look-up
    QThread *ZaehlThread = nullptr;    // where the last count ran

    std::optional<int> Anzahl() override
    {
        ZaehlThread = QThread::currentThread();
        if (ZaehlenScheitert)
            return std::nullopt;
        return int(Adapter.size());
    }
    std::optional<QByteArray> Beschreibung(int i) override
    {
        if (i == VerschwindetNachZaehlen || i >= Adapter.size())
            return std::nullopt;
        return Adapter[i].Beschreibung;
    }
    std::optional<QByteArray> Seriennummer(int i) override
    {
        if (i == VerschwindetNachZaehlen || i >= Adapter.size())
            return std::nullopt;
        return Adapter[i].Seriennummer;
    }
};

struct TFakeHid : THidBestand {
    THidStand Stand;
    THidStand HidStand() const override { return Stand; }
};

} // namespace corvane::test

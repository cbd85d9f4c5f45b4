#pragma once

#include "history/verlaufsdaten.h"

#include <QHash>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// Turns the state reports of the chargers into history rows: an event for
// every change of presence, charge phase, traffic light and electrolyte
// state; a sample of voltage, current and temperature at most once per
// sampling interval and at every phase change; and the charge cycles with
// their duration and energy. Pure logic on one thread (the recorder's).
class TVerlaufsAuswertung {
public:
    // Asked once per charger when it is first seen: the cycle an earlier run
    // left running, which this one then carries on.
    using TOffenerZyklus = std::function<std::optional<TVerlaufsZyklus>(const QString &seriennummer)>;

    TVerlaufsAuswertung(qint64 abtastintervallMs, TOffenerZyklus offenerZyklus);

    // Appends the rows that `s` gives to `aus`. Reports of one charger come
    // in the order they were taken.
    void Verarbeite(const TVerlaufsSchnappschuss &s, std::vector<TVerlaufsZeile> &aus);
    // The charger `alt` goes on as `neu`: its state moves along with it.
    void Serienwechsel(const QString &alt, const QString &neu, qint64 zeit, std::vector<TVerlaufsZeile> &aus);

    // A gap longer than this between two reports is not integrated.
    static constexpr qint64 GroessteLuecke = 15 * 60 * 1000;

private:
    struct TStand {
        zeile::Ladegeraet Kennung;
        bool Bekannt = false;
        std::optional<bool> Verfuegbar;
        std::optional<int> Phase;
        std::optional<int> Ampel;
        std::optional<bool> Elektrolyt;
        std::optional<qint64> LetzterMesswert; // steady ms
        std::optional<qint64> LetzterBericht;  // steady ms
        std::optional<TVerlaufsZyklus> Zyklus;
        bool ZyklusAusFrueheremLauf = false;
        std::optional<double> Leistung; // W at LetzterBericht, while answering
    };

    void Beginne(TStand &st, const QString &serial, qint64 zeit, std::vector<TVerlaufsZeile> &aus);
    void Beende(TStand &st, const QString &serial, qint64 zeit, TZyklusErgebnis ergebnis,
                std::vector<TVerlaufsZeile> &aus);

    qint64 FIntervall;
    TOffenerZyklus FOffenerZyklus;
    QHash<QString, TStand> FStaende;
};

} // namespace corvane

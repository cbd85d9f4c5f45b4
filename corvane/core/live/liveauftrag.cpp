#include "live/liveauftrag.h"

#include "charger/befehle.h"

namespace corvane {

namespace {

// The radio module forwards to a charger further away and needs the bridge to
// wait longer: "SETTIMEOUT" and five digits tell it how long. The reading of
// the whole data log ("?075") takes minutes.
struct TZeitregel {
    bool Funkmodul;
    const char *Enthaelt; // nullptr: any request
    const char *Praefix;
    int Zeitlimit;
};

constexpr TZeitregel Zeitregeln[] = {
    {true, "?075", "SETTIMEOUT16000", 299999},
    {true, nullptr, "SETTIMEOUT04500", 99999},
    {false, nullptr, "", 1000},
};

} // namespace

TLiveZeile ZerlegeLiveZeile(const QString &zeile)
{
    const qsizetype tab = zeile.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {false, QString(), zeile};
    return {true, zeile.left(tab), zeile.mid(tab + 1)};
}

bool IstSteuerzeile(const QString &anfrage)
{
    return anfrage.contains(QLatin1String(":PIPE:"));
}

TLiveBefehl LiveBefehl(TUSBKind art, const QString &anfrage)
{
    const bool funk = art == TFunkModul;
    for (const TZeitregel &regel : Zeitregeln) {
        if (regel.Funkmodul != funk || (regel.Enthaelt && !anfrage.contains(QLatin1String(regel.Enthaelt))))
            continue;
        // The worker ends the text with another CR LF, so the bridge sees the
        // request followed by an empty line, which it skips.
        return {QLatin1String(regel.Praefix) + anfrage + QLatin1String("\r\n"), regel.Zeitlimit};
    }
    Q_UNREACHABLE();
}

} // namespace corvane

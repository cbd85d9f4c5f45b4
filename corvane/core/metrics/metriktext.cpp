/*
 * Renders the program and charger records as Prometheus text exposition: HELP and TYPE lines, then
 * samples. FormatiereMetriken keeps only the first record of each serial and builds one identity
 * label set per kept charger; every per-charger family reuses those labels, so one charger's
 * series share serial, designation, group and battery group. Program families appear on every
 * call, charger_info only when a charger exists, and every other family through
 * TLadegeraeteSeiten, which emits its header only when some charger has a value.
 */
#include "metrics/metriktext.h"

#include <QSet>

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

void Zahl(QByteArray &aus, double wert)
{
    // NaN and the infinities use the spellings the exposition format expects.
    if (std::isnan(wert)) {
        aus += "NaN";
        return;
    }
    if (std::isinf(wert)) {
        aus += wert > 0 ? "+Inf" : "-Inf";
        return;
    }
    // Shortest text that reads back to the same double.
    char puffer[32];
    // 32 bytes hold the shortest form of any finite double, so to_chars does not run out of room;
    // 1.296 prints as "1.296", 3.0 as "3".
    const auto ergebnis = std::to_chars(puffer, puffer + sizeof puffer, wert);
    aus.append(puffer, ergebnis.ptr - puffer);
}

// HELP then TYPE, written once per family before its samples.
void Kopf(QByteArray &aus, const char *name, const char *typ, const char *hilfe)
{
    aus += "# HELP ";
    aus += name;
    aus += ' ';
    aus += hilfe;
    aus += "\n# TYPE ";
    aus += name;
    aus += ' ';
    aus += typ;
    aus += '\n';
}

void Probe(QByteArray &aus, const char *name, const QByteArray &labels, double wert)
{
    aus += name;
    // Empty labels give a bare sample such as "corvane_chargers 3"; otherwise "name{labels}
    // value".
    if (!labels.isEmpty()) {
        aus += '{';
        aus += labels;
        aus += '}';
    }
    aus += ' ';
    Zahl(aus, wert);
    aus += '\n';
}

void Label(QByteArray &aus, const char *name, const QString &wert)
{
    // Commas go only between labels, so a label set must start empty. Example: serial "A1" then an
    // empty group gives serial="A1",group="".
    if (!aus.isEmpty())
        aus += ',';
    aus += name;
    aus += "=\"";
    aus += LabelWert(wert);
    aus += '"';
}

QString Typname(TUSBKind art)
{
    // Each listed type gets a fixed label value; TUnknown and any unlisted value give "unknown".
    switch (art) {
    case TFunkModul:
        return QStringLiteral("radio_module");
    case TKelvor:
        return QStringLiteral("kelvor");
    case TVolmarHF:
        return QStringLiteral("volmar_hf");
    case TVolmarCompact:
        return QStringLiteral("volmar_compact");
    case TVolmarHFX:
        return QStringLiteral("volmar_hfx");
    case TUnknown:
        break;
    }
    return QStringLiteral("unknown");
}

// One family of gauges over every charger; `wert` gives no value for a
// charger that has none, and a family without any value is left out.
struct TLadegeraeteSeiten {
    // Liste and Labels are parallel (same index, same charger) and referenced, so this must not
    // outlive them.
    const std::vector<const TLadegeraetMetrik *> &Liste;
    const std::vector<QByteArray> &Labels;
    QByteArray &Aus;

    template <typename F>
    void Familie(const char *name, const char *hilfe, F wert) const
    {
        // The header is written lazily before the first sample, so a family where no charger has a
        // value adds no lines at all.
        bool kopf = false;
        for (size_t i = 0; i < Liste.size(); ++i) {
            const std::optional<double> w = wert(*Liste[i]);
            if (!w)
                continue;
            if (!kopf)
                Kopf(Aus, name, "gauge", hilfe);
            kopf = true;
            Probe(Aus, name, Labels[i], *w);
        }
    }
};

template <typename T>
std::optional<double> AlsZahl(const std::optional<T> &wert)
{
    // Turns an optional of any numeric type into an optional double, keeping "no value".
    return wert ? std::optional<double>(double(*wert)) : std::nullopt;
}

} // namespace

QByteArray LabelWert(const QString &wert)
{
    const QByteArray utf8 = wert.toUtf8();
    QByteArray aus;
    aus.reserve(utf8.size());
    for (const char c : utf8) {
        if (c == '\\')
            aus += "\\\\";
        else if (c == '"')
            aus += "\\\"";
        else if (c == '\n')
            aus += "\\n";
        else
            aus += c;
    }
    return aus;
}

QByteArray FormatiereMetriken(const TProgrammMetrik &programm, const std::vector<TLadegeraetMetrik> &ladegeraete)
{
    std::vector<const TLadegeraetMetrik *> liste;
    std::vector<QByteArray> labels;
    liste.reserve(ladegeraete.size());
    labels.reserve(ladegeraete.size());
    QSet<QString> serien;
    serien.reserve(qsizetype(ladegeraete.size()));
    for (const TLadegeraetMetrik &l : ladegeraete) {
        // Only the first record of a serial is kept; a second would produce a second series with
        // the same serial label.
        if (serien.contains(l.Seriennummer))
            continue;
        serien.insert(l.Seriennummer);
        QByteArray label;
        Label(label, "serial", l.Seriennummer);
        Label(label, "designation", l.Bezeichnung);
        Label(label, "group", l.Gruppe);
        Label(label, "battery_group",
              l.Batteriegruppe >= 1 && l.Batteriegruppe <= 6 ? QString::number(l.Batteriegruppe) : QString());
        // Pointers into `ladegeraete`, valid only during this call.
        liste.push_back(&l);
        labels.push_back(std::move(label));
    }

    QByteArray aus;
    // A rough size guess that only sets capacity.
    aus.reserve(2048 + qsizetype(liste.size()) * 2200);

    Kopf(aus, "corvane_build_info", "gauge", "Version of this Corvane; always 1.");
    QByteArray version;
    Label(version, "version", programm.Version);
    Probe(aus, "corvane_build_info", version, 1);
    Kopf(aus, "corvane_chargers", "gauge",
         "Charger records of this Corvane, stored and newly found (not yet adopted) alike.");
    Probe(aus, "corvane_chargers", {}, programm.Ladegeraete);
    Kopf(aus, "corvane_poll_interval_seconds", "gauge",
         "Configured poll interval (setting Timeout): the pause after one poll cycle of a charger before its next.");
    Probe(aus, "corvane_poll_interval_seconds", {}, programm.PollIntervallSekunden);
    Kopf(aus, "corvane_polling_held", "gauge",
         "1 while the analysis software holds the polling of every charger, else 0.");
    Probe(aus, "corvane_polling_held", {}, programm.PollingGehalten ? 1 : 0);
    Kopf(aus, "corvane_poll_cycle_duration_seconds", "summary",
         "Duration of one poll cycle of one charger: presence probe and readings, including the time-outs and "
         "port resets of a silent charger, to the millisecond. Sum and count over every charger since the start; "
         "cycles held for the analysis software are not counted.");
    Probe(aus, "corvane_poll_cycle_duration_seconds_sum", {}, programm.PollRundenSekunden);
    // Sum and count come from one snapshot taken count first (see ErfasseStand), so the sum covers
    // every counted cycle.
    Probe(aus, "corvane_poll_cycle_duration_seconds_count", {}, double(programm.PollRunden));

    // With no chargers the info family is left out entirely, as Familie does for families without
    // values.
    if (!liste.empty()) {
        Kopf(aus, "corvane_charger_info", "gauge",
             "Identity of a charger: type, USB product description, software version as reported, and whether the "
             "user adopted it; always 1.");
        for (size_t i = 0; i < liste.size(); ++i) {
            const TLadegeraetMetrik &l = *liste[i];
            // A copy of the identity labels, extended with labels only the info family carries.
            QByteArray info = labels[i];
            Label(info, "type", Typname(l.Art));
            Label(info, "description", l.Produkt);
            Label(info, "software", l.Software);
            Label(info, "adopted", l.Uebernommen ? QStringLiteral("true") : QStringLiteral("false"));
            Probe(aus, "corvane_charger_info", info, 1);
        }
    }

    const TLadegeraeteSeiten seiten{liste, labels, aus};
    // Present and ready always have a value, so these two families appear whenever any charger is
    // kept.
    seiten.Familie("corvane_charger_present",
                   "1 while Corvane holds the charger present, else 0; a silent charger counts as lost after 30 s.",
                   [](const TLadegeraetMetrik &l) { return std::optional<double>(l.Praesent ? 1 : 0); });
    seiten.Familie("corvane_charger_phase",
                   "Charge phase code as last reported (0 waiting for a battery, 4 main charge, 5 post charge, "
                   "8 end of charge, 9 conservation charge; higher codes depend on the type). Only for types that "
                   "report it, once the charger answered.",
                   [](const TLadegeraetMetrik &l) { return AlsZahl(l.Zustand); });
    seiten.Familie("corvane_charger_traffic_light",
                   "Traffic-light code as last reported. Type volmar_hf: one code per state (software 3.02: 2 green, "
                   "4 yellow, 6 off, 7 red, 12 orange; other versions: 3 green, 4 orange, 5 yellow, 6 red, 7 off); "
                   "other types: bits 1 red, 2 yellow, 4 green, 8 maintenance-free.",
                   [](const TLadegeraetMetrik &l) { return AlsZahl(l.Ampelzustand); });
    seiten.Familie("corvane_charger_ready", "1 while the traffic light shows green (the battery is charged), else 0.",
                   [](const TLadegeraetMetrik &l) { return std::optional<double>(l.Bereit ? 1 : 0); });
    seiten.Familie("corvane_charger_ready_duration_seconds",
                   "Seconds since the current ready period began: green without an interruption longer than 0.5 s. "
                   "Only while such a period runs.",
                   [](const TLadegeraetMetrik &l) { return l.BereitSeitSekunden; });
    seiten.Familie("corvane_charger_voltage_volts", "Charging voltage as last read.",
                   [](const TLadegeraetMetrik &l) { return l.Spannung; });
    seiten.Familie("corvane_charger_current_amperes", "Charging current as last read.",
                   [](const TLadegeraetMetrik &l) { return l.Strom; });
    seiten.Familie("corvane_charger_temperature_celsius", "Temperature as last read.",
                   [](const TLadegeraetMetrik &l) { return l.Temperatur; });
    seiten.Familie("corvane_charger_poll_cycle_duration_seconds",
                   "Duration of the charger's last poll cycle (as in corvane_poll_cycle_duration_seconds).",
                   [](const TLadegeraetMetrik &l) { return l.LetzteRundeSekunden; });
    seiten.Familie("corvane_charger_last_poll_age_seconds",
                   "Seconds since the charger's last poll cycle ended; grows while polling is held.",
                   [](const TLadegeraetMetrik &l) { return l.RundeAlterSekunden; });
    return aus;
}

} // namespace corvane

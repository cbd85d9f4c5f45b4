/*
 * Compares each charger report with per-serial state kept in FStaende and appends a row only where
 * something changed. Verarbeite works in a fixed order: identity, duration, presence, the tracked
 * values, energy, cycle start or end, and finally samples. Beginne and Beende open and close the
 * cycle held in that state. Serienwechsel moves the state to a new key. A cycle left open by an
 * earlier run is fetched once per serial through the callback, and on the first report the
 * wall-clock gap since it was last seen is added to its duration.
 */
#include "history/verlaufsauswertung.h"

#include "history/ladephasen.h"

#include <algorithm>

namespace corvane {

TVerlaufsAuswertung::TVerlaufsAuswertung(qint64 abtastintervallMs, TOffenerZyklus offenerZyklus)
    : FIntervall(abtastintervallMs)
    , FOffenerZyklus(std::move(offenerZyklus))
{
}

void TVerlaufsAuswertung::Verarbeite(const TVerlaufsSchnappschuss &s, std::vector<TVerlaufsZeile> &aus)
{
    const QString &serial = s.Seriennummer;
    // On the first report for a serial, a fresh state is made and the callback is asked for a
    // cycle an earlier run left open. The flag records that such a cycle came in, because
    // LetzterBericht is still empty and the steady step would be 0.
    auto gefunden = FStaende.find(serial);
    if (gefunden == FStaende.end()) {
        gefunden = FStaende.insert(serial, TStand{});
        if (FOffenerZyklus) {
            gefunden->Zyklus = FOffenerZyklus(serial);
            gefunden->ZyklusAusFrueheremLauf = gefunden->Zyklus.has_value();
        }
    }
    // The reference stays valid for the whole call because Verarbeite inserts nothing more into
    // FStaende.
    TStand &st = *gefunden;

    // The serial is the key, so only description, name, type and version are compared. A charger
    // row goes out on first sight and whenever one of those changes.
    const zeile::Ladegeraet kennung{serial, s.Bezeichnung, s.Name, s.Art, s.Softwareversion};
    if (!st.Bekannt || kennung.Bezeichnung != st.Kennung.Bezeichnung || kennung.Name != st.Kennung.Name
        || kennung.Art != st.Kennung.Art || kennung.Softwareversion != st.Kennung.Softwareversion) {
        st.Kennung = kennung;
        st.Bekannt = true;
        aus.emplace_back(kennung);
    }

    // Steady time since the last report; a report from another thread may
    // carry an earlier stamp.
    const qint64 schritt = st.LetzterBericht ? std::max<qint64>(0, s.Monoton - *st.LetzterBericht) : 0;
    // Worked example: the last report at 10000 and this one at 12500 give a step of 2500 ms. A
    // stamp earlier than the last gives 0, and so does the first report.
    st.LetzterBericht = s.Monoton;
    if (st.Zyklus) {
        // Worked example: a cycle last seen at wall time 1000 and reported again at 61000 gains
        // 60000 ms, once. The flag is then cleared and later reports add steady steps.
        if (st.ZyklusAusFrueheremLauf) {
            // The charge went on while no one recorded: count the wall-clock gap.
            st.Zyklus->Dauer += std::max<qint64>(0, s.Zeit - st.Zyklus->Zuletzt);
            st.ZyklusAusFrueheremLauf = false;
        } else {
            st.Zyklus->Dauer += schritt;
        }
        // This runs before the presence check, so a running cycle keeps gaining duration while its
        // charger does not answer.
        st.Zyklus->Zuletzt = s.Zeit;
    }

    // The first report stores presence either way but produces an event only if the charger
    // answers, so a charger never seen answering is never reported lost.
    if (!st.Verfuegbar || *st.Verfuegbar != s.Verfuegbar) {
        // A charger never seen answering is not reported lost.
        if (st.Verfuegbar || s.Verfuegbar)
            aus.emplace_back(zeile::Ereignis{serial, {s.Zeit, TEreignisArt::Anwesenheit, s.Verfuegbar ? 1 : 0, {}}});
        st.Verfuegbar = s.Verfuegbar;
    }
    // While the charger is absent, the last power and sample time are dropped. Energy is then not
    // integrated across the gap, and the first answer afterwards takes a sample at once. Phase,
    // light and electrolyte are kept, so on return they are compared with their values from
    // before.
    if (!s.Verfuegbar) {
        st.Leistung.reset();
        st.LetzterMesswert.reset();
        return;
    }

    const TZustandsinformationen &z = s.Zustand;
    // Each value is compared and recorded only if this type reports it.
    const TVerlaufsumfang umfang = Verlaufsumfang(s.Art, s.Softwareversion);
    bool phasenwechsel = false;
    if (umfang.Phase && st.Phase != z.Zustand) {
        st.Phase = z.Zustand;
        phasenwechsel = true;
        aus.emplace_back(zeile::Ereignis{serial, {s.Zeit, TEreignisArt::Ladephase, z.Zustand, {}}});
    }
    if (umfang.Ampel && st.Ampel != z.Ampelzustand) {
        st.Ampel = z.Ampelzustand;
        aus.emplace_back(zeile::Ereignis{serial, {s.Zeit, TEreignisArt::Ampel, z.Ampelzustand, {}}});
    }
    // Electrolyte is compared only when Elektrolytmangelread says the flag was read this time.
    if (umfang.Elektrolyt && z.Elektrolytmangelread && st.Elektrolyt != z.Elektrolytmangel) {
        st.Elektrolyt = z.Elektrolytmangel;
        aus.emplace_back(
            zeile::Ereignis{serial, {s.Zeit, TEreignisArt::Elektrolyt, z.Elektrolytmangel ? 1 : 0, {}}});
    }

    // Energy up to this report, by the trapezoid rule on the steady clock.
    const double leistung = z.IstSpannung * z.IstStrom;
    // W times ms divided by 3,600,000 gives Wh: 100 W then 120 W over 60000 ms add 110 × 60000 /
    // 3600000 ≈ 1.83 Wh. Steps of 0 or longer than GroessteLuecke are skipped, but the power is
    // still stored as the start of the next interval. The report that begins a cycle comes after
    // this step, so energy up to its start is not counted.
    if (st.Zyklus && st.Leistung && schritt > 0 && schritt <= GroessteLuecke)
        st.Zyklus->Energie += (leistung + *st.Leistung) / 2.0 * double(schritt) / 3'600'000.0;
    st.Leistung = leistung;

    // Only a change of phase gets here, so a repeated phase neither opens nor closes a cycle.
    // Laden opens one only if none runs. Beende does nothing without a cycle, so Fertig, Warten or
    // Unterbrochen without a cycle leave no row.
    if (phasenwechsel) {
        switch (Phasenklasse(s.Art, z.Zustand)) {
        case TPhasenklasse::Laden:
            if (!st.Zyklus)
                Beginne(st, serial, s.Zeit, aus);
            break;
        case TPhasenklasse::Fertig:
            Beende(st, serial, s.Zeit, TZyklusErgebnis::Fertig, aus);
            break;
        case TPhasenklasse::Warten:
        case TPhasenklasse::Unterbrochen:
            Beende(st, serial, s.Zeit, TZyklusErgebnis::Unterbrochen, aus);
            break;
        case TPhasenklasse::Neutral:
            break;
        }
    }

    // A sample is taken at a phase change, on the first answer, once FIntervall has passed, or
    // when the steady clock went back. With FIntervall 60000 and the last sample at 0, a report at
    // 59999 gives none and one at 60000 gives one.
    if (umfang.Messwerte
        && (phasenwechsel || !st.LetzterMesswert || s.Monoton - *st.LetzterMesswert >= FIntervall
            || s.Monoton < *st.LetzterMesswert)) {
        st.LetzterMesswert = s.Monoton;
        aus.emplace_back(zeile::Messwert{serial, {s.Zeit, z.Zustand, z.IstSpannung, z.IstStrom, z.IstTemperatur}});
        // The running cycle's stand goes out with each sample, so a crash
        // loses at most one interval of it.
        if (st.Zyklus)
            aus.emplace_back(zeile::Zyklus{serial, *st.Zyklus});
    }
}

// A new cycle starts with zero duration and energy and is written at once. That first write
// inserts its row, and later writes update it by charger and Beginn.
void TVerlaufsAuswertung::Beginne(TStand &st, const QString &serial, qint64 zeit, std::vector<TVerlaufsZeile> &aus)
{
    TVerlaufsZyklus zyklus;
    zyklus.Beginn = zeit;
    zyklus.Zuletzt = zeit;
    st.Zyklus = zyklus;
    st.ZyklusAusFrueheremLauf = false;
    aus.emplace_back(zeile::Zyklus{serial, zyklus});
}

// Writes the final state with Ende and Ergebnis set, then clears the cycle, so the next Laden
// phase starts a new one.
void TVerlaufsAuswertung::Beende(TStand &st, const QString &serial, qint64 zeit, TZyklusErgebnis ergebnis,
                                 std::vector<TVerlaufsZeile> &aus)
{
    if (!st.Zyklus)
        return;
    st.Zyklus->Ende = zeit;
    st.Zyklus->Ergebnis = ergebnis;
    aus.emplace_back(zeile::Zyklus{serial, *st.Zyklus});
    st.Zyklus.reset();
}

// The same serial on both sides gives no row at all. Otherwise the state is copied before erase
// removes it from the hash, and it is dropped if the new serial already has state. The row always
// goes out, even when nothing was known under the old serial.
void TVerlaufsAuswertung::Serienwechsel(const QString &alt, const QString &neu, qint64 zeit,
                                        std::vector<TVerlaufsZeile> &aus)
{
    if (alt == neu)
        return;
    auto bisher = FStaende.find(alt);
    if (bisher != FStaende.end()) {
        TStand stand = *bisher;
        FStaende.erase(bisher);
        // Reports under the new serial may have come first: they are the newer state.
        if (!FStaende.contains(neu)) {
            stand.Kennung.Seriennummer = neu;
            FStaende.insert(neu, stand);
        }
    }
    aus.emplace_back(zeile::Serienwechsel{alt, neu, zeit});
}

} // namespace corvane

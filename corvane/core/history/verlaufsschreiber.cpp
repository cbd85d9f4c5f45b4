/*
 * Implements the history recorder. Callers on any thread turn charger state into queued jobs, and
 * one worker thread, started in the constructor, drains the queue and feeds snapshots and serial
 * changes to the evaluation. The rows the evaluation yields are appended to a bounded in-memory
 * backlog, which is written to the database in one batch per round. FLock guards the queue, the
 * sync counters and the message callback, while the backlog, the database and the fault flags live
 * only in the worker. A failure puts the recorder into a disturbed state that is reported once and
 * retried after a pause, and the end flag forces one last write attempt.
 */
#include "history/verlaufsschreiber.h"

#include "charger/usbdevice.h"
#include "history/verlaufsauswertung.h"
#include "history/verlaufsdatenbank.h"
#include "history/verlaufslog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <deque>
#include <optional>

namespace corvane {

namespace {

using SteadyUhr = std::chrono::steady_clock;
// One day in milliseconds; both the pruning interval and the retention limit are counted in it.
constexpr qint64 TagMs = 86'400'000;

qint64 SystemMonoton()
{
    // Milliseconds since the steady clock's epoch; only differences between two readings mean
    // anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyUhr::now().time_since_epoch()).count();
}

} // namespace

QString TVerlaufsschreiber::StandardDatei(const QString &settingsdatei)
{
    // The database sits in the same folder as the settings file, whatever that file is called.
    return QFileInfo(settingsdatei).absoluteDir().filePath(QStringLiteral("Verlauf.sqlite"));
}

TVerlaufsschreiber::TVerlaufsschreiber(TOptionen optionen)
    : FOptionen(std::move(optionen))
{
    // Empty clocks are filled in before the thread starts, so Lauf and Melde can call them without
    // checking.
    if (!FOptionen.Zeit)
        FOptionen.Zeit = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!FOptionen.Monoton)
        FOptionen.Monoton = SystemMonoton;
    // Started last because the thread reads FOptionen and the members set up above it.
    FThread = std::thread([this] { Lauf(); });
}

TVerlaufsschreiber::~TVerlaufsschreiber()
{
    {
        // The flag is set under the lock so the worker cannot miss it between testing its wait
        // predicate and going to sleep.
        std::lock_guard lock(FLock);
        FEnde = true;
    }
    FSignal.notify_all();
    // Blocks until Lauf has made its final write attempt and returned.
    FThread.join();
}

void TVerlaufsschreiber::Stelle(TAuftrag auftrag)
{
    bool erster = false;
    {
        std::lock_guard lock(FLock);
        erster = FWarteschlange.empty();
        FWarteschlange.push_back(std::move(auftrag));
    }
    // The thread gathers a batch after the first report; later ones need no wake-up.
    if (erster)
        FSignal.notify_one();
}

void TVerlaufsschreiber::Melde(const TUSBDevice &geraet)
{
    TVerlaufsSchnappschuss s;
    s.Seriennummer = geraet.SerienNummer();
    // A report without a serial number cannot be assigned to any charger's history, so it is
    // dropped.
    if (s.Seriennummer.isEmpty())
        return;
    s.Bezeichnung = geraet.Bezeichnung();
    s.Name = geraet.UserBezeichnung();
    s.Art = geraet.Art();
    s.Softwareversion = geraet.SoftwareversionInt();
    // A device counts as available only when it is present and has sent data at least once.
    s.Verfuegbar = geraet.DevicePresent() && geraet.DatenEinmalEmpfangen();
    s.Zustand = geraet.AktuellerZustand();
    // Both clocks are read here, when the report is made, not later when the worker handles it.
    s.Zeit = FOptionen.Zeit();
    s.Monoton = FOptionen.Monoton();
    Stelle(std::move(s));
}

void TVerlaufsschreiber::Melde(TVerlaufsSchnappschuss schnappschuss)
{
    if (!schnappschuss.Seriennummer.isEmpty())
        Stelle(std::move(schnappschuss));
}

void TVerlaufsschreiber::SeriennummerGeaendert(const QString &alt, const QString &neu)
{
    // Empty serials and unchanged serials queue no re-keying job.
    if (!alt.isEmpty() && !neu.isEmpty() && alt != neu)
        Stelle(TSerienwechsel{alt, neu, FOptionen.Zeit()});
}

void TVerlaufsschreiber::SimuliereVolleDisk(bool an) { Stelle(TStoerung{true, an}); }
void TVerlaufsschreiber::SimuliereSchreibschutz(bool an) { Stelle(TStoerung{false, an}); }

bool TVerlaufsschreiber::Synchronisiere(int ms)
{
    std::unique_lock lock(FLock);
    // Each call gets its own number. The worker copies the latest number in the same locked step
    // in which it takes the queue, so the wait ends after a round that included everything queued
    // before this call.
    const quint64 nummer = ++FAngefordert;
    // FSofort cuts the batching delay short and lets the write ignore any retry pause.
    FSofort = true;
    FSignal.notify_all();
    // Returns false on timeout; the request stays counted and a later round still answers it.
    return FErledigt.wait_for(lock, std::chrono::milliseconds(ms), [&] { return FBeantwortet >= nummer; });
}

void TVerlaufsschreiber::SetzeMeldung(std::function<void(const QString &)> meldung)
{
    std::lock_guard lock(FLock);
    FMeldung = std::move(meldung);
}

void TVerlaufsschreiber::Melden(const QString &text)
{
    // The callback is copied under the lock and called outside it, so the callback itself may call
    // SetzeMeldung without deadlocking.
    std::function<void(const QString &)> meldung;
    {
        std::lock_guard lock(FLock);
        meldung = FMeldung;
    }
    if (meldung)
        meldung(text);
    else
        qCWarning(lcVerlauf).noquote() << text;
}

void TVerlaufsschreiber::Lauf()
{
    // The database and the evaluation are created on the worker thread and are used only there.
    TVerlaufsdatenbank db(FOptionen.Datei);
    TVerlaufsAuswertung auswertung(FOptionen.AbtastintervallMs,
                                   [&db](const QString &serial) { return db.OffenerZyklus(serial); });
    std::deque<TVerlaufsZeile> rueckstau;
    std::vector<TVerlaufsZeile> neue;
    // The default time point lies in the past, so the first write is tried at once.
    SteadyUhr::time_point naechsterVersuch{};
    // Empty until the first successful pruning, which is therefore due in the first round.
    std::optional<qint64> letzteBereinigung;
    bool voll = false;
    bool schreibgeschuetzt = false;
    // Dropped rows already reported, so each resume message counts only the new losses.
    qint64 verworfenGemeldet = 0;

    // Re-applies simulated faults to a freshly opened database, which would otherwise not have
    // them.
    const auto stoerungenAnwenden = [&] {
        if (voll)
            db.SetzeVoll(true);
        if (schreibgeschuetzt)
            db.SetzeSchreibgeschuetzt(true);
    };
    const auto legeBeiseite = [&] {
        const QString fehler = db.Fehler();
        const QString ziel = db.LegeBeiseite();
        // An empty target means the move failed, and the caller then treats the open or the write
        // as failed.
        if (ziel.isEmpty())
            return false;
        Melden(QStringLiteral("history: the database %1 was damaged (%2); moved aside to %3, a new one started")
                   .arg(FOptionen.Datei, fehler, ziel));
        return true;
    };
    const auto oeffne = [&] {
        if (db.Offen())
            return true;
        // Fails only if the first open fails and the fallback does too; the fallback needs a
        // damaged file that can be moved aside and a fresh file that opens.
        if (!db.Oeffne() && !(db.Beschaedigt() && legeBeiseite() && db.Oeffne()))
            return false;
        stoerungenAnwenden();
        return true;
    };
    const auto schreibe = [&](bool erzwungen) {
        // Pruning is due when it has never run, when a day has passed on the steady clock, or when
        // that clock went backwards.
        const bool bereinigen =
            !letzteBereinigung || FOptionen.Monoton() - *letzteBereinigung >= TagMs || FOptionen.Monoton() < *letzteBereinigung;
        if (rueckstau.empty() && !bereinigen)
            return;
        // Unless forced, a failing database is not tried again before the retry pause has passed.
        if (!erzwungen && SteadyUhr::now() < naechsterVersuch)
            return;
        bool ok = oeffne();
        if (ok && !rueckstau.empty()) {
            // The backlog is copied rather than moved, so it stays intact if the write fails; it
            // is cleared only after a success.
            const std::vector<TVerlaufsZeile> stapel(rueckstau.begin(), rueckstau.end());
            ok = db.Schreibe(stapel);
            // A damaged file gets one retry on a fresh database; if that also fails, the rows stay
            // in the backlog.
            if (!ok && db.Beschaedigt() && legeBeiseite() && oeffne())
                ok = db.Schreibe(stapel);
            if (ok)
                rueckstau.clear();
        }
        if (ok && bereinigen) {
            // Rows older than the retention period, measured by the wall clock, are removed; 400
            // days puts the limit 34,560,000,000 ms before now.
            const qint64 grenze = FOptionen.Zeit() - qint64(FOptionen.Aufbewahrungstage) * TagMs;
            ok = db.Bereinige(grenze);
            if (ok)
                letzteBereinigung = FOptionen.Monoton();
        }
        if (ok) {
            // The recorder reports only the change from disturbed back to working, once.
            if (FGestoert.exchange(false)) {
                // FVerworfen only grows, so the difference is the number of losses since the last
                // report: 1500 dropped in total with 1200 already reported gives 300.
                const qint64 verworfen = FVerworfen.load() - verworfenGemeldet;
                verworfenGemeldet += verworfen;
                Melden(verworfen > 0 ? QStringLiteral("history: recording resumed; %1 rows were lost meanwhile")
                                           .arg(verworfen)
                                     : QStringLiteral("history: recording resumed"));
            }
            return;
        }
        // A failure in opening, writing or pruning sets the next retry time and keeps the rows.
        naechsterVersuch = SteadyUhr::now() + std::chrono::milliseconds(FOptionen.WiederholungMs);
        // exchange makes the stop message appear once per disturbance rather than on every retry.
        if (!FGestoert.exchange(true))
            Melden(QStringLiteral("history: recording into %1 stopped: %2; it resumes when the database can be "
                                  "written again")
                       .arg(FOptionen.Datei, db.Fehler()));
    };

    for (;;) {
        std::vector<TAuftrag> auftraege;
        bool sofort = false;
        bool ende = false;
        quint64 angefordert = 0;
        {
            std::unique_lock lock(FLock);
            // Wake at least once a second for retries and the daily pruning.
            FSignal.wait_for(lock, std::chrono::seconds(1),
                             [&] { return FEnde || FSofort || !FWarteschlange.empty(); });
            // After the first job arrives, the worker waits up to BuendelMs longer so that further
            // reports join the same batch. A sync request or the end cuts this wait short.
            if (!FEnde && !FSofort && !FWarteschlange.empty())
                FSignal.wait_for(lock, std::chrono::milliseconds(FOptionen.BuendelMs),
                                 [&] { return FEnde || FSofort; });
            // The swap empties the shared queue in one step, and the jobs are then processed
            // without the lock.
            auftraege.swap(FWarteschlange);
            sofort = std::exchange(FSofort, false);
            ende = FEnde;
            // The sync number is taken together with the queue, so every request answered after
            // this round had its jobs included.
            angefordert = FAngefordert;
        }

        for (TAuftrag &auftrag : auftraege) {
            if (auto *s = std::get_if<TVerlaufsSchnappschuss>(&auftrag)) {
                auswertung.Verarbeite(*s, neue);
            } else if (auto *w = std::get_if<TSerienwechsel>(&auftrag)) {
                auswertung.Serienwechsel(w->Alt, w->Neu, w->Zeit, neue);
            } else if (auto *st = std::get_if<TStoerung>(&auftrag)) {
                (st->Voll ? voll : schreibgeschuetzt) = st->An;
                // The flag above is kept for later opens, and an open database gets the change at
                // once.
                if (db.Offen()) {
                    if (st->Voll)
                        db.SetzeVoll(st->An);
                    else
                        db.SetzeSchreibgeschuetzt(st->An);
                }
            }
        }
        // New rows go to the end of the backlog, after any rows still waiting from failed writes.
        rueckstau.insert(rueckstau.end(), std::make_move_iterator(neue.begin()), std::make_move_iterator(neue.end()));
        neue.clear();
        // Bounded: the oldest rows go first while the disk refuses them.
        while (rueckstau.size() > FOptionen.Rueckstau) {
            // With the default limit of 200,000, a backlog of 200,003 rows drops its 3 oldest
            // rows, and each one is counted.
            rueckstau.pop_front();
            ++FVerworfen;
        }

        // Runs every round, even with no new rows, so pruning and retries happen; a sync request
        // or the end ignores the retry pause.
        schreibe(sofort || ende);
        {
            std::lock_guard lock(FLock);
            // Set even when the write failed, since Synchronisiere only promises that a write was
            // tried.
            FBeantwortet = angefordert;
        }
        FErledigt.notify_all();
        if (ende)
            break;
    }
    // Rows still waiting after the last attempt are lost; only their count is logged.
    if (!rueckstau.empty())
        qCWarning(lcVerlauf) << rueckstau.size() << "history rows could not be written before the end";
}

} // namespace corvane

#pragma once

#include "history/verlaufsdaten.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace corvane {

class TUSBDevice;

// The charge-history recorder: takes the chargers' state reports from any
// thread without waiting for the disk, and on a thread of its own derives
// events, samples and cycles from them and writes them in batched
// transactions. Problems with the database (cannot be opened, disk full or
// read-only, damaged file) are reported once, never stop the caller, and the
// recorder carries on when it can: rows wait in memory (bounded) meanwhile.
//
// Threads: Melde, SeriennummerGeaendert and Synchronisiere from any thread;
// built and destroyed on one thread. FLock guards the queue and the counters
// below it; everything else belongs to the recorder's thread.
class TVerlaufsschreiber {
public:
    struct TOptionen {
        QString Datei;
        qint64 AbtastintervallMs = 60'000;
        int Aufbewahrungstage = 400;
        // Clocks of the reports: wall clock in ms UTC and a steady clock in ms.
        // Empty: the system's. The daily pruning runs on the steady one.
        std::function<qint64()> Zeit;
        std::function<qint64()> Monoton;
        int BuendelMs = 1000;        // reports gather this long before a transaction
        int WiederholungMs = 10'000; // pause before a failed database is tried again
        std::size_t Rueckstau = 200'000; // rows kept while the database refuses them
    };

    explicit TVerlaufsschreiber(TOptionen optionen);
    // Writes what is still queued (one attempt), then ends its thread.
    ~TVerlaufsschreiber();
    TVerlaufsschreiber(const TVerlaufsschreiber &) = delete;
    TVerlaufsschreiber &operator=(const TVerlaufsschreiber &) = delete;

    // Any thread: a snapshot of the record, queued; never waits for the disk.
    void Melde(const TUSBDevice &geraet);
    void Melde(TVerlaufsSchnappschuss schnappschuss);

    // The record that had serial `alt` goes on with serial `neu` (re-keying).
    // Call it together with the record's SetzeSerienNummer(neu), before or
    // after: the history of `alt` then continues under `neu`, and reports that
    // already arrived under `neu` join it.
    void SeriennummerGeaendert(const QString &alt, const QString &neu);

    // Waits (at most `ms`) until everything queued before the call has been
    // processed and a write has been tried, without waiting for the batch
    // time. True when that happened in time; Gestoert() then tells whether
    // the write succeeded.
    bool Synchronisiere(int ms = 30'000);

    // Called on the recorder's thread with a line for the operator whenever
    // recording stops, resumes, or the database is moved aside.
    void SetzeMeldung(std::function<void(const QString &)> meldung);

    bool Gestoert() const { return FGestoert.load(); }
    QString Datei() const { return FOptionen.Datei; }
    // Rows dropped so far because the queue in memory was full.
    qint64 Verworfen() const { return FVerworfen.load(); }

    // Test seams: make the database answer as a full or a read-only disk does.
    void SimuliereVolleDisk(bool an);
    void SimuliereSchreibschutz(bool an);

    // "Verlauf.sqlite" in the folder of the settings file.
    static QString StandardDatei(const QString &settingsdatei);

private:
    struct TSerienwechsel {
        QString Alt, Neu;
        qint64 Zeit;
    };
    struct TStoerung {
        bool Voll;
        bool An;
    };
    using TAuftrag = std::variant<TVerlaufsSchnappschuss, TSerienwechsel, TStoerung>;

    void Stelle(TAuftrag auftrag);
    void Lauf();
    void Melden(const QString &text);

    TOptionen FOptionen;

    mutable std::mutex FLock;
    std::condition_variable FSignal;   // new work, a sync request or the end
    std::condition_variable FErledigt; // FBeantwortet moved
    std::vector<TAuftrag> FWarteschlange;
    quint64 FAngefordert = 0; // sync requests made
    quint64 FBeantwortet = 0; // sync requests served
    bool FSofort = false;
    bool FEnde = false;
    std::function<void(const QString &)> FMeldung;

    std::atomic<bool> FGestoert{false};
    std::atomic<qint64> FVerworfen{0};
    std::thread FThread;
};

} // namespace corvane

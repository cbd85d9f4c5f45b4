/*
 * Runs the HID terminal on a thread of its own. Callers on any thread queue jobs through Reihe or
 * set FGeweckt under FLock, and notify FWecker. Lauf waits at most Pruefintervall, takes the whole
 * job queue, runs the jobs in order on FTerminal and then calls Pruefe, which rebuilds the
 * terminal only on the first run or when the device list changed. Veroeffentliche copies the
 * terminal's state into FStand under the lock and calls the observer after releasing it. The
 * destructor sets FBeenden and joins; FTerminal watches the same flag.
 */
#include "service/hiddienst.h"

namespace corvane {

namespace {
// Order-sensitive; lists of different length are unequal.
bool Gleich(const QList<THidGeraeteInfo> &a, const QList<THidGeraeteInfo> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const THidGeraeteInfo &x, const THidGeraeteInfo &y) {
        return x.Pfad == y.Pfad && x.Produkt == y.Produkt;
    });
}
} // namespace

THidDienst::THidDienst(std::unique_ptr<THidTransport> transport, TOptionen optionen)
    : FTransport(std::move(transport))
    , FOptionen(std::move(optionen))
    , FTerminal(*FTransport, FOptionen.Uhr, FOptionen.Zufall, &FBeenden)
{
    FThread = std::thread([this] { Lauf(); });
}

THidDienst::~THidDienst()
{
    {
        std::lock_guard lock(FLock);
        // Setting the flag under the lock keeps the wait in Lauf from missing it between checking
        // its predicate and going to sleep.
        FBeenden = true;
    }
    FWecker.notify_all();
    FThread.join();
}

THidStand THidDienst::HidStand() const
{
    std::lock_guard lock(FLock);
    return FStand;
}

void THidDienst::Reihe(TAuftrag auftrag)
{
    {
        std::lock_guard lock(FLock);
        FAuftraege.append(std::move(auftrag));
    }
    FWecker.notify_all();
}

void THidDienst::Sende(const QString &text, std::function<void(const QString &)> antwort)
{
    // text and the callback are copied into the job, because it runs later on the service thread.
    Reihe([text, antwort = std::move(antwort)](THidTerminal &terminal) {
        terminal.sendeDaten(text + QStringLiteral("\r\n"));
        if (!antwort)
            return;
        QString empfangen = terminal.Empfange(AntwortMs);
        const qsizetype ende = empfangen.indexOf(QLatin1String("\r\n"));
        if (ende >= 0)
            empfangen.truncate(ende);
        antwort(empfangen);
    });
}

void THidDienst::WaehleGeraet(int index)
{
    Reihe([this, index](THidTerminal &terminal) {
        terminal.WaehleGeraet(index);
        // Publishes at once, because choosing a device changes the published state without any
        // enumeration.
        Veroeffentliche();
    });
}

void THidDienst::ErsetzeSeriennummer(const QString &alt, const QString &neu)
{
    {
        std::lock_guard lock(FLock);
        const qsizetype zeile = FStand.Seriennummern.indexOf(alt);
        // Changes the published list at once, so readers see the new serial before the queued job
        // reaches the terminal.
        if (zeile >= 0)
            FStand.Seriennummern[zeile] = neu;
    }
    Reihe([alt, neu](THidTerminal &terminal) { terminal.ErsetzeSeriennummer(alt, neu); });
}

void THidDienst::SetzeBeobachter(std::function<void()> beobachter)
{
    std::lock_guard lock(FLock);
    FBeobachter = std::move(beobachter);
}

void THidDienst::Wecke()
{
    {
        std::lock_guard lock(FLock);
        FGeweckt = true;
    }
    FWecker.notify_all();
}

void THidDienst::Lauf()
{
    Pruefe();
    for (;;) {
        QList<TAuftrag> auftraege;
        {
            std::unique_lock lock(FLock);
            // Also returns on time-out, so Pruefe runs every interval even without jobs.
            FWecker.wait_for(lock, FOptionen.Pruefintervall,
                             [this] { return FBeenden || FGeweckt || !FAuftraege.isEmpty(); });
            if (FBeenden)
                return;
            FGeweckt = false;
            // All queued jobs are taken in one swap and run without the lock, so callers queuing
            // more never wait for a running exchange.
            auftraege.swap(FAuftraege);
        }
        for (const TAuftrag &auftrag : auftraege) {
            // Checked between jobs so the destructor does not wait for the rest of the queue.
            if (FBeenden)
                return;
            auftrag(FTerminal);
        }
        Pruefe();
    }
}

void THidDienst::Pruefe()
{
    const QList<THidGeraeteInfo> geraete = FTransport->Aufzaehlen();
    if (!FErstePruefung && Gleich(geraete, FLetzteGeraete))
        return;
    FErstePruefung = false;
    FLetzteGeraete = geraete;
    FTerminal.HidCtlDeviceChange(geraete);
    // When shutdown began during the rebuild, nothing is published and no callback runs.
    if (FBeenden)
        return;
    Veroeffentliche();
    if (FOptionen.OnGeaendert)
        FOptionen.OnGeaendert();
}

void THidDienst::Veroeffentliche()
{
    std::function<void()> beobachter;
    {
        std::lock_guard lock(FLock);
        FStand = FTerminal.Stand();
        // The observer is copied under the lock, so SetzeBeobachter can replace it on another
        // thread while this copy runs.
        beobachter = FBeobachter;
    }
    if (beobachter)
        beobachter();
}

} // namespace corvane

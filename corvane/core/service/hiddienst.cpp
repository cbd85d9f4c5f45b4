#include "service/hiddienst.h"

namespace corvane {

namespace {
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

void THidDienst::Sende(const QString &text)
{
    {
        std::lock_guard lock(FLock);
        FSendungen.append(text);
    }
    FWecker.notify_all();
}

void THidDienst::ErsetzeSeriennummer(const QString &alt, const QString &neu)
{
    {
        std::lock_guard lock(FLock);
        const qsizetype zeile = FStand.Seriennummern.indexOf(alt);
        if (zeile >= 0)
            FStand.Seriennummern[zeile] = neu;
        FErsetzungen.append({alt, neu});
    }
    FWecker.notify_all();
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
        QStringList sendungen;
        QList<QPair<QString, QString>> ersetzungen;
        {
            std::unique_lock lock(FLock);
            FWecker.wait_for(lock, FOptionen.Pruefintervall,
                             [this] { return FBeenden || FGeweckt || !FSendungen.isEmpty() || !FErsetzungen.isEmpty(); });
            if (FBeenden)
                return;
            FGeweckt = false;
            sendungen.swap(FSendungen);
            ersetzungen.swap(FErsetzungen);
        }
        for (const auto &[alt, neu] : ersetzungen)
            FTerminal.ErsetzeSeriennummer(alt, neu);
        for (const QString &text : sendungen)
            FTerminal.sendeDaten(text + QStringLiteral("\r\n"));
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
    if (FBeenden)
        return;
    {
        std::lock_guard lock(FLock);
        FStand = FTerminal.Stand();
    }
    if (FOptionen.OnGeaendert)
        FOptionen.OnGeaendert();
}

} // namespace corvane

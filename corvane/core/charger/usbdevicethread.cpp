#include "charger/usbdevicethread.h"

#include "charger/befehle.h"
#include "charger/kontext.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <optional>
#include <exception>

namespace corvane {

Q_LOGGING_CATEGORY(lcWorker, "corvane.charger.worker")

TUSBDeviceThread::TUSBDeviceThread(TUSBDevice &owner, TLadegeraetKontext &kontext)
    : MyOwner(owner)
    , FKontext(kontext)
    , FZufall(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()))
    , Liveserver(kontext.Bruecken.Erzeuge(*this))
{
}

TUSBDeviceThread::~TUSBDeviceThread()
{
    Stoppe();
    // An exchange of another thread (live server, main thread) leaves its wait
    // on FTerminated; taking the lock waits until it has let go.
    std::lock_guard warteAufAustausch(CriticalSection);
    closePipe();
    Liveserver.reset();
}

void TUSBDeviceThread::SetzeSerienNummer(const QString &Value)
{
    {
        std::lock_guard lock(FSerienLock);
        fSerienNummer = Value;
    }
    if (FPort.load() != 0)
        WritePipe(QString::fromLatin1(pipe::Shutdown));
    const int port = FKontext.PortZaehler.fetch_add(1);
    FPort = port;
    if (port <= 0 || port > 65535 || !Liveserver->Oeffne(Value, static_cast<quint16>(port)))
        qCWarning(lcWorker) << "no bridge link for" << Value << "on port" << port;
}

QString TUSBDeviceThread::SerienNummer() const
{
    std::lock_guard lock(FSerienLock);
    return fSerienNummer;
}

void TUSBDeviceThread::Starte()
{
    if (FRunning.exchange(true))
        return;
    if (FKontext.PollThreadsStarten)
        FThread = std::thread([this] { Execute(); });
}

void TUSBDeviceThread::Stoppe()
{
    {
        std::lock_guard lock(FPufferLock);
        FTerminated = true;
        FAufwecken = true;
    }
    FSignal.notify_all();
    Liveserver->Wecke();
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TUSBDeviceThread::WritePipe(const QString &str2Write)
{
    Liveserver->SchreibeZeile(str2Write);
}

void TUSBDeviceThread::closePipe()
{
    WritePipe(QString::fromLatin1(pipe::Shutdown));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool TUSBDeviceThread::Abbrechen() const
{
    return FTerminated.load() || FKontext.Beendet.load();
}

void TUSBDeviceThread::Warte(int ms)
{
    std::unique_lock lock(FPufferLock);
    FAufwecken = false;
    FKontext.Uhr.Warte(FSignal, lock, ms, [this] { return FAufwecken || Abbrechen(); });
    FAufwecken = false;
}

void TUSBDeviceThread::Execute()
{
    // The interval is counted on the monotonic clock: local time jumps back an
    // hour in autumn, and polling must not pause for that hour. The thread
    // sleeps through the rest of the interval at once, plus the 0-49 ms jitter,
    // instead of waking every few milliseconds to look at the clock.
    std::optional<qint64> letzteRunde;
    while (!Abbrechen()) {
        qint64 rest = 0;
        if (letzteRunde)
            rest = std::max<qint64>(0, *letzteRunde + FKontext.PollIntervallMs.load() - FKontext.Uhr.Millisekunden());
        Warte(int(std::min<qint64>(rest, 60'000)) + std::uniform_int_distribution<int>(0, 49)(FZufall));
        if (Abbrechen())
            break;
        if (letzteRunde && FKontext.Uhr.Millisekunden() - *letzteRunde <= FKontext.PollIntervallMs.load())
            continue; // the interval was shortened or the wait cut short
        PolleAnlage();
        letzteRunde = FKontext.Uhr.Millisekunden();
        FLastTimePolled = FKontext.Uhr.Jetzt();
    }
}

void TUSBDeviceThread::PolleAnlage()
{
    try {
        if (!MyOwner.IstIdentifiziert())
            MyOwner.FrageStandardinformationenAb();
        MyOwner.FragePollingInformationenAb();
    } catch (const std::exception &fehler) {
        // The next cycle simply tries again.
        qCDebug(lcWorker) << "poll cycle failed:" << fehler.what();
    }
}

bool TUSBDeviceThread::fuehrebefelaus(const QString &Befehl, bool MUSTDELETE, int TIMEOUT)
{
    return Tausche(Befehl, MUSTDELETE, TIMEOUT, nullptr) != Abgleich::Warten;
}

Abgleich TUSBDeviceThread::Austausch(const QString &Befehl, bool MUSTDELETE, int TIMEOUT, QString &antwort)
{
    return Tausche(Befehl, MUSTDELETE, TIMEOUT, &antwort);
}

Abgleich TUSBDeviceThread::Tausche(const QString &Befehl, bool MUSTDELETE, int TIMEOUT, QString *antwort)
{
    Abgleich ausgang = Abgleich::Warten;
    {
        std::lock_guard austausch(CriticalSection);
        const QString schluessel = AntwortSchluessel(Befehl);
        // Lines that came since the last exchange are no answer to this one.
        Liveserver->Empfange(0);
        {
            std::lock_guard lock(FPufferLock);
            FEmpfangspuffer.resize(0); // keeps its memory for the answer
        }
        WritePipe(Befehl);

        TUhr &uhr = FKontext.Uhr;
        const qint64 start = uhr.Millisekunden();
        std::unique_lock lock(FPufferLock);
        for (qint64 vergangen = 0; vergangen < TIMEOUT; vergangen = uhr.Millisekunden() - start) {
            if (Abbrechen())
                break;
            const Abgleich ergebnis = PruefeAntwort(FEmpfangspuffer, schluessel, MUSTDELETE);
            if (ergebnis == Abgleich::Fehlerzeile || ergebnis == Abgleich::Angenommen) {
                ausgang = ergebnis;
                if (antwort)
                    *antwort = FEmpfangspuffer;
                break;
            }
            if (ergebnis == Abgleich::Verworfen)
                FEmpfangspuffer.clear();
            const quint64 stand = FPufferStand;
            // A link that reads only when asked delivers here, on this thread;
            // the others deliver on their own and are waited for.
            lock.unlock();
            const bool gelesen = Liveserver->Empfange(TIMEOUT - vergangen);
            lock.lock();
            if (!gelesen)
                uhr.Warte(FSignal, lock, TIMEOUT - vergangen, [&] { return FPufferStand != stand || Abbrechen(); });
        }
        lock.unlock();
        // Still inside the exchange: whoever releases the record waits for it.
        if (ausgang == Abgleich::Angenommen)
            MyOwner.SetzeDatenEinmalEmpfangen();
    }
    return ausgang;
}

QString TUSBDeviceThread::Empfangspuffer() const
{
    std::lock_guard lock(FPufferLock);
    return FEmpfangspuffer;
}

void TUSBDeviceThread::EmpfangeZeile(QLatin1StringView zeile)
{
    {
        std::lock_guard lock(FPufferLock);
        FEmpfangspuffer += zeile;
        FEmpfangspuffer += QLatin1String("\r\n");
        if (FEmpfangspuffer.size() > GroessterPuffer) {
            // Nobody is reading: keep the newest lines only.
            const qsizetype ab = FEmpfangspuffer.indexOf(QLatin1Char('\n'), FEmpfangspuffer.size() - GroessterPuffer / 2);
            FEmpfangspuffer.remove(0, ab < 0 ? FEmpfangspuffer.size() : ab + 1);
        }
        ++FPufferStand;
    }
    FSignal.notify_all();
}

} // namespace corvane

#include "charger/brueckenstarter.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace corvane;

namespace {

// A program starter that records its calls and holds the first one until
// the test lets it go.
struct TAngehalten {
    std::mutex Lock;
    std::condition_variable Signal;
    QStringList Gestartet;
    std::thread::id Faden;
    bool Laeuft = false;
    bool Frei = false;

    bool operator()(const QString &programm, const QStringList &argumente)
    {
        std::unique_lock lock(Lock);
        if (Gestartet.isEmpty()) {
            Laeuft = true;
            Signal.notify_all();
            // Bounded: a test that forgets to let go fails instead of hanging.
            Signal.wait_for(lock, std::chrono::seconds(20), [this] { return Frei; });
        }
        Gestartet << programm + QLatin1Char(' ') + argumente.join(QLatin1Char(' '));
        Faden = std::this_thread::get_id();
        Signal.notify_all();
        return !argumente.contains(QStringLiteral("fehlt"));
    }
    bool Warte(const std::function<bool()> &bedingung)
    {
        std::unique_lock lock(Lock);
        return Signal.wait_for(lock, std::chrono::seconds(20), bedingung);
    }
    void Gib()
    {
        std::lock_guard lock(Lock);
        Frei = true;
        Signal.notify_all();
    }
};

TProgrammStarter Ueber(TAngehalten &a)
{
    return [&a](const QString &p, const QStringList &arg) { return a(p, arg); };
}

} // namespace

// The bridges start on a thread of their own, in order, without the caller
// waiting for them; the end drops what still waits.
class TestBrueckenStarter : public QObject {
    Q_OBJECT
private slots:
    void startetDerReiheNachOhneDassDerAufruferWartet()
    {
        TAngehalten a;
        TBrueckenStarter starter(Ueber(a));
        // The first start hangs; the caller still queues the others at once.
        QVERIFY(starter.Starte(QStringLiteral("Linkagent"), {QStringLiteral("A")}));
        QVERIFY(a.Warte([&a] { return a.Laeuft; }));
        QVERIFY(starter.Starte(QStringLiteral("Linkagent"), {QStringLiteral("fehlt")}));
        QVERIFY(starter.Starte(QStringLiteral("Linkagent"), {QStringLiteral("C")}));
        {
            std::lock_guard lock(a.Lock);
            QVERIFY(a.Gestartet.isEmpty());
        }
        a.Gib();
        // A failed start is only logged; the next one still runs.
        QVERIFY(a.Warte([&a] { return a.Gestartet.size() == 3; }));
        std::lock_guard lock(a.Lock);
        QCOMPARE(a.Gestartet, (QStringList{QStringLiteral("Linkagent A"), QStringLiteral("Linkagent fehlt"),
                                           QStringLiteral("Linkagent C")}));
        QVERIFY(a.Faden != std::this_thread::get_id());
    }

    void endeVerwirftWasNochWartet()
    {
        TAngehalten a;
        TBrueckenStarter starter(Ueber(a));
        QVERIFY(starter.Starte(QStringLiteral("Linkagent"), {QStringLiteral("A")}));
        QVERIFY(a.Warte([&a] { return a.Laeuft; }));
        QVERIFY(starter.Starte(QStringLiteral("Linkagent"), {QStringLiteral("B")}));

        std::thread ende([&starter] { starter.Beende(); });
        // Once the end has begun, nothing more is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!starter.Starte(QStringLiteral("Linkagent"), {QStringLiteral("C")}), 20000);
        a.Gib();
        ende.join();
        std::lock_guard lock(a.Lock);
        QCOMPARE(a.Gestartet, QStringList{QStringLiteral("Linkagent A")});
    }
};

QTEST_GUILESS_MAIN(TestBrueckenStarter)
#include "tst_brueckenstarter.moc"

#include "charger/brueckenstarter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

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

    // The real start: the arguments arrive whole, an ended bridge is reaped,
    // a missing program leaves nothing, and a bridge runs in a session of its
    // own (a terminal's Ctrl+C for the program does not reach it).
    void spawntInEigenerSitzungUndErntet()
    {
#ifndef Q_OS_UNIX
        QSKIP("bridges are spawned on Unix only");
#else
        const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!touch.isEmpty() && !sleep.isEmpty());
        QTemporaryDir ordner;
        const QString datei = ordner.filePath(QStringLiteral("mit Leerzeichen; und $(Zeichen)"));
        TBrueckenStarter starter;
        QVERIFY(starter.Starte(QStringLiteral("/nicht/vorhanden/Linkagent"), {}));
        QVERIFY(starter.Starte(touch, {datei}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(datei), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(starter.Kinder(), 0, 20000);

        QVERIFY(starter.Starte(sleep, {QStringLiteral("60")}));
        QTRY_COMPARE_WITH_TIMEOUT(starter.Kinder(), 1, 20000);
        const qint64 kind = EinzigesKind();
        QVERIFY(kind > 0);
        QCOMPARE(Sitzung(kind), kind);
        QVERIFY(Sitzung(kind) != qint64(::getsid(0)));
        ::kill(pid_t(kind), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(starter.Kinder(), 0, 20000);
#endif
    }

private:
#ifdef Q_OS_UNIX
    // The one child of any thread of this process (the starter's thread spawned it).
    static qint64 EinzigesKind()
    {
        QList<qint64> kinder;
        const QDir faeden(QStringLiteral("/proc/self/task"));
        for (const QString &faden : faeden.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile liste(faeden.filePath(faden + QStringLiteral("/children")));
            if (!liste.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &zahl : liste.readAll().simplified().split(' '))
                if (!zahl.isEmpty())
                    kinder << zahl.toLongLong();
        }
        return kinder.size() == 1 ? kinder.first() : -1;
    }
    // The session of a process, from /proc (the sixth field of its stat).
    static qint64 Sitzung(qint64 prozess)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(prozess));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray zeile = stat.readAll();
        const QList<QByteArray> felder = zeile.mid(zeile.lastIndexOf(')') + 2).split(' ');
        return felder.size() > 3 ? felder[3].toLongLong() : -1;
    }
#endif
};

QTEST_GUILESS_MAIN(TestBrueckenStarter)
#include "tst_brueckenstarter.moc"

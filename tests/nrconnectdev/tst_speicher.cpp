/*
 * Checks two helpers: writing the list text into a shared memory region that another process
 * created, and choosing the local IPv4 address from the interface addresses and a route query.
 * Each test starts and ends with the named region and semaphore unlinked, so a leftover from one
 * case or run cannot decide the next.
 */
#include "netz.h"
#include "speicher.h"

#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace nrc;

// The list text in the other program's shared memory, and the local address choice.
class TestSpeicher : public QObject {
    Q_OBJECT

    static void RaeumeAuf()
    {
        // Failures are ignored, since neither name may exist yet.
        shm_unlink(SpeicherName);
        sem_unlink(SperreName);
    }

private slots:
    void init() { RaeumeAuf(); }
    void cleanup() { RaeumeAuf(); }

    void kleinerBereichWirdNichtUeberschrieben()
    {
        // O_EXCL makes the test own a fresh 10-byte region, standing in for the other program.
        const int datei = shm_open(SpeicherName, O_RDWR | O_CREAT | O_EXCL, 0600);
        QVERIFY(datei >= 0);
        QCOMPARE(ftruncate(datei, 10), 0);
        // The text is 12 bytes; only the first 10 fit, so the writer must cut at the region's size
        // and not grow it.
        SchreibeInGemeinsamenSpeicher("[A]\tLader A\n");
        QByteArray inhalt(10, '\0');
        QCOMPARE(pread(datei, inhalt.data(), 10, 0), 10);
        close(datei);
        QCOMPARE(inhalt, QByteArray("[A]\tLader "));
        // The semaphore was created free and is free again.
        sem_t *sperre = sem_open(SperreName, 0);
        QVERIFY(sperre != SEM_FAILED);
        int wert = -1;
        sem_getvalue(sperre, &wert);
        sem_close(sperre);
        QCOMPARE(wert, 1);
    }

    void ohneBereichWirdNichtsAngelegt()
    {
        // Writing with no region present must not create one; shm_open then fails, giving a
        // negative descriptor.
        SchreibeInGemeinsamenSpeicher("[A]\tLader A\n");
        const int datei = shm_open(SpeicherName, O_RDONLY, 0);
        if (datei >= 0)
            close(datei);
        QVERIFY(datei < 0);
    }

    void lokaleAdresse()
    {
        const QHostAddress a(QStringLiteral("10.0.0.7")), b(QStringLiteral("192.168.5.9")), route(QStringLiteral("192.168.5.9"));
        int routenfragen = 0;
        const auto ueberRoute = [&]() -> std::optional<QHostAddress> { ++routenfragen; return route; };
        const auto keineRoute = [&]() -> std::optional<QHostAddress> { ++routenfragen; return std::nullopt; };
        // An empty list yields 0, and a single address is returned without asking the route.
        QCOMPARE(WaehleLokaleAdresse({}, ueberRoute), 0u);
        QCOMPARE(WaehleLokaleAdresse({a}, ueberRoute), inet_addr("10.0.0.7"));
        QCOMPARE(routenfragen, 0);
        // With two candidates, the route's answer wins even though it is not in the list; with no
        // route, a is chosen though listed second, and only these two calls asked.
        QCOMPARE(WaehleLokaleAdresse({a, QHostAddress(QStringLiteral("172.16.0.1"))}, ueberRoute), inet_addr("192.168.5.9"));
        QCOMPARE(WaehleLokaleAdresse({b, a}, keineRoute), inet_addr("10.0.0.7"));
        QCOMPARE(routenfragen, 2);
        QVERIFY(LokaleAdresseFuer(inet_addr("127.0.0.1")) != 0);
    }
};

QTEST_GUILESS_MAIN(TestSpeicher)
#include "tst_speicher.moc"

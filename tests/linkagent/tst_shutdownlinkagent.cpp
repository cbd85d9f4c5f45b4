/*
 * Tests the sweep that ends bridge processes at three levels: the pure selection VerwaisteBruecken
 * on a hand-made process list, ProzessLebt on live, finished and non-positive pids, and the real
 * shutdownlinkagent binary against three started processes. ToterProzess supplies a pid whose
 * process has already exited and been waited for. The end-to-end test waits until LeseProzesse
 * finds its processes under /proc, runs the sweep once, then expects only the process whose owner
 * pid is dead to finish.
 */
#include "fixtures/tempumgebung.h"
#include "prozesse.h"

#include <QDir>
#include <QTcpServer>
#include <QtTest>

#include <unistd.h>

using namespace linkagent;

namespace {

// Timeout in milliseconds for every start, finish and wait in this file.
constexpr int Frist = 10000;

// Returns the pid of a `true` process after it has exited and been waited for, or 0 if it could
// not start. The pid then names no live process unless the system reuses it.
qint64 ToterProzess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted(Frist))
        return 0;
    // Read before waiting: once the process has finished, QProcess reports 0 as its id.
    const qint64 pid = p.processId();
    p.waitForFinished(Frist);
    return pid;
}

} // namespace

// shutdownlinkagent ends orphaned bridges of this user and nothing else.
class TestShutdownlinkagent : public QObject {
    Q_OBJECT
private slots:
    void auswahl()
    {
        const uid_t ich = 1000;
        // Stands in for the process table: only pid 77 counts as alive, so every other owner in
        // the list is dead.
        const auto lebt = [](qint64 pid) { return pid == 77; };
        const QStringList verwaist{"/opt/Linkagent", "Corvane", "SIM", "99", "6010"};
        const QStringList besitzerLebt{"/opt/Linkagent", "Corvane", "SIM", "77", "6010"};
        // Only 10 passes. 11 has a living owner, 12 another user, 13 the wrong program, and 14 has
        // no fourth argument. 15's owner is not a number. 16 is passed below as our own pid. 17
        // names owner 0, which the stub reports dead, yet it is still left out.
        const QList<TProzess> prozesse{
            {10, ich, "Linkagent", verwaist},            // ends
            {11, ich, "Linkagent", besitzerLebt},        // owner lives
            {12, ich + 1, "Linkagent", verwaist},        // someone else's
            {13, ich, "sleep", verwaist},                // only named like one
            {14, ich, "Linkagent", {"Linkagent", "Corvane", "SIM"}}, // no owner given
            {15, ich, "Linkagent", {"Linkagent", "Corvane", "SIM", "x", "6010"}},
            {16, ich, "Linkagent", verwaist},            // ourselves
            {17, ich, "Linkagent", {"Linkagent", "Corvane", "SIM", "0", "6010"}},
        };
        QCOMPARE(VerwaisteBruecken(prozesse, ich, 16, lebt), (QList<qint64>{10}));
    }

    void prozessLebt()
    {
        QVERIFY(ProzessLebt(QCoreApplication::applicationPid()));
        const qint64 tot = ToterProzess();
        QVERIFY(tot > 0);
        QVERIFY(!ProzessLebt(tot));
        // Zero and negative pids must never count as alive.
        QVERIFY(!ProzessLebt(0));
        QVERIFY(!ProzessLebt(-5));
    }

    // Real processes: an orphaned Linkagent, one whose owner lives, and a
    // process that only calls itself Linkagent.
    void beendetNurVerwaisteBruecken()
    {
        // Only supplies a real port number for the bridges' last argument.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const qint64 tot = ToterProzess();
        QVERIFY(tot > 0);
        const QString linkagent = QDir(corvane::test::BinOrdner()).filePath(QStringLiteral("Linkagent"));
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("LINKAGENT_OWNER_CHECK_MS"), QStringLiteral("0")); // never ends by itself
        umgebung.remove(QStringLiteral("CORVANE_SIMULATION"));
        // Arguments are Corvane, ORPHAN, the owner pid and the port; the owner pid alone decides
        // whether the sweep may end this bridge.
        const auto starte = [&](QProcess &p, qint64 besitzer) {
            p.setProcessEnvironment(umgebung);
            p.start(linkagent, {QStringLiteral("Corvane"), QStringLiteral("ORPHAN"), QString::number(besitzer),
                                QString::number(server.serverPort())});
            return p.waitForStarted(Frist);
        };
        QProcess verwaist, behuetet, namensvetter;
        QVERIFY(starte(verwaist, tot));
        QVERIFY(starte(behuetet, QCoreApplication::applicationPid()));
        // exec -a makes argv[0] read Linkagent while the program stays sleep, with a dead pid in
        // the fourth place. Only the program-name check can spare it.
        namensvetter.start(QStringLiteral("bash"),
                           {QStringLiteral("-c"), QStringLiteral("exec -a Linkagent sleep 300 1 %1").arg(tot)});
        QVERIFY(namensvetter.waitForStarted(Frist));
        // The orphan must be visible in the process table before the sweep.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto liste = LeseProzesse(QStringLiteral("/proc"));
                return std::any_of(liste.cbegin(), liste.cend(), [&](const TProzess &p) {
                    // The real bridge is recognised by its program name, the impostor below only
                    // by its first argument.
                    return p.Pid == verwaist.processId() && p.Programm == QLatin1String("Linkagent");
                }) && std::any_of(liste.cbegin(), liste.cend(), [&](const TProzess &p) {
                    return p.Pid == namensvetter.processId() && p.Argumente.value(0) == QLatin1String("Linkagent");
                });
            },
            Frist));

        // The sweep runs to completion and must report success.
        QProcess sweep;
        sweep.start(QDir(corvane::test::BinOrdner()).filePath(QStringLiteral("shutdownlinkagent")), {});
        QVERIFY(sweep.waitForFinished(Frist));
        QCOMPARE(sweep.exitCode(), 0);

        // Only the orphan ends; the other two must still run, and are killed here so they do not
        // outlive the test.
        QVERIFY(verwaist.waitForFinished(Frist));
        QCOMPARE(behuetet.state(), QProcess::Running);
        QCOMPARE(namensvetter.state(), QProcess::Running);
        for (QProcess *p : {&behuetet, &namensvetter}) {
            p->kill();
            p->waitForFinished(Frist);
        }
    }
};

QTEST_GUILESS_MAIN(TestShutdownlinkagent)
#include "tst_shutdownlinkagent.moc"

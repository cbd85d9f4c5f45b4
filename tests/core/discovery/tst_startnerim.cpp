/*
 * Tests TNerim and TNerimSteuerung with an injected starter that records each launch instead of
 * running it, and an injected resolver that knows only one name. init builds a fresh
 * TNerimSteuerung with three addresses and USB-through-nerim switched off, because the default
 * suppresses every start. Each recorded TStart keeps the program path, the argument vector and
 * whether the nerimtimer was running at that moment. The tests use these records to check the
 * order of disconnect and connect passes and that the timer is stopped while a pass runs. One test
 * runs the real starter against a shell script to see the argument vector reach the process.
 */
#include "discovery/startnerim.h"

#include <QtTest>

using namespace corvane;

namespace {

// One recorded launch; TimerLief holds the nerimtimer state at the moment of the start, so a test
// can tell whether the timer was stopped during the pass.
struct TStart {
    QString Programm;
    QStringList Argumente;
    bool TimerLief;
};

// Known names only; everything else does not resolve.
bool FakeAufloesen(const QString &name, QString &adresse)
{
    if (name == QLatin1String("server1")) {
        adresse = QStringLiteral("192.168.1.20");
        return true;
    }
    return false;
}

} // namespace

// The device-server passes: which tool runs start with which arguments, and when none do.
class TestStartnerim : public QObject {
    Q_OBJECT

    QList<TStart> FStarts;
    TNerimSteuerung *FSteuerung = nullptr;

    // Every call is appended to FStarts and answered with gelingt. The lambda captures this, and
    // the FSteuerung null check covers starts made by a standalone TNerim, or while FSteuerung is
    // still null after cleanup.
    TProgrammStarter Starter(bool gelingt = true)
    {
        return [this, gelingt](const QString &programm, const QStringList &argumente) {
            FStarts.append({programm, argumente, FSteuerung && FSteuerung->nerimtimer().isActive()});
            return gelingt;
        };
    }

private slots:
    void init()
    {
        FStarts.clear();
        // The starter reads FSteuerung only when it is called, so it already sees this new object
        // even though it is built before the assignment.
        FSteuerung = new TNerimSteuerung(QStringLiteral("/opt/corvane/bin"), Starter(), FakeAufloesen);
        FSteuerung->SetzeAdressen({QStringLiteral("server1"), QStringLiteral("10.0.0.5"), QStringLiteral("unbekannt")});
        // Left at the default, every pass would be suppressed and FStarts would stay empty in each
        // test.
        FSteuerung->SetzeUSBDurchNerim(false);
    }
    void cleanup()
    {
        delete FSteuerung;
        FSteuerung = nullptr;
    }

    void setArbeitLoestNamenAuf()
    {
        TNerim nerim(QStringLiteral("/x"), Starter(), FakeAufloesen);
        // The flag selects connect or disconnect (echterStart gets /D with false). Resolution
        // happens either way, as the second call shows, and each call replaces the list rather
        // than appending to it.
        nerim.SetArbeit(true, {QStringLiteral("server1"), QStringLiteral("unbekannt.invalid"), QStringLiteral("10.0.0.5")});
        QCOMPARE(nerim.Todoliste(), (QStringList{"192.168.1.20", "unbekannt.invalid", "10.0.0.5"}));
        nerim.SetArbeit(false, {QStringLiteral("server1")});
        QCOMPARE(nerim.Todoliste(), QStringList{"192.168.1.20"});
    }

    void setArbeitMitDerEchtenAufloesung()
    {
        TNerim nerim(QStringLiteral("/x"), Starter());
        nerim.SetArbeit(true, {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
        QCOMPARE(nerim.Todoliste(), (QStringList{"127.0.0.1", "127.0.0.1"}));
    }

    void connectNerim()
    {
        FSteuerung->ConnectNerim();
        // One start per address, in the order given to SetzeAdressen.
        QCOMPARE(FStarts.size(), 3);
        const QString programm = QStringLiteral("/opt/corvane/bin/NrConnectDev");
        QCOMPARE(FStarts[0].Programm, programm);
        // /C marks connect, and /I is fused with the resolved address into a single argument.
        QCOMPARE(FStarts[0].Argumente, (QStringList{"/C", "/I192.168.1.20"}));
        QCOMPARE(FStarts[1].Argumente, (QStringList{"/C", "/I10.0.0.5"}));
        QCOMPARE(FStarts[2].Argumente, (QStringList{"/C", "/Iunbekannt"}));
    }

    void restartNerimTrenntDannVerbindet()
    {
        FSteuerung->RestartNerim();
        // First three disconnects (/D) for all addresses, then three connects (/C), again starting
        // with the first address.
        QCOMPARE(FStarts.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(FStarts[i].Argumente.first(), QString(i < 3 ? "/D" : "/C"));
        QCOMPARE(FStarts[3].Argumente[1], QStringLiteral("/I192.168.1.20"));
    }

    void nichtsBeiUSBDurchNerim()
    {
        FSteuerung->SetzeUSBDurchNerim(true);
        FSteuerung->ConnectNerim();
        FSteuerung->DisconnectNerim();
        FSteuerung->RestartNerim();
        FSteuerung->nerimtimerTimer();
        QVERIFY(FStarts.isEmpty());
        // Even with every pass suppressed, the tick handler still restarts the timer.
        QVERIFY(FSteuerung->nerimtimer().isActive()); // the timer keeps ticking
    }

    void standardIstUSBDurchNerim()
    {
        // SetzeUSBDurchNerim is never called here, so the default applies and ConnectNerim
        // launches nothing.
        TNerimSteuerung steuerung(QStringLiteral("/x"), Starter(), FakeAufloesen);
        steuerung.SetzeAdressen({QStringLiteral("10.0.0.5")});
        steuerung.ConnectNerim();
        QVERIFY(FStarts.isEmpty());
    }

    void nerimtimer()
    {
        QTimer &timer = FSteuerung->nerimtimer();
        // The interval is 45000 ms, and the timer does not run after construction; it starts only
        // after a tick handler call.
        QCOMPARE(timer.interval(), 45000);
        QVERIFY(!timer.isActive());
        // Calling the handler directly runs one connect pass over all three addresses and then
        // starts the timer.
        FSteuerung->nerimtimerTimer();
        QCOMPARE(FStarts.size(), 3);
        for (const TStart &s : std::as_const(FStarts)) {
            QVERIFY(!s.TimerLief); // stopped while the pass runs
            QCOMPARE(s.Argumente.first(), QStringLiteral("/C"));
        }
        QVERIFY(timer.isActive());
    }

    void leereListeUndFehlstarts()
    {
        TNerim leer(QStringLiteral("/x"), Starter(), FakeAufloesen);
        leer.SetArbeit(true, {});
        // An empty list counts as done without any start.
        leer.Execute();
        QVERIFY(leer.WorkDone());
        QVERIFY(FStarts.isEmpty());

        TNerim scheitert(QStringLiteral("/x"), Starter(false), FakeAufloesen);
        scheitert.SetArbeit(false, {QStringLiteral("a"), QStringLiteral("b")});
        // WorkDone is false while addresses remain queued.
        QVERIFY(!scheitert.WorkDone());
        scheitert.Execute();
        QCOMPARE(FStarts.size(), 2); // a failed start does not stop the pass
        // After Execute the list is consumed whether or not the starts succeeded.
        QVERIFY(scheitert.WorkDone());
        QVERIFY(scheitert.Todoliste().isEmpty());
    }

    // The real starter runs the program beside us with the argument vector and does not wait.
    void echterStart()
    {
        // The script sits at the path TNerim launches for this directory. It writes the arguments,
        // each followed by |, to a temporary file and then renames it, so the result file appears
        // only when complete.
        QTemporaryDir ordner;
        QFile skript(TNerim::Programmpfad(ordner.path()));
        QVERIFY(skript.open(QIODevice::WriteOnly));
        skript.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/argumente.tmp\"\n"
                     "mv \"$(dirname \"$0\")/argumente.tmp\" \"$(dirname \"$0\")/argumente\"\n");
        skript.close();
        skript.setPermissions(skript.permissions() | QFileDevice::ExeOwner);
        TNerim nerim(ordner.path());
        // The space inside the address checks that the argument arrives as one vector element and
        // is not split by a shell.
        nerim.SetArbeit(false, {QStringLiteral("127.0.0.1 x")});
        nerim.Execute();
        // The starter does not wait, so the test polls for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ordner.filePath("argumente")), 10000);
        QFile ergebnis(ordner.filePath("argumente"));
        QVERIFY(ergebnis.open(QIODevice::ReadOnly));
        QCOMPARE(ergebnis.readAll(), QByteArray("/D|/I127.0.0.1 x|"));
    }
};

QTEST_GUILESS_MAIN(TestStartnerim)
#include "tst_startnerim.moc"

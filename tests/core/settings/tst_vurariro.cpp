/*
 * Runs the VurariRO restart helper from the build folder, first against a live process id and a
 * command line, checking that it waits and then starts the command, and then with a non-numeric
 * id, which must end it with exit code 1.
 */
#include "fixtures/tempumgebung.h"

#include <QtTest>

// The restart helper waits for the process it was given to end, then starts
// the program with its arguments.
class TestVurariRO : public QObject {
    Q_OBJECT

    static QString Helfer() { return corvane::test::BinOrdner() + QStringLiteral("/VurariRO"); }

private slots:
    void startetNachDemEnde()
    {
        QVERIFY2(QFileInfo::exists(Helfer()), qPrintable(Helfer()));
        QTemporaryDir ordner;
        const QString marke = ordner.filePath("gestartet");

        QProcess alt; // stands for the Corvane that is closing
        // cat reads its standard input, so it keeps running until the write channel is closed
        // below.
        alt.start("cat", {});
        QVERIFY(alt.waitForStarted());

        QProcess helfer;
        // The shell gets "a b" as $0 and "c" as $1; the expected text "a b c" shows the helper
        // passes each argument unsplit.
        helfer.start(Helfer(), {QString::number(alt.processId()), "/bin/sh", "-c", "echo \"$0 $1\" > " + marke, "a b", "c"});
        QVERIFY(helfer.waitForStarted());
        QByteArray ausgabe;
        QTRY_VERIFY_WITH_TIMEOUT((ausgabe += helfer.readAllStandardOutput()).startsWith("waiting for"), 10000);
        QVERIFY(helfer.state() == QProcess::Running);
        // The command must not have started while the watched process still runs.
        QVERIFY(!QFileInfo::exists(marke));

        alt.closeWriteChannel();
        QVERIFY(alt.waitForFinished(10000));
        QVERIFY(helfer.waitForFinished(30000));
        QCOMPARE(helfer.exitCode(), 0);
        // The size check waits until the started shell has actually written its line.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marke).size() > 0, 10000);
        QFile datei(marke);
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QCOMPARE(datei.readAll(), QByteArray("a b c\n"));
    }

    void falscheArgumente()
    {
        QProcess helfer;
        helfer.start(Helfer(), {"keine-zahl", "/bin/true"});
        QVERIFY(helfer.waitForFinished(30000));
        QCOMPARE(helfer.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestVurariRO)
#include "tst_vurariro.moc"

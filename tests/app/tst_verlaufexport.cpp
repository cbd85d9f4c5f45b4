/*
 * Runs the real corvane binary's history subcommand as a child process with no display and checks
 * its exit code, standard output and standard error. initTestCase first writes the sample history
 * into the default history file derived from the default settings file, so every later run of the
 * binary finds it. Each test then spawns the binary through Corvane() and compares the CSV it
 * produced with the reference file from the source tree that Erwartet() reads.
 */
#include "fixtures/tempumgebung.h"
#include "fixtures/verlaufsbeispiel.h"
#include "history/verlaufsschreiber.h"
#include "settings/einstellungsdatei.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Code stays -1, with both outputs empty, when the process does not finish within 60 seconds; it
// is also -1 after a crash, so neither case can match an expected 0, 1 or 2.
struct TLauf {
    int Code = -1;
    QByteArray Aus, Fehler;
};

// `corvane history ...` without a display, in Berlin time.
TLauf Corvane(const QStringList &argumente)
{
    QProcess corvane;
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    // Dropping the platform and display variables makes the binary run as it would on a headless
    // machine.
    umwelt.remove(QStringLiteral("QT_QPA_PLATFORM"));
    umwelt.remove(QStringLiteral("DISPLAY"));
    umwelt.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A fixed zone means plain dates such as 2026-10-24 are turned into the same instants, and so
    // the same rows, on every machine.
    umwelt.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    corvane.setProcessEnvironment(umwelt);
    corvane.start(QDir(BinOrdner()).filePath(QStringLiteral("corvane")), QStringList{"history"} + argumente);
    TLauf lauf;
    // On a time-out the run returns before any output is read.
    if (!corvane.waitForFinished(60000))
        return lauf;
    lauf.Code = corvane.exitStatus() == QProcess::NormalExit ? corvane.exitCode() : -1;
    lauf.Aus = corvane.readAllStandardOutput();
    lauf.Fehler = corvane.readAllStandardError();
    return lauf;
}

QByteArray Erwartet()
{
    // Needs CORVANE_SOURCE_DIR; if the file cannot be opened the result is empty, which
    // initTestCase rejects.
    QFile datei(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/tests/core/history/daten/beispielverlauf.csv"));
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

} // namespace

// The history export on the command line, as a script on a machine without
// a display calls it.
class TestVerlaufexport : public QObject {
    Q_OBJECT
    TempUmgebung Umgebung;

private slots:
    void initTestCase()
    {
        QVERIFY(SchreibeBeispielverlauf(TVerlaufsschreiber::StandardDatei(TEinstellungsdatei::StandardSettingsdatei())));
        QVERIFY(!Erwartet().isEmpty());
    }

    void exportInDatei()
    {
        const QString ziel = Umgebung.datei(QStringLiteral("verlauf.csv"));
        const TLauf lauf = Corvane({"export", "--serial", "VF0001", "--from", "2026-10-24", "--to", "2026-10-25",
                                    "--output", ziel});
        QVERIFY2(lauf.Code == 0, lauf.Fehler.constData());
        // Once --output is given, nothing may go to standard output.
        QVERIFY(lauf.Aus.isEmpty());
        QFile datei(Umgebung.datei(QStringLiteral("verlauf.csv")));
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QCOMPARE(datei.readAll(), Erwartet());
    }

    void exportAufStandardausgabe()
    {
        // The --serial=VALUE form is accepted too; without --from and --to the whole history is
        // exported.
        const TLauf lauf = Corvane({"export", "--serial=VF0001"});
        QVERIFY2(lauf.Code == 0, lauf.Fehler.constData());
        QCOMPARE(lauf.Aus, Erwartet());
        // A period after the sample: the header alone.
        const TLauf leer = Corvane({"export", "--serial", "VF0001", "--from", "2026-10-26T00:00Z"});
        QCOMPARE(leer.Code, 0);
        // The header is everything up to and including the first LF of the reference.
        QCOMPARE(leer.Aus, Erwartet().left(Erwartet().indexOf('\n') + 1));
    }

    void falscheEingaben_data()
    {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("meldung");
        // Exit code 1 marks a failure while running (unknown serial, unwritable target), 2 a usage
        // error.
        QTest::newRow("unbekannte Seriennummer") << QStringList{"export", "--serial", "XX9"} << 1
                                                 << QByteArray("no history for serial \"XX9\"");
        // Well formed, but 30 February does not exist, so it must be rejected as a date.
        QTest::newRow("Datum falsch") << QStringList{"export", "--serial", "VF0001", "--from", "2026-02-30"} << 2
                                      << QByteArray("malformed date \"2026-02-30\" for --from");
        QTest::newRow("Datum deutsch") << QStringList{"export", "--serial", "VF0001", "--to", "25.10.2026"} << 2
                                       << QByteArray("malformed date \"25.10.2026\" for --to");
        QTest::newRow("von nach bis") << QStringList{"export", "--serial", "VF0001", "--from", "2026-10-25",
                                                     "--to", "2026-10-24"}
                                      << 2 << QByteArray("--from must lie before --to");
        QTest::newRow("ohne Seriennummer") << QStringList{"export"} << 2 << QByteArray("--serial is required");
        QTest::newRow("Wert fehlt") << QStringList{"export", "--serial"} << 2 << QByteArray("--serial needs a value");
        QTest::newRow("unbekanntes Argument") << QStringList{"export", "--serial", "VF0001", "--format", "json"} << 2
                                              << QByteArray("unknown argument \"--format\"");
        QTest::newRow("unbekannter Befehl") << QStringList{"import"} << 2 << QByteArray("unknown command \"import\"");
        // A path below /proc cannot be created, so writing fails.
        QTest::newRow("Ziel nicht schreibbar")
            << QStringList{"export", "--serial", "VF0001", "--output", "/proc/corvane/verlauf.csv"} << 1
            << QByteArray("cannot write /proc/corvane/verlauf.csv");
    }
    void falscheEingaben()
    {
        QFETCH(QStringList, argumente);
        QFETCH(int, code);
        QFETCH(QByteArray, meldung);
        const TLauf lauf = Corvane(argumente);
        QCOMPARE(lauf.Code, code);
        // Only containment is checked, so the message may carry a prefix; standard error is shown
        // if it fails.
        QVERIFY2(lauf.Fehler.contains(meldung), lauf.Fehler.constData());
        QVERIFY(lauf.Aus.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVerlaufexport)
#include "tst_verlaufexport.moc"

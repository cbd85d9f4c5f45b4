/*
 * Runs the built program with the argument HEADLESS in a fresh config folder, with no display,
 * against a two-adapter simulated bus. It follows the run through its merged output, accumulated
 * in one buffer. Then it sends one line through the live TCP port, ends the program with SIGTERM,
 * and checks the exit code, the marker file and the saved settings document.
 */
#include "fixtures/tempumgebung.h"
#include "settings/einstellungsdokument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

using namespace corvane::test;

// `corvane headless` as an operator runs it: simulated chargers found,
// adopted and polled, and an orderly end on SIGTERM that keeps every charger.
class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void laufUndGeordnetesEnde()
    {
        TempUmgebung umgebung;
        QFile bus(umgebung.datei(QStringLiteral("bus.json")));
        QVERIFY(bus.open(QIODevice::WriteOnly));
        // Each adapter has a serial, a description and a start phase; the checks at the end
        // compare against HL0001's description and its phase 8.
        bus.write(R"({"adapters": [
            {"serial": "HL0001", "description": "Volmar Compact", "startPhase": 8},
            {"serial": "HL0002", "description": "Kelvor Expert", "startPhase": 4}]})");
        bus.close();

        QProcess corvane;
        QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
        umwelt.insert(QStringLiteral("XDG_CONFIG_HOME"), umgebung.pfad());
        umwelt.insert(QStringLiteral("CORVANE_SIMULATION"), bus.fileName());
        umwelt.insert(QStringLiteral("CORVANE_FIRST_BRIDGE_PORT"), QString::number(FreierPort()));
        // Only the live port is kept, because the test connects to it later; the bridge port only
        // has to be free.
        const quint16 livePort = FreierPort();
        umwelt.insert(QStringLiteral("CORVANE_LIVE_PORT"), QString::number(livePort));
        // With both variables removed the child has no display setting to pick up.
        umwelt.remove(QStringLiteral("QT_QPA_PLATFORM"));
        umwelt.remove(QStringLiteral("DISPLAY"));
        corvane.setProcessEnvironment(umwelt);
        corvane.setProcessChannelMode(QProcess::MergedChannels);
        corvane.start(QDir(BinOrdner()).filePath(QStringLiteral("corvane")), {QStringLiteral("HEADLESS")});
        QVERIFY(corvane.waitForStarted(10000));

        QByteArray ausgabe;
        // Each call appends whatever has arrived to ausgabe and searches the whole buffer, so a
        // line read during an earlier wait still counts; the same buffer is printed if the exit
        // code check fails.
        const auto gelesen = [&](const QByteArray &text) {
            ausgabe += corvane.readAll();
            return ausgabe.contains(text);
        };
        // Two sightings a second apart adopt the chargers; then they answer.
        QTRY_VERIFY_WITH_TIMEOUT(gelesen("charger HL0001 found") && gelesen("charger HL0002 found"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(gelesen("charger HL0001 present") && gelesen("charger HL0002 present"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(gelesen("charger HL0001 traffic light green"), 60000);
        // The marker must be absent while the program runs, so its presence after SIGTERM comes
        // from this run's end.
        QVERIFY(!QFile::exists(umgebung.datei(QStringLiteral("Halvernshutdown"))));

        // The analysis software talks to a charger through the live server.
        {
            // The socket lives only in this block; its destruction at the closing brace closes the
            // connection, which is what the detached line below waits for.
            QTcpSocket analyse;
            analyse.connectToHost(QHostAddress::LocalHost, livePort);
            QVERIFY(analyse.waitForConnected(10000));
            // The request is the charger serial, a tab and a command line ending in CRLF; the
            // answer is read until its own CRLF.
            analyse.write("HL0001\t?00200209\r\n");
            QByteArray antwort;
            QTRY_VERIFY_WITH_TIMEOUT((antwort += analyse.readAll()).contains("\r\n"), 20000);
            QVERIFY2(antwort.startsWith("*002"), antwort.constData());
            QTRY_VERIFY_WITH_TIMEOUT(gelesen("analysis software attached"), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(gelesen("analysis software detached"), 20000);

        ::kill(pid_t(corvane.processId()), SIGTERM);
        // A timeout here fails the test without killing the child.
        QVERIFY(corvane.waitForFinished(30000));
        ausgabe += corvane.readAll();
        QCOMPARE(corvane.exitStatus(), QProcess::NormalExit);
        QVERIFY2(corvane.exitCode() == 0, ausgabe.constData());
        QVERIFY(ausgabe.contains("settings saved"));

        // The marker of a normal end, and both chargers with their measured values.
        QFile marker(umgebung.datei(QStringLiteral("Halvernshutdown")));
        QVERIFY(marker.exists());
        // The marker must be empty; only its existence carries meaning.
        QCOMPARE(marker.size(), 0);
        const auto dokument = corvane::TEinstellungsDokument::AusDatei(
            QDir(umgebung.pfad()).filePath(QStringLiteral("Halvern Gmbh & Co. KG/Corvane/Corvane.settings")));
        QVERIFY(dokument.Fehlerfrei());
        // Both simulated chargers must have been kept in the settings, not only the one checked in
        // detail.
        QCOMPARE(corvane::LeseEinstellungInteger(dokument, "Allgemein", "AnzahlGeraete", -1), 2);
        QCOMPARE(corvane::LeseEinstellungString(dokument, "Ladegeraet_HL0001", "Bezeichnung", {}),
                 QStringLiteral("Volmar Compact"));
        QCOMPARE(corvane::LeseEinstellungInteger(dokument, "Ladegeraet_HL0001", "AktuellerZustandZustand", -1), 8);
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"

/*
 * Runs the real Linkagent binary against a simulated bus and checks it over TCP through
 * TBrueckenTest. Each test writes the bus file, starts the agent with an owner pid, sends
 * checksummed commands or control lines and reads the lines that come back. befehleJeArt pairs
 * each command of each simulated charger type with a regular expression over the answer's payload.
 * The other tests cover pipe control lines, a closed port, faults rewritten into the bus file
 * while the agent runs, split and delayed answers, garbage input, reconnects, shutdown, the end of
 * the owner and bad command lines.
 */
#include "brueckentest.h"
#include "charger/befehle.h"
#include "discovery/simulationsbus.h"
#include "fixtures/tempumgebung.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace corvane;
using namespace linkagent::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Text that does not parse gives an empty object, which is the same as "{}".
QJsonObject Json(const char *text) { return QJsonDocument::fromJson(text).object(); }

// The serial of the only adapter in most tests; seriennummerProgrammieren also adds a second one.
const QString Sim = QStringLiteral("SIM0001");

// A bus with the one simulated charger `Sim`, and its bridge started for us.
bool StarteSimulator(TBrueckenTest &t, const QString &beschreibung, const char *extra = "{}")
{
    t.SchreibeBus({Adapter(Sim, beschreibung, Json(extra))});
    // The test process itself is the owner; endetMitSeinemBesitzer shows that the agent ends
    // together with its owner.
    return t.Starte(Sim, QCoreApplication::applicationPid());
}

} // namespace

// The real Linkagent over TCP: every command of every simulated type, the
// control lines, faults switched at run time, and how the process ends.
class TestBruecke : public QObject {
    Q_OBJECT
private:
    // Asks until `passt` holds for the answer; the bridge re-reads its bus file
    // about once a second.
    template<typename F>
    static bool BisAntwort(TBrueckenTest &t, const QString &befehl, F passt)
    {
        // That is at most 60 rounds of up to 500 ms waiting plus 200 ms pause, about 42 s, far
        // beyond the one-second re-read.
        for (int versuch = 0; versuch < 60; ++versuch) {
            t.SendeBefehl(befehl);
            // A timed-out Zeile hands `passt` an empty string; stoerungenZurLaufzeit uses this to
            // notice that the adapter is gone.
            if (passt(t.Zeile(500)))
                return true;
            QTest::qWait(200);
        }
        return false;
    }

private slots:
    void befehleJeArt_data()
    {
        QTest::addColumn<QString>("beschreibung");
        QTest::addColumn<QString>("extra");
        // Each entry is split at its first '='. The pattern is everything after it, so it may
        // contain '=' itself.
        QTest::addColumn<QStringList>("befehle"); // command = pattern of the data
        const QString version = QStringLiteral("?002=^V\\d\\.\\d\\d");
        // These checks hold for every Compact variant.
        const QStringList compact{version,
                                  "?033=^\\d{3}/\\d{3}$",
                                  "?027=^\\d{3}$",
                                  "?005=^\\d{3}$",
                                  "?034=^\\d{5};\\d{5};\\d{5}$",
                                  "?060=^\\d{10}$",
                                  "?020=^\\d{3}$",
                                  "?044=^00[01]$",
                                  "?022=^\\d{5}$",
                                  "?105004=^$",
                                  "?144001=^$",
                                  "?144000=^$"};
        // Each variant also needs ?027 to report it, e.g. variant 3 expects the payload "003".
        for (int variante = 0; variante <= 6; ++variante)
            QTest::addRow("Compact variant %d", variante)
                << "Volmar Compact" << QStringLiteral(R"({"variant": %1})").arg(variante)
                << (compact + QStringList{QStringLiteral("?027=^00%1$").arg(variante)});
        const QStringList hf{version, "?001=^\\d{4}/\\d{4}$", "?043=^\\d{3}$", "?054=^ [0-9.]{5}$",
                             "?055=^ [0-9.]{5}$", "?056=^ \\d{3}$", "?092=^$", "?093=^$", "?094=^$",
                             "?098=^$", "?085=^$", "?144001=^$"};
        // Each row also needs ?002 to return the configured software string as the whole payload.
        for (const char *sw : {"V3.02 Volmar HF", "V3.01 Volmar HF", "V2.00 Volmar HF", "V1.80 Volmar HF"})
            QTest::addRow("HF %s", sw) << "Volmar HF" << QStringLiteral(R"({"software": "%1"})").arg(sw)
                                        << (hf + QStringList{QStringLiteral("?002=^%1$").arg(sw)});
        // The ?194 entry expects the twelve characters after "194" back as the payload.
        const QStringList hfx{version, "?001=^\\d{3}/\\d{3}/.$", "?032=^b", "?005=^\\d{3}$",
                              "?034=^\\d{5};\\d{5};\\d{5}$", "?020=^\\d{3}$", "?044=^00[01]$",
                              "?022=^\\d{5}$", "?105001=^$", "?19400000000AB12=^00000000AB12$",
                              "?144000=^$"};
        QTest::newRow("HFX") << "Power unit" << "{}" << hfx;
        // A Kelvor Expert with this software string must answer the HFX set, and its version
        // payload must contain 61470385.
        QTest::newRow("Kelvor as HFX") << "Kelvor Expert" << R"({"software": "V1.20 61470385"})"
                                       << (hfx + QStringList{"?002=61470385"});
        QTest::newRow("Kelvor") << "Kelvor Expert" << "{}"
                                << QStringList{version, "?020=^\\d{10}$", "?191=^$", "?144001=^$", "?075=^000$"};
        // The radio module is checked only for its version answer.
        QTest::newRow("radio module") << "USB-Funk-Modul" << "{}" << QStringList{version};
    }
    void befehleJeArt()
    {
        QFETCH(QString, beschreibung);
        QFETCH(QString, extra);
        QFETCH(QStringList, befehle);
        TBrueckenTest t;
        // The temporary from toUtf8() lives until the end of this full expression, which covers
        // the whole call.
        QVERIFY(StarteSimulator(t, beschreibung, extra.toUtf8().constData()));
        for (const QString &paar : befehle) {
            const QString befehl = paar.section(QLatin1Char('='), 0, 0);
            const QRegularExpression muster(paar.section(QLatin1Char('='), 1));
            const QString zeile = t.Frage(befehl);
            // An answer counts only if its checksum is right, it carries the key belonging to the
            // command and its payload matches the pattern.
            QVERIFY2(PruefsummeKorrekt(zeile), qPrintable(befehl + " -> " + zeile));
            QVERIFY2(zeile.startsWith(AntwortSchluessel(befehl)), qPrintable(zeile));
            QVERIFY2(muster.match(Nutzdaten(zeile)).hasMatch(), qPrintable(befehl + " -> " + zeile));
        }
    }

    void funkmodulAntwortetNurAufVersion()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("USB-Funk-Modul")));
        // This request must stay unanswered; any answer would be read by the next Frage and fail
        // its *002 check.
        t.SendeBefehl(QStringLiteral("?005"));
        QVERIFY(t.Frage(QStringLiteral("?002")).startsWith(u"*002"));
    }

    void zeitvorgabeWirdAbgeschnitten()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        // A SETTIMEOUT prefix of 16000 in front of a command must still yield that command's
        // answer with a correct checksum.
        t.Sende("SETTIMEOUT16000" + MitPruefsumme(u"?075").toLatin1());
        const QString zeile = t.Zeile();
        QVERIFY(PruefsummeKorrekt(zeile));
        QVERIFY(zeile.startsWith(u"*075"));
    }

    // Lines come back in order, so an answer to the request sent while the
    // port was closed would arrive before the answer to the next one.
    void geschlossenerPortSchweigt()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        t.Sende(pipe::ClosePort);
        t.SendeBefehl(QStringLiteral("?002"));
        t.Sende(pipe::OpenPort);
        QVERIFY(t.Frage(QStringLiteral("?005")).startsWith(u"*005"));
        t.Sende(pipe::ClosePort);
        t.SendeBefehl(QStringLiteral("?002"));
        // Enumerate comes without OpenPort, yet the following ?034 is answered, while the ?002
        // sent before it is not.
        t.Sende(pipe::Enumerate);
        QVERIFY(t.Frage(QStringLiteral("?034")).startsWith(u"*034"));
    }

    void unbekannteSteuerzeileWirdNichtWeitergegeben()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        // An unknown :PIPE: line, even with a valid checksum, must produce no line ahead of the
        // *002 answer.
        t.Sende(":PIPE:WHATEVER" + bildepruefsumme(u":PIPE:WHATEVER").toLatin1());
        QVERIFY(t.Frage(QStringLiteral("?002")).startsWith(u"*002"));
    }

    void seriennummerProgrammieren()
    {
        TBrueckenTest t;
        t.SchreibeBus({Adapter(Sim, QStringLiteral("Volmar Compact")), Adapter(QStringLiteral("SIM0002"), QStringLiteral("Volmar HF"))});
        QVERIFY(t.Starte(Sim, QCoreApplication::applicationPid()));
        // The control line carries tab-separated fields: the new serial and a further field.
        const QByteArray steuer = QByteArray(pipe::ProgSerial) + "\tNEU0042\t001";
        t.Sende(steuer);
        const QString zeile = t.Zeile();
        QVERIFY2(PruefsummeKorrekt(zeile), qPrintable(zeile));
        // The answer key is derived from the whole control line, tab fields included.
        QVERIFY(zeile.startsWith(AntwortSchluessel(QString::fromLatin1(steuer))));
        // The bus file read back must still list two adapters, with only the first one renamed.
        const auto bus = LeseSimulationsbus(t.BusDatei());
        QVERIFY(bus);
        QCOMPARE(bus->size(), 2);
        QCOMPARE(bus->at(0).Seriennummer, u"NEU0042"_qs);
        QCOMPARE(bus->at(1).Seriennummer, u"SIM0002"_qs);
        // The renamed adapter keeps answering after the bridge re-reads the file.
        QTest::qWait(1500);
        QVERIFY(t.Frage(QStringLiteral("?002")).startsWith(u"*002"));
    }

    void stoerungenZurLaufzeit()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        QVERIFY(PruefsummeKorrekt(t.Frage(QStringLiteral("?002"))));

        // Each step rewrites the whole bus file, and BisAntwort waits until the agent has picked
        // up the change. Here every answer is replaced by the configured failure line.
        t.SchreibeBus({Adapter(Sim, QStringLiteral("Volmar Compact"), Json(R"({"faults": {"failureLine": "*Lesefehler"}})"))});
        QVERIFY(BisAntwort(t, QStringLiteral("?002"), [](const QString &z) { return z == u"*Lesefehler\r\n"; }));

        // With a value of 1 for badChecksumEvery, the *002 answer arrives with a wrong checksum.
        t.SchreibeBus({Adapter(Sim, QStringLiteral("Volmar Compact"), Json(R"({"faults": {"badChecksumEvery": 1}})"))});
        QVERIFY(BisAntwort(t, QStringLiteral("?002"),
                           [](const QString &z) { return z.startsWith(u"*002") && !PruefsummeKorrekt(z); }));

        t.SchreibeBus({Adapter(Sim, QStringLiteral("Volmar Compact"), Json(R"({"faults": {"ignore": ["034"]}})"))});
        // Waiting for a clean answer first shows that the earlier checksum fault is gone before
        // the ignored ?034 is tested.
        QVERIFY(BisAntwort(t, QStringLiteral("?002"), [](const QString &z) { return PruefsummeKorrekt(z); }));
        t.SendeBefehl(QStringLiteral("?034"));
        QVERIFY(t.Frage(QStringLiteral("?005")).startsWith(u"*005"));

        // Without its adapter in the file, the agent stops answering, seen as an empty Zeile.
        // Restoring the entry brings the answers back.
        t.SchreibeBus({});
        QVERIFY(BisAntwort(t, QStringLiteral("?002"), [](const QString &z) { return z.isEmpty(); }));
        t.SchreibeBus({Adapter(Sim, QStringLiteral("Volmar Compact"))});
        QVERIFY(BisAntwort(t, QStringLiteral("?002"), [](const QString &z) { return PruefsummeKorrekt(z); }));
    }

    void geteilteAntwortKommtGanz()
    {
        TBrueckenTest t;
        // The simulator sends the answer in two parts, 1500 ms apart.
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact"), R"({"faults": {"split": true, "splitPauseMs": 1500}})"));
        t.SendeBefehl(QStringLiteral("?034"));
        QVERIFY(t.Verbindung()->waitForReadyRead(TBrueckenTest::Frist));
        // peek leaves the bytes in the socket, so Zeile still reads the first half and joins it to
        // the rest.
        QVERIFY(!t.Verbindung()->peek(1000).contains('\n')); // the first half alone
        const QString zeile = t.Zeile();
        QVERIFY2(PruefsummeKorrekt(zeile), qPrintable(zeile));
        QVERIFY(zeile.startsWith(u"*034"));
    }

    void langsameAntwortUndZeitvorgabe()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact"), R"({"faults": {"delayMs": 300}})"));
        // Allowed 100 ms: the bridge gives up; allowed 5000 ms: the answer comes.
        t.Sende("SETTIMEOUT00100" + MitPruefsumme(u"?002").toLatin1());
        // The simulator answers after 300 ms, beyond the 100 ms allowed for ?002. The first line
        // read must therefore be the one for ?005.
        t.Sende("SETTIMEOUT05000" + MitPruefsumme(u"?005").toLatin1());
        QVERIFY(t.Zeile().startsWith(u"*005"));
    }

    void ueberlangeUndBinaereZeilen()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        // A 200 KiB line, binary bytes with stray CRs and empty lines must neither stop the agent
        // nor keep it from answering the next request.
        t.Sende(QByteArray(200 * 1024, '?'));
        t.Sende(QByteArray("\x00\x01\xff\xfe\r\r", 6));
        t.Sende("\n\n");
        QVERIFY(t.Frage(QStringLiteral("?002")).startsWith(u"*002"));
        QCOMPARE(t.Prozess().state(), QProcess::Running);
    }

    void verbindetSichNeu()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        // Trenne drops the socket; the agent has to connect to the same server again, and
        // WarteAufVerbindung takes that new connection.
        t.Trenne();
        QVERIFY(t.WarteAufVerbindung());
        QVERIFY(PruefsummeKorrekt(t.Frage(QStringLiteral("?002"))));
    }

    void shutdownBeendet()
    {
        TBrueckenTest t;
        QVERIFY(StarteSimulator(t, QStringLiteral("Volmar Compact")));
        // The Shutdown control line must end the agent normally with exit code 0.
        t.Sende(pipe::Shutdown);
        QVERIFY(t.Prozess().waitForFinished(TBrueckenTest::Frist));
        QCOMPARE(t.Prozess().exitStatus(), QProcess::NormalExit);
        QCOMPARE(t.Prozess().exitCode(), 0);
    }

    void endetMitSeinemBesitzer()
    {
        QProcess besitzer;
        // A "sleep" process stands as owner so that the test can kill it and check that the agent
        // then exits with code 0.
        besitzer.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        QVERIFY(besitzer.waitForStarted(TBrueckenTest::Frist));
        TBrueckenTest t;
        t.SchreibeBus({Adapter(Sim, QStringLiteral("Volmar Compact"))});
        QVERIFY(t.Starte(Sim, besitzer.processId()));
        QVERIFY(PruefsummeKorrekt(t.Frage(QStringLiteral("?002"))));
        besitzer.kill();
        QVERIFY(besitzer.waitForFinished(TBrueckenTest::Frist));
        QVERIFY(t.Prozess().waitForFinished(TBrueckenTest::Frist));
        QCOMPARE(t.Prozess().exitCode(), 0);
    }

    void falscherAufruf_data()
    {
        QTest::addColumn<QStringList>("argumente");
        QTest::newRow("nothing") << QStringList{};
        // Each row must make the agent exit with code 2: no arguments, another caller name, a port
        // that is not a number and a port above 65535.
        QTest::newRow("other caller") << QStringList{"Other", "SIM", "1", "6010"};
        QTest::newRow("port not a number") << QStringList{"Corvane", "SIM", "1", "x"};
        QTest::newRow("port too large") << QStringList{"Corvane", "SIM", "1", "70000"};
    }
    void falscherAufruf()
    {
        QFETCH(QStringList, argumente);
        QProcess p;
        // Started directly without a bus file or server; the agent has to end on its own within
        // Frist.
        p.start(QDir(test::BinOrdner()).filePath(QStringLiteral("Linkagent")), argumente);
        QVERIFY(p.waitForFinished(TBrueckenTest::Frist));
        QCOMPARE(p.exitCode(), 2);
    }
};

// The test runs with a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestBruecke)
#include "tst_bruecke.moc"

#include "fixtures/bildschirm.h"
#include "fixtures/einstellungsfixture.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testsimulation.h"
#include "settings/einstellungsdokument.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace corvane;
using namespace corvane::test;

namespace {

constexpr quint32 Gruen = 0x00FF00;
constexpr quint32 Rot = 0xFF0000;

QString Settingsdatei(const TempUmgebung &u)
{
    return QDir(u.pfad()).filePath(QStringLiteral("Halvern Gmbh & Co. KG/Corvane/Corvane.settings"));
}

// The window program on `display`, in German, with its own config folder,
// bus, ports and the probe file.
void Starte(QProcess &corvane, const TempUmgebung &u, const QString &display)
{
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert(QStringLiteral("DISPLAY"), display);
    umwelt.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    umwelt.remove(QStringLiteral("WAYLAND_DISPLAY"));
    umwelt.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    umwelt.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    umwelt.insert(QStringLiteral("XDG_CONFIG_HOME"), u.pfad());
    umwelt.insert(QStringLiteral("CORVANE_SIMULATION"), u.datei(QStringLiteral("bus.json")));
    umwelt.insert(QStringLiteral("CORVANE_MESSUNG"), u.datei(QStringLiteral("messung")));
    umwelt.insert(QStringLiteral("CORVANE_FIRST_BRIDGE_PORT"), QString::number(FreierPort()));
    umwelt.insert(QStringLiteral("CORVANE_LIVE_PORT"), QString::number(FreierPort()));
    corvane.setProcessEnvironment(umwelt);
    corvane.setProcessChannelMode(QProcess::MergedChannels);
    corvane.start(QDir(BinOrdner()).filePath(QStringLiteral("corvane")), {});
}

// SIGTERM, as a service manager ends the program; true once it ended normally.
bool BeendeMitSigterm(QProcess &corvane, QByteArray &ausgabe)
{
    ::kill(pid_t(corvane.processId()), SIGTERM);
    const bool beendet = corvane.waitForFinished(30000);
    ausgabe += corvane.readAll();
    if (!beendet) {
        corvane.kill();
        corvane.waitForFinished(10000);
    }
    return beendet && corvane.exitStatus() == QProcess::NormalExit && corvane.exitCode() == 0;
}

// "key=value" lines of the probe file.
QHash<QString, qint64> Messwerte(const QString &datei)
{
    QHash<QString, qint64> werte;
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return werte;
    for (const QByteArray &zeile : f.readAll().split('\n')) {
        const qsizetype gleich = zeile.indexOf('=');
        if (gleich > 0)
            werte.insert(QString::fromLatin1(zeile.left(gleich)), qint64(zeile.mid(gleich + 1).toDouble()));
    }
    return werte;
}

// Whether the tile placed at `position` on the overview shows `farbe` as its
// background, left of its labels.
bool KachelFarbe(const TBildschirmfoto &foto, QPoint position, quint32 farbe)
{
    const QPoint inhalt = foto.Erstes(SeitenmarkeRgb);
    if (inhalt.x() < 0)
        return false;
    const QPoint p = inhalt + position;
    return foto.Einfarbig(p.x() + 4, p.y() + 100, 26, 90, farbe);
}

// The names of the windows on the display (xwininfo).
QString Fensterbaum(const QString &display)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                QStringLiteral("-tree")});
    if (!xwininfo.waitForFinished(10000)) {
        xwininfo.kill();
        xwininfo.waitForFinished(10000);
        return {};
    }
    return QString::fromUtf8(xwininfo.readAllStandardOutput());
}

// Asks `bedingung` until it holds or `ms` have passed; each asking may take
// its time (a screen read back), so the deadline counts, not the attempts.
template <typename F>
bool Warte(F bedingung, int ms)
{
    const QDeadlineTimer frist(ms);
    while (!bedingung()) {
        if (frist.hasExpired())
            return false;
        QTest::qWait(200);
    }
    return true;
}

} // namespace

// The real window program under an X server of the test's own, on the
// simulated bus: tiles in their traffic-light colours read back from the
// screen, and an orderly end on SIGTERM that keeps the settings, also while
// a modal dialog is open.
class TestFenster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TXvfb::Vorhanden())
            QSKIP("Xvfb is not installed (Debian package xvfb)");
    }

    void kachelnInIhrerFarbeUndGeordnetesEnde()
    {
        TempUmgebung u;
        QVERIFY(SchreibeSimulationsbus(u.datei(QStringLiteral("bus.json")),
                                       R"({"serial": "FE0001", "description": "Volmar Compact", "startPhase": 8},
                                          {"serial": "FE0002", "description": "Volmar Compact", "startPhase": 4})"));
        const QPoint eins(20, 30), zwei(320, 30);
        TFixtureAllgemein allgemein;
        allgemein.Seitenfarben = {Seitenmarke};
        QVERIFY(SchreibeEinstellungen(
            Settingsdatei(u),
            {Ladegeraet(QStringLiteral("FE0001"), QStringLiteral("Volmar Compact"), QStringLiteral("Eins"), {}, 0,
                        eins.x(), eins.y()),
             Ladegeraet(QStringLiteral("FE0002"), QStringLiteral("Volmar Compact"), QStringLiteral("Zwei"), {}, 0,
                        zwei.x(), zwei.y())},
            allgemein, QDir(BinOrdner()).absolutePath() + QLatin1Char('/')));

        TXvfb x;
        QVERIFY2(!x.Display().isEmpty(), qPrintable(x.Fehler()));
        QProcess corvane;
        Starte(corvane, u, x.Display());
        QVERIFY(corvane.waitForStarted(10000));

        // Both chargers answer: the tiles show green (end of charge) and red
        // (main charge) in full-picture mode.
        QVERIFY(Warte(
            [&] {
                const TBildschirmfoto foto = TBildschirmfoto::Lies(x.Display());
                return KachelFarbe(foto, eins, Gruen) && KachelFarbe(foto, zwei, Rot);
            },
            60000));
        QVERIFY(corvane.state() == QProcess::Running);
        QVERIFY(!QFile::exists(u.datei(QStringLiteral("Halvernshutdown"))));

        QByteArray ausgabe;
        QVERIFY2(BeendeMitSigterm(corvane, ausgabe), ausgabe.constData());

        const auto dokument = TEinstellungsDokument::AusDatei(Settingsdatei(u));
        QVERIFY(dokument.Fehlerfrei());
        QCOMPARE(LeseEinstellungInteger(dokument, "Allgemein", "AnzahlGeraete", -1), 2);
        const struct {
            const char *Abschnitt;
            QPoint Position;
            int Phase;
        } erwartet[] = {{"Ladegeraet_FE0001", eins, 8}, {"Ladegeraet_FE0002", zwei, 4}};
        for (const auto &e : erwartet) {
            const QString abschnitt = QLatin1String(e.Abschnitt);
            QCOMPARE(LeseEinstellungInteger(dokument, abschnitt, "AngezeigteWerte.Fensterposition.Left", -1),
                     e.Position.x());
            QCOMPARE(LeseEinstellungInteger(dokument, abschnitt, "AngezeigteWerte.Fensterposition.Top", -1),
                     e.Position.y());
            QCOMPARE(LeseEinstellungInteger(dokument, abschnitt, "AktuellerZustandZustand", -1), e.Phase);
            QVERIFY(LeseEinstellungFloat(dokument, abschnitt, "AktuellerZustandIstSpannung", 0) > 0);
        }
        QFile marker(u.datei(QStringLiteral("Halvernshutdown")));
        QVERIFY(marker.exists());
        QCOMPARE(marker.size(), 0);

        // The probe saw both tiles coloured, the first no later than the last.
        const auto messung = Messwerte(u.datei(QStringLiteral("messung")));
        QCOMPARE(messung.value(QStringLiteral("tiles_coloured")), 2);
        QVERIFY(messung.value(QStringLiteral("first_tile_coloured")) >= messung.value(QStringLiteral("start")));
        QVERIFY(messung.value(QStringLiteral("all_tiles_coloured")) >= messung.value(QStringLiteral("first_tile_coloured")));
    }

    // A first start (no settings file) ends its staged start in the modal
    // options dialog; SIGTERM then still ends the program normally.
    void sigtermBeiOffenemDialog()
    {
        TempUmgebung u;
        QVERIFY(SchreibeSimulationsbus(u.datei(QStringLiteral("bus.json")), {}));
        TXvfb x;
        QVERIFY2(!x.Display().isEmpty(), qPrintable(x.Fehler()));
        QProcess corvane;
        Starte(corvane, u, x.Display());
        QVERIFY(corvane.waitForStarted(10000));
        QVERIFY(Warte([&] { return Fensterbaum(x.Display()).contains(QStringLiteral("\"Optionen\"")); }, 60000));

        QByteArray ausgabe;
        QVERIFY2(BeendeMitSigterm(corvane, ausgabe), ausgabe.constData());
        const auto dokument = TEinstellungsDokument::AusDatei(Settingsdatei(u));
        QVERIFY2(dokument.Fehlerfrei(), qPrintable(dokument.Fehlertext()));
        QCOMPARE(LeseEinstellungInteger(dokument, "Allgemein", "AnzahlGeraete", -1), 0);
        QVERIFY(QFile::exists(u.datei(QStringLiteral("Halvernshutdown"))));
    }
};

QTEST_GUILESS_MAIN(TestFenster)
#include "tst_fenster.moc"

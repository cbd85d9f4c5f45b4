/*
 * Tests how a launch of the analysis program is prepared and what it does. MeridexArgumente turns
 * the options, the login state, a port, a product name and a serial into an argument list, or into
 * nothing when no start is due. TMeridexStart gets the live server and a starter function, which
 * the tests replace with a lambda that records each program and argument list instead of running a
 * process. A start is judged by its return value, by the context's MeridexDevice, by the server
 * listening and by a client reaching the port the program was given.
 */
#include "live/meridexstart.h"
#include "liveaufbau.h"
#include "settings/anwendungsoptionen.h"

#include <QFile>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Optionen sets exactly one of the four mode flags, the one equal to the given mode, and clears
// the other three.
enum Modus { Nichtstarten, Readonly, OhneParameter, MitParameter };

TAnwendungsOptionen Optionen(Modus modus, const QString &parameter)
{
    TAnwendungsOptionen o;
    o.MeridexParameter = parameter;
    o.MeridexNichtstarten = modus == Nichtstarten;
    o.MeridexReadonly = modus == Readonly;
    o.MeridexOhneParameter = modus == OhneParameter;
    o.MeridexMitParameter = modus == MitParameter;
    return o;
}

// One recorded call of the starter: the program path and the arguments it would have received.
struct Start {
    QString Programm;
    QStringList Argumente;
};

} // namespace

// Launching the analysis software: start modes, argument lists, and what a
// launch does to the live server and the polling hold.
class TestMeridexStart : public QObject {
    Q_OBJECT

private slots:
    void argumente_data()
    {
        QTest::addColumn<int>("modus");
        QTest::addColumn<bool>("angemeldet");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<bool>("startet");
        QTest::addColumn<QStringList>("extras");
        QTest::newRow("logged out, do not start") << int(Nichtstarten) << false << "NS" << false << QStringList();
        QTest::newRow("logged out, read-only") << int(Readonly) << false << "NS" << true << QStringList{"Readonly"};
        QTest::newRow("logged out, no parameters") << int(OhneParameter) << false << "NS" << true << QStringList();
        QTest::newRow("logged out, with parameters") << int(MitParameter) << false << "NS" << true << QStringList{"NS"};
        // Logged in, the mode no longer decides: even "do not start" starts, and the parameters
        // are appended as with "with parameters".
        QTest::newRow("logged in, do not start") << int(Nichtstarten) << true << "NS" << true << QStringList{"NS"};
        QTest::newRow("logged in, read-only") << int(Readonly) << true << "NS" << true << QStringList{"NS"};
        // Double quotes keep "b c" as one argument, while ";", "rm", "-rf" and "$HOME" each come
        // back as a separate list entry, unexpanded.
        QTest::newRow("quoted parameters stay whole")
            << int(MitParameter) << false << R"(-a "b c" ; rm -rf $HOME)" << true
            << QStringList{"-a", "b c", ";", "rm", "-rf", "$HOME"};
        // An empty parameter text adds no argument at all, not an empty one.
        QTest::newRow("empty parameters") << int(MitParameter) << true << "" << true << QStringList();
    }

    void argumente()
    {
        QFETCH(int, modus);
        QFETCH(bool, angemeldet);
        QFETCH(QString, parameter);
        QFETCH(bool, startet);
        QFETCH(QStringList, extras);
        // In every row the fixed port and names make the first five entries "Corvanemode", the
        // loopback address, "6000", product and serial, followed by the row's extras.
        const auto argumente = MeridexArgumente(Optionen(Modus(modus), parameter), angemeldet, 6000,
                                                QStringLiteral("Volmar Compact"), QStringLiteral("FT 12"));
        QCOMPARE(argumente.has_value(), startet);
        if (startet)
            QCOMPARE(*argumente, QStringList({"Corvanemode", "127.0.0.1", "6000", "Volmar Compact", "FT 12"}) + extras);
    }

    void start_data()
    {
        QTest::addColumn<bool>("anwesend");
        QTest::addColumn<bool>("dateiDa");
        QTest::addColumn<int>("modus");
        QTest::addColumn<bool>("starterGelingt");
        QTest::addColumn<bool>("gestartet");
        QTest::newRow("present") << true << true << int(Readonly) << true << true;
        // Each failing row changes one condition of "present": the charger is absent, the program
        // file is missing, the mode forbids a start, or the starter reports failure.
        QTest::newRow("charger lost") << false << true << int(Readonly) << true << false;
        QTest::newRow("no program file") << true << false << int(Readonly) << true << false;
        QTest::newRow("mode: do not start") << true << true << int(Nichtstarten) << true << false;
        QTest::newRow("start fails") << true << true << int(Readonly) << false << false;
    }

    // Only a real start listens, selects the charger and so holds polling.
    void start()
    {
        QFETCH(bool, anwesend);
        QFETCH(bool, dateiDa);
        QFETCH(int, modus);
        QFETCH(bool, starterGelingt);
        QFETCH(bool, gestartet);
        LiveAufbau a;
        TUSBDevice *geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), {});
        geraet->SetzeDevicePresent(anwesend);
        TAnwendungsOptionen o = Optionen(Modus(modus), QStringLiteral("NS"));
        // The path lies in the test's temporary folder, and the file exists only when dateiDa;
        // opening it for writing creates it empty.
        o.MeridexDateiPfad = a.Umgebung.datei(QStringLiteral("meridex"));
        if (dateiDa) {
            QFile datei(o.MeridexDateiPfad);
            QVERIFY(datei.open(QIODevice::WriteOnly));
        }
        QList<Start> starts;
        // The starter's result is the row's starterGelingt, so "start fails" shows what a launch
        // that reports failure leaves behind.
        TMeridexStart meridex(*a.Server, [&](const QString &programm, const QStringList &argumente) {
            starts.append({programm, argumente});
            return starterGelingt;
        });

        QCOMPARE(meridex.StelleVerbindungzumMeridexHer(*geraet, o, false), gestartet);
        // The charger stays selected only after a successful start; every failing row, including a
        // failed launch, ends with no selected device.
        QCOMPARE(a.Kontext.MeridexDevice.load(), gestartet ? geraet : nullptr);
        if (!gestartet)
            return;
        QVERIFY(a.Server->Aktiv());
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0].Programm, o.MeridexDateiPfad);
        // The port argument is the one the server actually got, not a fixed number; the arguments
        // match the logged-out read-only row of argumente.
        QCOMPARE(starts[0].Argumente, QStringList({"Corvanemode", "127.0.0.1", QString::number(a.Server->Port()),
                                                   "Volmar Compact", "C1", "Readonly"}));
        // The program is told a port the server really listens on.
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
    }

    void zweiterStartWaehltDasAndereGeraet()
    {
        LiveAufbau a;
        TUSBDevice *erstes = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), {});
        TUSBDevice *zweites = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C2"), {});
        erstes->SetzeDevicePresent(true);
        zweites->SetzeDevicePresent(true);
        TAnwendungsOptionen o = Optionen(OhneParameter, {});
        o.MeridexDateiPfad = a.Umgebung.datei(QStringLiteral("meridex"));
        QFile datei(o.MeridexDateiPfad);
        QVERIFY(datei.open(QIODevice::WriteOnly));
        int starts = 0;
        // The starter counts its calls and always reports success, because the count is at least 1
        // after the increment.
        TMeridexStart meridex(*a.Server, [&](const QString &, const QStringList &) { return ++starts > 0; });
        QVERIFY(meridex.StelleVerbindungzumMeridexHer(*erstes, o, true));
        const quint16 port = a.Server->Port();
        QVERIFY(meridex.StelleVerbindungzumMeridexHer(*zweites, o, true));
        // The second start moves the selection to the second charger and keeps the server on the
        // port of the first start, while the program is launched again.
        QCOMPARE(a.Kontext.MeridexDevice.load(), zweites);
        QCOMPARE(a.Server->Port(), port);
        QCOMPARE(starts, 2);
    }
};

QTEST_GUILESS_MAIN(TestMeridexStart)
#include "tst_meridexstart.moc"

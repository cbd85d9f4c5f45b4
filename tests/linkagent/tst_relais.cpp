#include "brueckentest.h"
#include "charger/befehle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace corvane;
using namespace linkagent::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A socat pseudo-terminal pair: Linkagent opens end A, simtty serves the
// simulator on end B. ignoreeof keeps the pair alive while Linkagent closes
// and reopens its end.
class TTtyPaar {
public:
    TTtyPaar()
    {
        for (QProcess *p : {&FSocat, &FLadegeraet})
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FSocat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,ignoreeof,link=") + A(),
                                               QStringLiteral("pty,raw,echo=0,ignoreeof,link=") + B()});
    }
    ~TTtyPaar()
    {
        FLadegeraet.kill();
        FLadegeraet.waitForFinished(TBrueckenTest::Frist);
        Beenden();
    }
    bool Bereit()
    {
        if (!FSocat.waitForStarted(TBrueckenTest::Frist)
            || !QTest::qWaitFor([this] { return QFileInfo::exists(A()) && QFileInfo::exists(B()); },
                                TBrueckenTest::Frist))
            return false;
        FLadegeraet.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("simtty")),
                          {B(), QStringLiteral("Volmar Compact")});
        return FLadegeraet.waitForStarted(TBrueckenTest::Frist);
    }
    // The line goes away.
    void Beenden()
    {
        if (FSocat.state() != QProcess::NotRunning) {
            FSocat.terminate();
            FSocat.waitForFinished(TBrueckenTest::Frist);
        }
    }
    QString A() const { return FOrdner.filePath(QStringLiteral("a")); }
    QString B() const { return FOrdner.filePath(QStringLiteral("b")); }

private:
    QTemporaryDir FOrdner;
    QProcess FSocat;
    QProcess FLadegeraet;
};

QProcessEnvironment FesterTty(const QString &tty)
{
    QProcessEnvironment e;
    e.insert(QStringLiteral("LINKAGENT_TTY"), tty);
    return e;
}

// simtty may still be opening its end: ask until it answers, then drop
// the answers still on their way.
bool WarteAufLadegeraet(TBrueckenTest &t)
{
    const bool antwortet = QTest::qWaitFor(
        [&] {
            t.SendeBefehl(QStringLiteral("?002"));
            return !t.Zeile(300).isEmpty();
        },
        TBrueckenTest::Frist);
    while (!t.Zeile(300).isEmpty()) {
    }
    return antwortet;
}

} // namespace

// The serial relay: Linkagent writes requests to a tty and brings back what
// the charger there answers; control lines never reach the charger.
class TestRelais : public QObject {
    Q_OBJECT
private slots:
    void weiterleiten()
    {
        TTtyPaar paar;
        QVERIFY(paar.Bereit());
        TBrueckenTest t;
        t.SchreibeBus({});
        QVERIFY(t.Starte(QStringLiteral("FT000001"), QCoreApplication::applicationPid(), FesterTty(paar.A())));
        QVERIFY(WarteAufLadegeraet(t));
        for (const char *befehl : {"?002", "?033", "?034", "?005"}) {
            const QString zeile = t.Frage(QLatin1String(befehl));
            QVERIFY2(PruefsummeKorrekt(zeile), qPrintable(zeile));
            QVERIFY(zeile.startsWith(AntwortSchluessel(QString::fromLatin1(befehl))));
        }

        t.Sende("SETTIMEOUT16000" + MitPruefsumme(u"?075").toLatin1());
        QVERIFY(t.Zeile().startsWith(u"*075"));

        // Nothing of these may reach the charger, which would answer "*Daneben".
        t.Sende(QByteArray(pipe::ProgSerial) + "\tNEW\t001");
        t.Sende(":PIPE:UNKNOWN");
        QVERIFY(t.Frage(QStringLiteral("?002")).startsWith(u"*002"));

        t.Sende(pipe::ClosePort);
        t.SendeBefehl(QStringLiteral("?002"));
        t.Sende(pipe::OpenPort);
        const QString z = t.Frage(QStringLiteral("?005"));
        QVERIFY2(z.startsWith(u"*005"), qPrintable(z));

        t.Sende(pipe::Enumerate);
        QVERIFY(t.Frage(QStringLiteral("?034")).startsWith(u"*034"));
    }

    // A bus entry with "tty" relays instead of simulating; when the line goes
    // away the bridge stays up and silent.
    void busEintragMitTtyUndVerlorenerLeitung()
    {
        TTtyPaar paar;
        QVERIFY(paar.Bereit());
        TBrueckenTest t;
        QJsonObject extra{{QStringLiteral("tty"), paar.A()}};
        t.SchreibeBus({Adapter(QStringLiteral("RELAY1"), QStringLiteral("Kelvor Expert"), extra)});
        QVERIFY(t.Starte(QStringLiteral("RELAY1"), QCoreApplication::applicationPid()));
        QVERIFY(WarteAufLadegeraet(t));
        // simtty simulates a Compact: the answer proves the line went to the tty.
        QVERIFY(t.Frage(QStringLiteral("?002")).contains(u"Volmar Compact"));

        // The broken line may be reported once; a charger answer cannot come.
        paar.Beenden();
        t.SendeBefehl(QStringLiteral("?002"));
        for (QString zeile = t.Zeile(1000); !zeile.isEmpty(); zeile = t.Zeile(1000))
            QCOMPARE(zeile, u"*Lesefehler\r\n"_qs);
        t.Sende(pipe::Enumerate);
        t.SendeBefehl(QStringLiteral("?002"));
        QCOMPARE(t.Zeile(1000), QString());
        QCOMPARE(t.Prozess().state(), QProcess::Running);
        t.Sende(pipe::Shutdown);
        QVERIFY(t.Prozess().waitForFinished(TBrueckenTest::Frist));
    }
};

QTEST_GUILESS_MAIN(TestRelais)
#include "tst_relais.moc"

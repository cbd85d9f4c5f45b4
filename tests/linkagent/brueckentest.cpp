/*
 * Drives one Linkagent child process for a test. The constructor opens a loopback server on a free
 * port. Starte launches the binary with the bus file path in CORVANE_SIMULATION and the server
 * port as its last argument, then waits for the agent to connect back. Sende and SendeBefehl write
 * CR LF terminated lines. Zeile feeds incoming bytes through FPuffer and queues every completed
 * line in FZeilen, so several lines arriving in one read are handed out one per call.
 * WarteAufVerbindung resets both, so nothing from a dropped connection leaks into the next one.
 */
#include "brueckentest.h"

#include "charger/befehle.h"
#include "fixtures/tempumgebung.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace linkagent::test {

TBrueckenTest::TBrueckenTest()
{
    // Port 0 lets the system pick a free port; Starte hands serverPort() to the agent.
    FServer.listen(QHostAddress::LocalHost, 0);
    FProzess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TBrueckenTest::~TBrueckenTest()
{
    // The kill is bounded by Frist so a stuck agent cannot hang the test.
    if (FProzess.state() != QProcess::NotRunning) {
        FProzess.kill();
        FProzess.waitForFinished(Frist);
    }
}

QJsonObject Adapter(const QString &serial, const QString &beschreibung, const QJsonObject &extra)
{
    // Serial and description are inserted after the extra keys, so they win over keys of the same
    // name in `extra`.
    QJsonObject eintrag = extra;
    eintrag.insert(QStringLiteral("serial"), serial);
    eintrag.insert(QStringLiteral("description"), beschreibung);
    return eintrag;
}

void TBrueckenTest::SchreibeBus(const QList<QJsonObject> &adapter)
{
    QJsonArray liste;
    for (const QJsonObject &a : adapter)
        liste.append(a);
    // QSaveFile writes to a temporary file and renames it on commit, so the agent re-reading the
    // file never sees half-written JSON.
    QSaveFile datei(BusDatei());
    datei.open(QIODevice::WriteOnly);
    datei.write(QJsonDocument(QJsonObject{{QStringLiteral("adapters"), liste}}).toJson());
    datei.commit();
}

bool TBrueckenTest::Starte(const QString &serial, qint64 besitzer, const QProcessEnvironment &zusatz)
{
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("CORVANE_SIMULATION"), BusDatei());
    // Inserted last, so `zusatz` may also override CORVANE_SIMULATION.
    umgebung.insert(zusatz);
    FProzess.setProcessEnvironment(umgebung);
    FProzess.start(QDir(corvane::test::BinOrdner()).filePath(QStringLiteral("Linkagent")),
                   {QStringLiteral("Corvane"), serial, QString::number(besitzer), QString::number(FServer.serverPort())});
    return FProzess.waitForStarted(Frist) && WarteAufVerbindung();
}

bool TBrueckenTest::WarteAufVerbindung()
{
    // The agent may already have connected before this call, hence the pending check before
    // waiting.
    if (!FServer.hasPendingConnections() && !FServer.waitForNewConnection(Frist))
        return false;
    FVerbindung.reset(FServer.nextPendingConnection());
    // The server parents each accepted socket; detaching leaves the unique_ptr as its only owner.
    FVerbindung->setParent(nullptr);
    FPuffer = {};
    FZeilen.clear();
    return true;
}

void TBrueckenTest::Trenne()
{
    FVerbindung->disconnectFromHost();
    FVerbindung.reset();
}

void TBrueckenTest::Sende(const QByteArray &zeile)
{
    FVerbindung->write(zeile + "\r\n");
    FVerbindung->waitForBytesWritten(Frist);
}

void TBrueckenTest::SendeBefehl(const QString &befehl) { Sende(corvane::MitPruefsumme(befehl).toLatin1()); }

QString TBrueckenTest::Zeile(int fristMs)
{
    QDeadlineTimer frist(fristMs);
    // A queued line is returned without touching the socket; otherwise reads continue until a line
    // completes, the deadline passes or the socket wait fails, which yields an empty string.
    while (FZeilen.isEmpty() && !frist.hasExpired()) {
        if (FVerbindung->bytesAvailable() == 0 && !FVerbindung->waitForReadyRead(int(frist.remainingTime())))
            break;
        FZeilen.append(FPuffer.Anhaengen(FVerbindung->readAll()));
    }
    if (FZeilen.isEmpty())
        return {};
    return QString::fromLatin1(FZeilen.takeFirst()) + QStringLiteral("\r\n");
}

QString TBrueckenTest::Frage(const QString &befehl)
{
    SendeBefehl(befehl);
    return Zeile();
}

} // namespace linkagent::test

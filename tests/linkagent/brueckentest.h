#pragma once

#include "util/zeilenpuffer.h"

#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

namespace linkagent::test {

using corvane::TZeilenpuffer;

// One real Linkagent process connected to a server of the test on
// 127.0.0.1, with its own simulated-bus file.
class TBrueckenTest {
public:
    static constexpr int Frist = 10000; // ms; only to avoid hanging

    TBrueckenTest();
    ~TBrueckenTest();

    QString BusDatei() const { return FOrdner.filePath(QStringLiteral("bus.json")); }
    // Writes the bus file with these adapter entries.
    void SchreibeBus(const QList<QJsonObject> &adapter);

    // Starts Linkagent for `serial` owned by `besitzer` and waits for its connection.
    bool Starte(const QString &serial, qint64 besitzer, const QProcessEnvironment &zusatz = {});
    // Waits for the next connection of the running Linkagent (after a drop).
    bool WarteAufVerbindung();

    void Sende(const QByteArray &zeile);
    // A charger command with its checksum.
    void SendeBefehl(const QString &befehl);
    // The next complete line (CR LF appended back), or empty after the time-out.
    QString Zeile(int fristMs = Frist);
    // Sends `befehl` with checksum and returns the next line.
    QString Frage(const QString &befehl);

    QProcess &Prozess() { return FProzess; }
    QTcpSocket *Verbindung() { return FVerbindung.get(); }
    void Trenne();

private:
    QTemporaryDir FOrdner;
    QTcpServer FServer;
    QProcess FProzess;
    std::unique_ptr<QTcpSocket> FVerbindung;
    TZeilenpuffer FPuffer;
    QList<QByteArray> FZeilen;
};

QJsonObject Adapter(const QString &serial, const QString &beschreibung, const QJsonObject &extra = {});

} // namespace linkagent::test

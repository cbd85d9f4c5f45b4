#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#include <optional>

#include <csignal>
#include <sys/prctl.h>

namespace corvane::test {

// The samples of a metrics text: "name{labels}" -> value text.
inline QHash<QByteArray, QByteArray> Proben(const QByteArray &text)
{
    QHash<QByteArray, QByteArray> proben;
    for (const QByteArray &zeile : text.split('\n')) {
        if (zeile.isEmpty() || zeile.startsWith('#'))
            continue;
        const qsizetype blank = zeile.lastIndexOf(' ');
        proben.insert(zeile.first(blank), zeile.sliced(blank + 1));
    }
    return proben;
}

// The child is killed when the test process ends, however it ends: no
// server is left running after a crashed test.
inline void StirbtMitDemTest(QProcess &p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// promtool's verdict on a metrics text: empty when it accepts it and has no
// remark, else what it said. Null when promtool is not installed.
inline std::optional<QByteArray> PromtoolEinwaende(const QByteArray &text)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        return std::nullopt;
    QProcess p;
    StirbtMitDemTest(p);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!p.waitForStarted(10'000))
        return QByteArray("promtool did not start");
    p.write(text);
    p.closeWriteChannel();
    if (!p.waitForFinished(30'000)) {
        p.kill();
        p.waitForFinished(5'000);
        return QByteArray("promtool did not finish");
    }
    const QByteArray ausgabe = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "exit code " + QByteArray::number(p.exitCode()) + ": " + ausgabe;
    return ausgabe.trimmed();
}

inline bool Verbinde(QTcpSocket &client, quint16 port)
{
    client.connectToHost(QHostAddress::LocalHost, port);
    return client.waitForConnected(10'000);
}

// Sends `anfrage` to 127.0.0.1:`port` and reads until the server closes
// (at most 10 s). The whole answer, head and body.
inline QByteArray Hole(quint16 port, const QByteArray &anfrage)
{
    QTcpSocket client;
    if (!Verbinde(client, port))
        return {};
    client.write(anfrage);
    QByteArray antwort;
    for (int i = 0; i < 100 && client.state() == QAbstractSocket::ConnectedState; ++i) {
        client.waitForReadyRead(100);
        antwort += client.readAll();
    }
    return antwort + client.readAll();
}

inline QByteArray HoleMetriken(quint16 port)
{
    return Hole(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// The parts of an answer.
struct TAntwort {
    QByteArray Statuszeile;
    QList<QByteArray> Kopfzeilen;
    QByteArray Rumpf;

    explicit TAntwort(const QByteArray &antwort)
    {
        const qsizetype ende = antwort.indexOf("\r\n\r\n");
        const QList<QByteArray> zeilen = antwort.first(ende < 0 ? antwort.size() : ende).split('\n');
        Statuszeile = zeilen.value(0).trimmed();
        for (qsizetype i = 1; i < zeilen.size(); ++i)
            Kopfzeilen << zeilen[i].trimmed();
        Rumpf = ende < 0 ? QByteArray() : antwort.sliced(ende + 4);
    }
    QByteArray Kopf(const QByteArray &name) const
    {
        for (const QByteArray &z : Kopfzeilen)
            if (z.toLower().startsWith(name.toLower() + ':'))
                return z.sliced(name.size() + 1).trimmed();
        return {};
    }
};

} // namespace corvane::test

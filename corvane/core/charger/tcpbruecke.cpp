#include "charger/tcpbruecke.h"

#include "util/einausgabethread.h"
#include "util/zeilenpuffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace corvane {

Q_LOGGING_CATEGORY(lcBruecke, "corvane.charger.link")

namespace {

// Lives on the I/O thread; every member function runs there.
class TBrueckenServer final : public QObject {
public:
    explicit TBrueckenServer(TZeilenEmpfaenger &empfaenger)
        : FEmpfaenger(empfaenger)
    {
        connect(&FServer, &QTcpServer::newConnection, this, &TBrueckenServer::NimmVerbindungenAn);
    }

    bool Lausche(quint16 port)
    {
        TrenneAlle();
        FServer.close();
        if (FServer.listen(QHostAddress::LocalHost, port))
            return true;
        qCWarning(lcBruecke) << "cannot listen on port" << port << FServer.errorString();
        return false;
    }

    void Schreibe(const QByteArray &zeile)
    {
        if (!FVerbindungen.isEmpty())
            FVerbindungen.first()->write(zeile);
    }

    void Schliesse()
    {
        TrenneAlle();
        FServer.close();
    }

private:

    void NimmVerbindungenAn()
    {
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            socket->setParent(this);
            // Lines are tiny and answered at once: never hold one back for coalescing.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            FVerbindungen.append(socket);
            FEingaenge.insert(socket, TZeilenpuffer(TTcpBrueckenFabrik::GroessteZeile));
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Lies(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Entferne(socket); });
        }
    }

    void Lies(QTcpSocket *socket)
    {
        const auto eingang = FEingaenge.find(socket);
        if (eingang == FEingaenge.end())
            return;
        const qsizetype verworfen = eingang->Verworfen();
        for (const QByteArray &zeile : eingang->Anhaengen(socket->readAll()))
            FEmpfaenger.EmpfangeZeile(QString::fromLatin1(zeile));
        if (eingang->Verworfen() != verworfen)
            qCWarning(lcBruecke) << "dropping an over-long line from the bridge";
    }

    void Entferne(QTcpSocket *socket)
    {
        FVerbindungen.removeOne(socket);
        FEingaenge.remove(socket);
        socket->deleteLater();
    }

    void TrenneAlle()
    {
        for (QTcpSocket *socket : std::as_const(FVerbindungen)) {
            socket->disconnect(this);
            socket->flush(); // a last ":PIPE:SHUTDOWN" must still go out
            socket->abort();
            socket->deleteLater();
        }
        FVerbindungen.clear();
        FEingaenge.clear();
    }

    TZeilenEmpfaenger &FEmpfaenger;
    QTcpServer FServer;
    QList<QTcpSocket *> FVerbindungen; // in the order they connected
    QHash<QTcpSocket *, TZeilenpuffer> FEingaenge;
};

class TTcpBrueckenLink final : public TBrueckenLink {
public:
    TTcpBrueckenLink(TEinAusgabeThread &io, std::function<void()> freigeben, const QString &programm,
                     const TProgrammStarter &starter, TZeilenEmpfaenger &empfaenger)
        : FIo(io)
        , FFreigeben(std::move(freigeben))
        , FProgramm(programm)
        , FStarter(starter)
    {
        FIo.Ausfuehren([this, &empfaenger] { FServer = new TBrueckenServer(empfaenger); });
    }

    ~TTcpBrueckenLink() override
    {
        FIo.Ausfuehren([this] {
            FServer->Schliesse();
            delete FServer;
        });
        FFreigeben();
    }

    bool Oeffne(const QString &serial, quint16 port) override
    {
        bool ok = false;
        FIo.Ausfuehren([&] { ok = FServer->Lausche(port); });
        const QStringList argumente{QStringLiteral("Corvane"), serial,
                                    QString::number(QCoreApplication::applicationPid()), QString::number(port)};
        if (!FStarter(FProgramm, argumente))
            qCWarning(lcBruecke) << "cannot start" << FProgramm;
        return ok;
    }

    void SchreibeZeile(const QString &zeile) override
    {
        TBrueckenServer *server = FServer;
        FIo.Einreihen([server, bytes = zeile.toLatin1() + "\r\n"] { server->Schreibe(bytes); });
    }

private:
    TEinAusgabeThread &FIo;
    std::function<void()> FFreigeben;
    QString FProgramm;
    TProgrammStarter FStarter;
    TBrueckenServer *FServer = nullptr; // owned; lives on the I/O thread
};

} // namespace

bool StarteLosgeloest(const QString &programm, const QStringList &argumente)
{
    return QProcess::startDetached(programm, argumente);
}

TTcpBrueckenFabrik::TTcpBrueckenFabrik(QString programmOrdner, TProgrammStarter starter, int linksProThread)
    : FProgrammOrdner(std::move(programmOrdner))
    , FStarter(std::move(starter))
    , FLinksProThread(std::max(1, linksProThread))
{
}

TTcpBrueckenFabrik::~TTcpBrueckenFabrik() = default;

TEinAusgabeThread &TTcpBrueckenFabrik::NimmPlatz()
{
    std::lock_guard lock(FLock);
    auto frei = std::min_element(FPlaetze.begin(), FPlaetze.end(),
                                 [](const TIoPlatz &a, const TIoPlatz &b) { return a.Links < b.Links; });
    if (frei == FPlaetze.end() || frei->Links >= FLinksProThread) {
        FPlaetze.push_back({std::make_unique<TEinAusgabeThread>(), 0});
        frei = std::prev(FPlaetze.end());
    }
    ++frei->Links;
    return *frei->Thread;
}

void TTcpBrueckenFabrik::GibPlatzFrei(TEinAusgabeThread &thread)
{
    std::lock_guard lock(FLock);
    for (TIoPlatz &platz : FPlaetze)
        if (platz.Thread.get() == &thread)
            --platz.Links;
}

std::unique_ptr<TBrueckenLink> TTcpBrueckenFabrik::Erzeuge(TZeilenEmpfaenger &empfaenger)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Linkagent.exe");
#else
    const QString name = QStringLiteral("Linkagent");
#endif
    TEinAusgabeThread &io = NimmPlatz();
    return std::make_unique<TTcpBrueckenLink>(io, [this, &io] { GibPlatzFrei(io); },
                                              QDir(FProgrammOrdner).filePath(name), FStarter, empfaenger);
}

} // namespace corvane

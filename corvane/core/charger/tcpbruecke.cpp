#include "charger/tcpbruecke.h"

#include "util/lokalsocket.h"
#include "util/zeilenpuffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

Q_LOGGING_CATEGORY(lcBruecke, "corvane.charger.link")

namespace {

// How long a write waits for a bridge that does not read before the line is
// given up and the connection dropped.
constexpr int SendeWartezeitMs = 1000;
// What one look at a connection reads at most; the rest comes at the next.
constexpr qsizetype LeseHappen = 1024 * 1024;

class TTcpBrueckenLink final : public TBrueckenLink {
public:
    TTcpBrueckenLink(QString programm, const TProgrammStarter &starter, TZeilenEmpfaenger &empfaenger)
        : FProgramm(std::move(programm))
        , FStarter(starter)
        , FEmpfaenger(empfaenger)
    {
    }

    ~TTcpBrueckenLink() override
    {
        std::lock_guard lock(FLock);
        TrenneAlle();
        FLauscher.reset();
    }

    bool Oeffne(const QString &serial, quint16 port) override
    {
        QString fehler;
        bool ok;
        {
            std::lock_guard lock(FLock);
            TrenneAlle();
            FLauscher = std::make_shared<TLokalSocket>(TLokalSocket::Lausche(port, &fehler));
            ok = FLauscher->Gueltig();
        }
        // A reader waiting on the old port looks at the new one.
        FWecker.Wecke();
        if (!ok)
            qCWarning(lcBruecke) << "cannot listen on port" << port << fehler;
        const QStringList argumente{QStringLiteral("Corvane"), serial,
                                    QString::number(QCoreApplication::applicationPid()), QString::number(port)};
        if (!FStarter(FProgramm, argumente))
            qCWarning(lcBruecke) << "cannot start" << FProgramm;
        return ok;
    }

    void SchreibeZeile(const QString &zeile) override
    {
        const QByteArray bytes = zeile.toLatin1() + "\r\n";
        std::lock_guard lock(FLock);
        NimmVerbindungenAn();
        // A connection found broken on writing is gone; the next in line is
        // then the first.
        while (!FVerbindungen.empty()) {
            if (FVerbindungen.front()->Socket.SendeAlles(bytes, SendeWartezeitMs))
                return;
            qCWarning(lcBruecke) << "dropping a bridge connection that takes no more lines";
            FVerbindungen.erase(FVerbindungen.begin());
        }
    }

    bool Empfange(qint64 ms) override
    {
        QList<QByteArray> zeilen;
        std::vector<TLokalSocket::Handle> handles;
        std::shared_ptr<TLokalSocket> lauscher;
        std::vector<std::shared_ptr<TVerbindung>> gehalten;
        {
            std::lock_guard lock(FLock);
            NimmVerbindungenAn();
            LiesAlle(zeilen);
            if (zeilen.isEmpty() && ms > 0) {
                // Held while waiting, so that no handle is closed and reused
                // under the poll when another thread moves the link.
                lauscher = FLauscher;
                gehalten = FVerbindungen;
                handles.push_back(FWecker.Lesbar());
                if (lauscher && lauscher->Gueltig())
                    handles.push_back(lauscher->Nummer());
                for (const auto &v : gehalten)
                    handles.push_back(v->Socket.Nummer());
            }
        }
        if (!handles.empty()) {
            WarteAufLesbar(handles, int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
            FWecker.Leere();
            std::lock_guard lock(FLock);
            NimmVerbindungenAn();
            LiesAlle(zeilen);
        }
        for (const QByteArray &zeile : std::as_const(zeilen))
            FEmpfaenger.EmpfangeZeile(QString::fromLatin1(zeile));
        return true;
    }

    void Wecke() override { FWecker.Wecke(); }

private:
    struct TVerbindung {
        TLokalSocket Socket;
        TZeilenpuffer Eingang{TTcpBrueckenFabrik::GroessteZeile};
    };

    // With FLock held.
    void NimmVerbindungenAn()
    {
        if (!FLauscher)
            return;
        for (TLokalSocket s = FLauscher->NimmAn(); s.Gueltig(); s = FLauscher->NimmAn())
            FVerbindungen.push_back(std::make_shared<TVerbindung>(TVerbindung{std::move(s), {}}));
    }

    // With FLock held: the complete lines every connection has sent so far.
    void LiesAlle(QList<QByteArray> &zeilen)
    {
        for (auto it = FVerbindungen.begin(); it != FVerbindungen.end();) {
            TVerbindung &v = **it;
            bool zu = false;
            const QByteArray daten = v.Socket.LiesVerfuegbares(LeseHappen, zu);
            if (!daten.isEmpty()) {
                const qsizetype verworfen = v.Eingang.Verworfen();
                zeilen += v.Eingang.Anhaengen(daten);
                if (v.Eingang.Verworfen() != verworfen)
                    qCWarning(lcBruecke) << "dropping an over-long line from the bridge";
            }
            it = zu ? FVerbindungen.erase(it) : std::next(it);
        }
    }

    // With FLock held.
    void TrenneAlle()
    {
        // Read what is left, so that closing ends the connection in order and
        // a last ":PIPE:SHUTDOWN" still reaches the bridge.
        for (const auto &v : FVerbindungen) {
            bool zu = false;
            v->Socket.LiesVerfuegbares(LeseHappen, zu);
        }
        FVerbindungen.clear();
    }

    const QString FProgramm;
    const TProgrammStarter &FStarter;
    TZeilenEmpfaenger &FEmpfaenger;
    TWecker FWecker;

    std::mutex FLock; // guards FLauscher and FVerbindungen
    std::shared_ptr<TLokalSocket> FLauscher;
    std::vector<std::shared_ptr<TVerbindung>> FVerbindungen; // in the order they connected
};

} // namespace

bool StarteLosgeloest(const QString &programm, const QStringList &argumente)
{
    return QProcess::startDetached(programm, argumente);
}

TTcpBrueckenFabrik::TTcpBrueckenFabrik(QString programmOrdner, TProgrammStarter starter)
    : FProgrammOrdner(std::move(programmOrdner))
    , FStarter(std::move(starter))
{
}

std::unique_ptr<TBrueckenLink> TTcpBrueckenFabrik::Erzeuge(TZeilenEmpfaenger &empfaenger)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Linkagent.exe");
#else
    const QString name = QStringLiteral("Linkagent");
#endif
    return std::make_unique<TTcpBrueckenLink>(QDir(FProgrammOrdner).filePath(name), FStarter, empfaenger);
}

} // namespace corvane

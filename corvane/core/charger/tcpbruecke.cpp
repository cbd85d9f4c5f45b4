#include "charger/tcpbruecke.h"

#include "charger/befehle.h"
#include "util/lokalsocket.h"
#include "util/zeilenpuffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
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
        const QByteArray bytes = MitZeilenende({zeile});
        std::lock_guard lock(FLock);
        if (FVerbindungen.empty())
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
        if (ms <= 0) {
            std::lock_guard lock(FLock);
            if (FVerbindungen.empty())
                NimmVerbindungenAn();
            LiesAlle(zeilen, {});
        } else {
            WarteUndLies(ms, zeilen);
        }
        for (const QByteArray &zeile : std::as_const(zeilen))
            FEmpfaenger.EmpfangeZeile(QLatin1StringView(zeile));
        return true;
    }

    void Wecke() override { FWecker.Wecke(); }

private:
    struct TVerbindung {
        TLokalSocket Socket;
        TZeilenpuffer Eingang{TTcpBrueckenFabrik::GroessteZeile};
    };

    // Waits up to `ms` until the bridge sends, a bridge connects or Wecke()
    // is called, then reads what came.
    void WarteUndLies(qint64 ms, QList<QByteArray> &zeilen)
    {
        // Held while waiting, so that no handle is closed and reused under
        // the poll when another thread moves the link.
        std::shared_ptr<TLokalSocket> lauscher;
        QVarLengthArray<std::shared_ptr<TVerbindung>, 4> gehalten;
        QVarLengthArray<TLokalSocket::Handle, 8> handles{FWecker.Lesbar()};
        {
            std::lock_guard lock(FLock);
            lauscher = FLauscher;
            gehalten.append(FVerbindungen.data(), qsizetype(FVerbindungen.size()));
        }
        const bool lauschend = lauscher && lauscher->Gueltig();
        if (lauschend)
            handles.push_back(lauscher->Nummer());
        for (const auto &v : gehalten)
            handles.push_back(v->Socket.Nummer());

        QVarLengthArray<bool, 8> lesbar(handles.size(), false);
        WarteAufLesbar(handles, lesbar, int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
        if (lesbar[0])
            FWecker.Leere();
        std::lock_guard lock(FLock);
        if (lauschend && lesbar[1] && lauscher == FLauscher)
            NimmVerbindungenAn();
        QVarLengthArray<const TVerbindung *, 4> bereit;
        for (qsizetype i = 0; i < gehalten.size(); ++i)
            if (lesbar[i + (lauschend ? 2 : 1)])
                bereit.push_back(gehalten[i].get());
        if (!bereit.empty())
            LiesAlle(zeilen, bereit);
    }

    // With FLock held.
    void NimmVerbindungenAn()
    {
        if (!FLauscher)
            return;
        for (TLokalSocket s = FLauscher->NimmAn(); s.Gueltig(); s = FLauscher->NimmAn())
            FVerbindungen.push_back(std::make_shared<TVerbindung>(TVerbindung{std::move(s), {}}));
    }

    // With FLock held: the complete lines the connections in `nur` (empty:
    // every connection) have sent so far. Connections found closed are gone.
    void LiesAlle(QList<QByteArray> &zeilen, std::span<const TVerbindung *const> nur)
    {
        for (auto it = FVerbindungen.begin(); it != FVerbindungen.end();) {
            TVerbindung &v = **it;
            if (!nur.empty() && std::find(nur.begin(), nur.end(), &v) == nur.end()) {
                ++it;
                continue;
            }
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

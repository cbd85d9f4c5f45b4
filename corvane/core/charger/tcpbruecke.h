#pragma once

#include "charger/brueckenlink.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

class TEinAusgabeThread;

// Starts a program with an argument list and does not wait for it.
using TProgrammStarter = std::function<bool(const QString &programm, const QStringList &argumente)>;
bool StarteLosgeloest(const QString &programm, const QStringList &argumente);

// The real bridge links: a QTcpServer on 127.0.0.1 per charger and the bridge
// program Linkagent started from `programmOrdner` as
// `Linkagent Corvane <serial> <pid> <port>`.
//
// The servers and their sockets live on a few I/O threads of the factory, at
// most `linksProThread` links each: Qt's event dispatcher polls every socket
// of its thread at each wake-up, so one thread for a hundred chargers would
// spend its time polling. The factory outlives every link it made.
class TTcpBrueckenFabrik final : public TBrueckenFabrik {
public:
    explicit TTcpBrueckenFabrik(QString programmOrdner, TProgrammStarter starter = StarteLosgeloest,
                                int linksProThread = 8);
    ~TTcpBrueckenFabrik() override;

    std::unique_ptr<TBrueckenLink> Erzeuge(TZeilenEmpfaenger &empfaenger) override;

    // A bridge line longer than this is dropped unread.
    static constexpr qsizetype GroessteZeile = 64 * 1024;

private:
    struct TIoPlatz {
        std::unique_ptr<TEinAusgabeThread> Thread;
        int Links = 0;
    };
    TEinAusgabeThread &NimmPlatz();
    void GibPlatzFrei(TEinAusgabeThread &thread);

    QString FProgrammOrdner;
    TProgrammStarter FStarter;
    const int FLinksProThread;
    std::mutex FLock; // guards FPlaetze
    std::vector<TIoPlatz> FPlaetze;

};

} // namespace corvane

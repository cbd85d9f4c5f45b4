#pragma once

#include "charger/brueckenlink.h"

#include <QStringList>

#include <functional>

namespace corvane {

class TEinAusgabeThread;

// Starts a program with an argument list and does not wait for it.
using TProgrammStarter = std::function<bool(const QString &programm, const QStringList &argumente)>;
bool StarteLosgeloest(const QString &programm, const QStringList &argumente);

// The real bridge links: a QTcpServer on 127.0.0.1 per charger, living on the
// I/O thread, and the bridge program Linkagent started from `programmOrdner`
// as `Linkagent Corvane <serial> <pid> <port>`.
class TTcpBrueckenFabrik final : public TBrueckenFabrik {
public:
    TTcpBrueckenFabrik(TEinAusgabeThread &io, QString programmOrdner, TProgrammStarter starter = StarteLosgeloest);
    std::unique_ptr<TBrueckenLink> Erzeuge(TZeilenEmpfaenger &empfaenger) override;

    // A bridge line longer than this is dropped unread.
    static constexpr qsizetype GroessteZeile = 64 * 1024;

private:
    TEinAusgabeThread &FIo;
    QString FProgrammOrdner;
    TProgrammStarter FStarter;
};

} // namespace corvane

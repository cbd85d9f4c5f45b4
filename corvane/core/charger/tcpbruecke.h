#pragma once

#include "charger/brueckenlink.h"

#include <QStringList>

#include <functional>

namespace corvane {

// Starts a program with an argument list and does not wait for it.
using TProgrammStarter = std::function<bool(const QString &programm, const QStringList &argumente)>;
bool StarteLosgeloest(const QString &programm, const QStringList &argumente);

// The real bridge links: a TCP server on 127.0.0.1 per charger and the bridge
// program Linkagent started from `programmOrdner` as
// `Linkagent Corvane <serial> <pid> <port>`.
//
// A link has no thread of its own: the thread running an exchange writes the
// line and reads the answer itself, in Empfange. Every hop through another
// thread would cost a wake-up per line, and a hundred chargers exchange more
// than a thousand lines a second. Connections that arrived are taken on at
// each write and read, so the first bridge that connected is the one written
// to. The factory outlives every link it made.
class TTcpBrueckenFabrik final : public TBrueckenFabrik {
public:
    explicit TTcpBrueckenFabrik(QString programmOrdner, TProgrammStarter starter = StarteLosgeloest);

    std::unique_ptr<TBrueckenLink> Erzeuge(TZeilenEmpfaenger &empfaenger) override;

    // A bridge line longer than this is dropped unread.
    static constexpr qsizetype GroessteZeile = 64 * 1024;

private:
    QString FProgrammOrdner;
    TProgrammStarter FStarter;
};

} // namespace corvane

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace linkagent {

// True while `pid` names a process that has not ended (a zombie has ended).
bool ProzessLebt(qint64 pid);

// One entry of the process table as shutdownlinkagent needs it.
struct TProzess {
    qint64 Pid = 0;
    uid_t Uid = 0;          // real user id
    QString Programm;       // basename of the executable, " (deleted)" removed
    QStringList Argumente;  // argv, argv[0] included
};

// One process below `procWurzel` (normally "/proc"); nullopt when it is gone
// or cannot be read.
std::optional<TProzess> LeseProzess(const QString &procWurzel, qint64 pid);
// The whole process table; processes that vanish meanwhile are skipped.
QList<TProzess> LeseProzesse(const QString &procWurzel);

// Bridges left behind by a Corvane that is gone: real Linkagent processes of
// `uid` whose owner pid (argv[3]) no longer lives. Never `selbst`.
QList<qint64> VerwaisteBruecken(const QList<TProzess> &prozesse, uid_t uid, qint64 selbst,
                                const std::function<bool(qint64)> &lebt);

} // namespace linkagent

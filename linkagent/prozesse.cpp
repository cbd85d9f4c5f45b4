/*
 * Reads a Linux process table under a proc directory and picks out bridge processes whose owner
 * has gone. Short reads of each process's status, exe link and cmdline files give its real uid,
 * program basename and argv. The table scan skips names that are not numbers and processes that
 * cannot be read. The orphan filter passes the owner pid found in argv[3] to a liveness check that
 * the caller supplies. Liveness combines a signal-0 probe with the state letter from the stat
 * file.
 */
#include "prozesse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

namespace linkagent {

namespace {

// Reads at most 64 KiB. A file that cannot be opened, because the process is gone or access is
// denied, gives an empty array, which callers treat as missing data.
QByteArray LeseKurz(const QString &pfad)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    return datei.read(64 * 1024);
}

// Third field of /proc/<pid>/stat, after the parenthesised command name.
char Prozesszustand(qint64 pid)
{
    const QByteArray stat = LeseKurz(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may itself contain ')' or spaces, so the last ')' is used. The state letter
    // sits two bytes after it, past one space; a stat text too short for that gives '?'.
    const qsizetype klammer = stat.lastIndexOf(')');
    return klammer >= 0 && klammer + 2 < stat.size() ? stat[klammer + 2] : '?';
}

} // namespace

bool ProzessLebt(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only probes whether the pid exists. EPERM means it exists but belongs to another
    // user, so it still counts as present.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const char zustand = Prozesszustand(pid);
    // A zombie or dead process still holds its pid and passes the probe, so its state letter
    // decides.
    return zustand != 'Z' && zustand != 'X';
}

std::optional<TProzess> LeseProzess(const QString &procWurzel, qint64 pid)
{
    const QString ordner = QStringLiteral("%1/%2/").arg(procWurzel).arg(pid);
    TProzess p;
    p.Pid = pid;
    const QByteArray status = LeseKurz(ordner + QStringLiteral("status"));
    // Searching with the leading newline matches only a line that begins with "Uid:". The first of
    // the numbers after it is the real uid.
    const qsizetype uidZeile = status.indexOf("\nUid:");
    if (uidZeile < 0)
        return std::nullopt;
    bool ok = false;
    // simplified turns tabs and runs of spaces into single spaces, so split(' ') yields the
    // separate uid fields.
    const QList<QByteArray> felder = status.mid(uidZeile + 5, 64).simplified().split(' ');
    p.Uid = uid_t(felder.value(0).toULong(&ok));
    if (!ok)
        return std::nullopt;
    QString exe = QFile::symLinkTarget(ordner + QStringLiteral("exe"));
    // The kernel adds this suffix to the link target when the executable was deleted or replaced;
    // 10 is its length.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    p.Programm = QFileInfo(exe).fileName();
    for (const QByteArray &arg : LeseKurz(ordner + QStringLiteral("cmdline")).split('\0'))
        p.Argumente.append(QString::fromLocal8Bit(arg));
    if (!p.Argumente.isEmpty() && p.Argumente.back().isEmpty())
        p.Argumente.removeLast(); // cmdline ends in NUL
    return p;
}

QList<TProzess> LeseProzesse(const QString &procWurzel)
{
    QList<TProzess> liste;
    for (const QString &name : QDir(procWurzel).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        if (const auto p = LeseProzess(procWurzel, pid))
            liste.append(*p);
    }
    return liste;
}

QList<qint64> VerwaisteBruecken(const QList<TProzess> &prozesse, uid_t uid, qint64 selbst,
                                const std::function<bool(qint64)> &lebt)
{
    QList<qint64> verwaist;
    for (const TProzess &p : prozesse) {
        if (p.Pid == selbst || p.Uid != uid || p.Programm != QLatin1String("Linkagent") || p.Argumente.size() < 4)
            continue;
        bool ok = false;
        const qint64 besitzer = p.Argumente[3].toLongLong(&ok);
        // An argv[3] that does not parse as a positive number leaves the process alone, whatever
        // its owner's state.
        if (ok && besitzer > 0 && !lebt(besitzer))
            verwaist.append(p.Pid);
    }
    return verwaist;
}

} // namespace linkagent

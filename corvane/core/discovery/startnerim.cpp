/*
 * Runs the device-server tool once for each configured address. TNerimSteuerung builds a fresh
 * TNerim for each pass; that object resolves the addresses in SetArbeit and then starts the tool
 * for each one in Execute. The periodic connect pass comes from a timer that the owner starts.
 */
#include "discovery/startnerim.h"

#include "discovery/discoverylog.h"

#include <QDir>

namespace corvane {

TNerim::TNerim(QString programmOrdner, TProgrammStarter starter, TNamensaufloesung aufloesen)
    : FProgrammOrdner(std::move(programmOrdner))
    , FStarter(std::move(starter))
    , FAufloesen(std::move(aufloesen))
{
}

QString TNerim::Programmpfad(const QString &programmOrdner)
{
#ifdef Q_OS_WIN
    return QDir(programmOrdner).filePath(QStringLiteral("NrConnectDev.exe"));
#else
    return QDir(programmOrdner).filePath(QStringLiteral("NrConnectDev"));
#endif
}

void TNerim::SetArbeit(bool Starten, const QStringList &Arbeitsliste)
{
    FStarten = Starten;
    FTodoliste.clear();
    for (const QString &eintrag : Arbeitsliste) {
        QString adresse = eintrag;
        // On failure the entry is put back as it was, so the tool gets the configured text
        // whatever the resolver wrote into `adresse`.
        if (!FAufloesen(eintrag, adresse))
            adresse = eintrag;
        FTodoliste.append(adresse);
    }
}

void TNerim::Execute()
{
    const QString programm = Programmpfad(FProgrammOrdner);
    const QString modus = FStarten ? QStringLiteral("/C") : QStringLiteral("/D");
    while (!FTodoliste.isEmpty()) {
        const QString adresse = FTodoliste.takeFirst();
        // A failed start is not reported to the user; the next pass tries again.
        if (!FStarter(programm, {modus, QStringLiteral("/I") + adresse}))
            qCInfo(lcDiscovery) << "cannot start" << programm << "for" << adresse;
    }
    // Set even when starts failed, since no start result is kept.
    fWorkDone = true;
}

TNerimSteuerung::TNerimSteuerung(QString programmOrdner, TProgrammStarter starter, TNamensaufloesung aufloesen, QObject *parent)
    : QObject(parent)
    , FProgrammOrdner(std::move(programmOrdner))
    , FStarter(std::move(starter))
    , FAufloesen(std::move(aufloesen))
{
    // Only the interval is set here; nothing in this class starts the timer.
    FNerimtimer.setInterval(NerimIntervall);
    connect(&FNerimtimer, &QTimer::timeout, this, &TNerimSteuerung::nerimtimerTimer);
}

void TNerimSteuerung::Durchgang(bool Starten)
{
    if (FUSBDurchNerim)
        return;
    // The tool is never waited for, so the pass runs on the calling thread.
    TNerim nerim(FProgrammOrdner, FStarter, FAufloesen);
    nerim.SetArbeit(Starten, FAdressen);
    nerim.Execute();
}

void TNerimSteuerung::ConnectNerim()
{
    Durchgang(true);
}

void TNerimSteuerung::DisconnectNerim()
{
    Durchgang(false);
}

void TNerimSteuerung::RestartNerim()
{
    // The disconnect runs first, so each address is released before it is connected again; both
    // passes are skipped together while USBDurchNerim is set.
    DisconnectNerim();
    ConnectNerim();
}

void TNerimSteuerung::nerimtimerTimer()
{
    // Stopping and restarting makes the next tick come a full 45 s after this pass ends, however
    // long name resolution blocked.
    FNerimtimer.stop();
    ConnectNerim();
    FNerimtimer.start();
}

} // namespace corvane

#pragma once

#include "charger/tcpbruecke.h"
#include "util/utils.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace corvane {

// Host name to dotted IPv4 text; false leaves `adresse` unchanged.
using TNamensaufloesung = std::function<bool(const QString &name, QString &adresse)>;

// One device-server pass: hands every address of its work list to NrConnectDev
// ("/C" connect or "/D" disconnect, then "/I" and the address) and never waits
// for the tool. Used on the main thread only.
class TNerim {
public:
    explicit TNerim(QString programmOrdner, TProgrammStarter starter = StarteLosgeloest,
                    TNamensaufloesung aufloesen = HostnameZuIPAdresse);

    // Resolves host names to dotted IPv4 text (blocking); unresolved names stay as they are.
    void SetArbeit(bool Starten, const QStringList &Arbeitsliste);
    // Starts one tool run per address, in order, and empties the work list.
    void Execute();

    bool WorkDone() const { return fWorkDone; }
    const QStringList &Todoliste() const { return FTodoliste; }

    // NrConnectDev beside the program.
    static QString Programmpfad(const QString &programmOrdner);

private:
    QString FProgrammOrdner;
    TProgrammStarter FStarter;
    TNamensaufloesung FAufloesen;
    QStringList FTodoliste;
    bool FStarten = true;
    bool fWorkDone = false;
};

// The device-server passes of the application object: connect, disconnect,
// restart, and the 45 s `nerimtimer` that repeats the connect pass. Every pass
// does nothing while `USBDurchNerim` is set. Main thread only; the timer is
// created stopped and started by the owner at the end of the start-up.
class TNerimSteuerung : public QObject {
    Q_OBJECT
public:
    static constexpr int NerimIntervall = 45000;

    explicit TNerimSteuerung(QString programmOrdner, TProgrammStarter starter = StarteLosgeloest,
                             TNamensaufloesung aufloesen = HostnameZuIPAdresse, QObject *parent = nullptr);

    void SetzeUSBDurchNerim(bool wert) { FUSBDurchNerim = wert; }
    bool USBDurchNerim() const { return FUSBDurchNerim; }
    void SetzeAdressen(const QStringList &adressen) { FAdressen = adressen; }

    void ConnectNerim();
    void DisconnectNerim();
    void RestartNerim();
    // Stop the timer, run a connect pass, start the timer again.
    void nerimtimerTimer();

    QTimer &nerimtimer() { return FNerimtimer; }

private:
    void Durchgang(bool Starten);

    QString FProgrammOrdner;
    TProgrammStarter FStarter;
    TNamensaufloesung FAufloesen;
    QStringList FAdressen;
    bool FUSBDurchNerim = true;
    QTimer FNerimtimer;
};

} // namespace corvane

/*
 * Decides whether the analysis software may be started and builds its argument list. TMeridexStart
 * checks the charger and the program file, makes the live server listen, launches the program with
 * the server's port and selects the charger.
 */
#include "live/meridexstart.h"

#include "charger/usbdevice.h"
#include "live/livelog.h"
#include "live/liveserver.h"
#include "settings/anwendungsoptionen.h"

#include <QFileInfo>
#include <QProcess>

namespace corvane {

// With `angemeldet` set the start is always allowed; otherwise only while MeridexNichtstarten is
// off.
bool MeridexStartErlaubt(const TAnwendungsOptionen &optionen, bool angemeldet)
{
    return angemeldet || !optionen.MeridexNichtstarten;
}

std::optional<QStringList> MeridexArgumente(const TAnwendungsOptionen &optionen, bool angemeldet, quint16 port,
                                            const QString &Bezeichnung, const QString &Seriennummer)
{
    if (!MeridexStartErlaubt(optionen, angemeldet))
        return std::nullopt;
    QStringList argumente{QStringLiteral("Corvanemode"), QStringLiteral("127.0.0.1"), QString::number(port),
                          Bezeichnung, Seriennummer};
    if (angemeldet || optionen.MeridexMitParameter)
        argumente += QProcess::splitCommand(optionen.MeridexParameter);
    else if (optionen.MeridexReadonly)
        argumente += QStringLiteral("Readonly");
    return argumente;
}

TMeridexStart::TMeridexStart(TLiveserver &server, TProgrammStarter starter)
    : FServer(server)
    , FStarter(std::move(starter))
{
}

bool TMeridexStart::StelleVerbindungzumMeridexHer(TUSBDevice &geraet, const TAnwendungsOptionen &optionen,
                                                  bool angemeldet)
{
    if (!geraet.DevicePresent())
        return false;
    if (!MeridexStartErlaubt(optionen, angemeldet))
        return false;
    if (!QFileInfo(optionen.MeridexDateiPfad).isFile())
        return false;
    if (!FServer.Aktiviere())
        return false;
    // The port is known for sure only once the server listens.
    const QStringList argumente =
        *MeridexArgumente(optionen, angemeldet, FServer.Port(), geraet.Bezeichnung(), geraet.SerienNummer());
    if (!FStarter(optionen.MeridexDateiPfad, argumente)) {
        qCWarning(lcLive) << "cannot start the analysis software" << optionen.MeridexDateiPfad;
        return false;
    }
    // The charger is selected only after a successful launch, so a failed start leaves the current
    // selection as it was.
    FServer.Waehle(&geraet);
    return true;
}

} // namespace corvane

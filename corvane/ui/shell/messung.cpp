#include "shell/messung.h"

#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "display/devicefram.h"
#include "display/frameverwalter.h"
#include "shell/mainformcorvane.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSaveFile>

namespace corvane {

Q_LOGGING_CATEGORY(lcMessung, "corvane.shell.messung")

namespace {
// A new worst delay reaches the file at most this often; the tile times at once.
constexpr qint64 SchreibabstandMs = 1000;

qint64 Jetzt() { return QDateTime::currentMSecsSinceEpoch(); }
} // namespace

void TMessung::FallsVerlangt(Tmainformcorvane &fenster)
{
    const QString datei = qEnvironmentVariable("CORVANE_MESSUNG");
    if (!datei.isEmpty())
        new TMessung(fenster, datei);
}

TMessung::TMessung(Tmainformcorvane &fenster, const QString &datei)
    : QObject(&fenster)
    , FFenster(fenster)
    , FDatei(datei)
    , FStart(Jetzt())
{
    FUhr.start();
    FTakt.setTimerType(Qt::PreciseTimer);
    FTakt.setInterval(TaktMs);
    connect(&FTakt, &QTimer::timeout, this, &TMessung::Takt);
    FTakt.start();
    Schreibe();
}

TMessung::~TMessung()
{
    FTakt.stop();
    Schreibe();
}

void TMessung::Takt()
{
    const qint64 ns = FUhr.nsecsElapsed();
    // The first tick only sets the base: before it the loop was not running yet.
    if (FLetzterTaktNs >= 0) {
        const double verzoegerung = double(ns - FLetzterTaktNs) / 1e6 - TaktMs;
        if (verzoegerung > GrenzeMs)
            ++FUeberGrenze;
        if (verzoegerung > FGroessteVerzoegerungMs) {
            FGroessteVerzoegerungMs = verzoegerung;
            FGroessteVerzoegerungBei = Jetzt();
            FGeaendert = true;
        }
    }
    FLetzterTaktNs = ns;
    if (FAlleKacheln < 0)
        Zaehle();
    const qint64 ms = ns / 1000000;
    if (FGeaendert && (FGeschriebenMs < 0 || ms - FGeschriebenMs >= SchreibabstandMs))
        Schreibe();
}

void TMessung::Zaehle()
{
    if (!FFenster.Gestartet() || !FFenster.Laderaum().HatVerwalter())
        return;
    int erwartet = 0;
    for (const auto &geraet : FFenster.Laderaum().USBDeviceVerwalter().USBListe())
        if (geraet->InUserListe())
            ++erwartet;
    int gefaerbt = 0;
    for (const TdeviceFrame *kachel : FFenster.Frameverwalter().FrameList) {
        const TUSBDevice *geraet = kachel->USBDevice();
        if (geraet && geraet->InUserListe() && kachel->Ampelzustand() >= 0)
            ++gefaerbt;
    }
    if (gefaerbt == FKacheln)
        return;
    FKacheln = gefaerbt;
    FGeaendert = true;
    bool sofort = false;
    if (FErsteKachel < 0 && gefaerbt > 0) {
        FErsteKachel = Jetzt();
        sofort = true;
    }
    if (gefaerbt >= erwartet && erwartet > 0) {
        FAlleKacheln = Jetzt();
        sofort = true;
    }
    if (sofort)
        Schreibe();
}

void TMessung::Schreibe()
{
    QSaveFile datei(FDatei);
    if (!datei.open(QIODevice::WriteOnly)) {
        qCWarning(lcMessung) << "cannot write" << FDatei;
        return;
    }
    const QString text = QStringLiteral("start=%1\nfirst_tile_coloured=%2\nall_tiles_coloured=%3\ntiles_coloured=%4\n"
                                        "worst_delay_ms=%5\nworst_delay_at=%6\ndelays_over_%7ms=%8\n")
                             .arg(FStart)
                             .arg(FErsteKachel)
                             .arg(FAlleKacheln)
                             .arg(FKacheln)
                             .arg(FGroessteVerzoegerungMs, 0, 'f', 1)
                             .arg(FGroessteVerzoegerungBei)
                             .arg(GrenzeMs)
                             .arg(FUeberGrenze);
    datei.write(text.toUtf8());
    if (!datei.commit())
        qCWarning(lcMessung) << "cannot write" << FDatei;
    FGeaendert = false;
    FGeschriebenMs = FUhr.elapsed();
}

} // namespace corvane

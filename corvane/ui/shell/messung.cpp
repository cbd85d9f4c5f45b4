/*
 * A probe that runs only when the environment variable CORVANE_MESSUNG names an output file. It
 * measures how late a precise timer on the UI thread fires, together with the thread's CPU time
 * and its time spent waiting for a CPU between ticks. It also records when the first tile and then
 * all tiles got a traffic light colour. Takt updates the worst values on each tick and calls
 * Zaehle until all tiles are coloured. Schreibe writes key=value lines to a side file and renames
 * it over the target, at most once per SchreibabstandMs unless a tile milestone, the constructor
 * or the destructor forces a write.
 */
#include "shell/messung.h"

#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "display/devicefram.h"
#include "display/frameverwalter.h"
#include "shell/mainformcorvane.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

namespace corvane {

Q_LOGGING_CATEGORY(lcMessung, "corvane.shell.messung")

namespace {
// A new worst delay reaches the file at most this often; the tile times at once.
constexpr qint64 SchreibabstandMs = 1000;

// Wall-clock milliseconds, used only for the timestamps in the file; intervals use the monotonic
// FUhr.
qint64 Jetzt() { return QDateTime::currentMSecsSinceEpoch(); }

// CPU time of the calling thread; -1 where the system cannot tell.
qint64 RechenzeitNs()
{
#ifdef Q_OS_UNIX
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#endif
    return -1;
}

// Time the calling thread has spent runnable but waiting for a CPU, from the
// scheduler's own count (Linux); -1 elsewhere.
qint64 WartezeitNs()
{
    QFile datei(QStringLiteral("/proc/thread-self/schedstat"));
    if (!datei.open(QIODevice::ReadOnly))
        return -1;
    // The second space-separated field of schedstat is the time spent waiting on the run queue, in
    // nanoseconds.
    const QList<QByteArray> felder = datei.readAll().split(' ');
    bool ok = false;
    // Fewer than two fields, or a field that is not a number, gives -1, like a missing file.
    const qint64 wert = felder.size() >= 2 ? felder[1].toLongLong(&ok) : -1;
    return ok ? wert : -1;
}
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
    // Writes the file at once, so it exists with the start time before any tick.
    Schreibe();
}

TMessung::~TMessung()
{
    FTakt.stop();
    // The final write keeps the last values even inside the throttle interval.
    Schreibe();
}

void TMessung::Takt()
{
    const qint64 ns = FUhr.nsecsElapsed();
    const qint64 rechenzeit = RechenzeitNs();
    const qint64 wartezeit = WartezeitNs();
    // The first tick only sets the base: before it the loop was not running yet.
    if (FLetzterTaktNs >= 0) {
        // Lateness of this tick: for example, ticks 37.5 ms apart with a 10 ms interval give 27.5.
        const double verzoegerung = double(ns - FLetzterTaktNs) / 1e6 - TaktMs;
        const double gerechnet =
            rechenzeit >= 0 && FLetzteRechenzeitNs >= 0 ? double(rechenzeit - FLetzteRechenzeitNs) / 1e6 : -1;
        const double gewartet =
            wartezeit >= 0 && FLetzteWartezeitNs >= 0 ? double(wartezeit - FLetzteWartezeitNs) / 1e6 : -1;
        if (verzoegerung > GrenzeMs)
            ++FUeberGrenze;
        if (verzoegerung > FVerzoegerung.Ms) {
            FVerzoegerung = {verzoegerung, Jetzt(), gerechnet, gewartet};
            FGeaendert = true;
        }
        // Once all tiles are coloured, a second worst value is kept, so start-up stalls do not
        // hide later ones.
        if (FAlleKacheln >= 0 && verzoegerung > FVerzoegerungDanach.Ms) {
            FVerzoegerungDanach = {verzoegerung, Jetzt(), gerechnet, gewartet};
            FGeaendert = true;
        }
        if (gerechnet > FArbeit.Ms) {
            FArbeit = {gerechnet, Jetzt(), gerechnet, gewartet};
            FGeaendert = true;
        }
    }
    // The bases are updated on every tick, including the first.
    FLetzterTaktNs = ns;
    FLetzteRechenzeitNs = rechenzeit;
    FLetzteWartezeitNs = wartezeit;
    // Counting stops for good once FAlleKacheln is set.
    if (FAlleKacheln < 0)
        Zaehle();
    // ns / 1000000 and FGeschriebenMs both come from FUhr, so they compare on one clock.
    if (FGeaendert && (FGeschriebenMs < 0 || ns / 1000000 - FGeschriebenMs >= SchreibabstandMs))
        Schreibe();
}

void TMessung::Zaehle()
{
    // Nothing is counted before the start or while there is no device manager.
    if (!FFenster.Gestartet() || !FFenster.Laderaum().HatVerwalter())
        return;
    int erwartet = 0;
    for (const auto &geraet : FFenster.Laderaum().USBDeviceVerwalter().USBListe())
        if (geraet->InUserListe())
            ++erwartet;
    int gefaerbt = 0;
    for (const TdeviceFrame *kachel : FFenster.Frameverwalter().FrameList) {
        const TUSBDevice *geraet = kachel->USBDevice();
        // A tile counts only if its charger is in the user list and its Ampelzustand is not
        // negative.
        if (geraet && geraet->InUserListe() && kachel->Ampelzustand() >= 0)
            ++gefaerbt;
    }
    // An unchanged count causes no write and sets no flag.
    if (gefaerbt == FKacheln)
        return;
    FKacheln = gefaerbt;
    FGeaendert = true;
    bool sofort = false;
    if (FErsteKachel < 0 && gefaerbt > 0) {
        FErsteKachel = Jetzt();
        sofort = true;
    }
    // Requiring erwartet > 0 keeps an empty user list from counting as all coloured; for example,
    // 12 of 12 sets the time.
    if (gefaerbt >= erwartet && erwartet > 0) {
        FAlleKacheln = Jetzt();
        sofort = true;
    }
    if (sofort)
        Schreibe();
}

void TMessung::Schreibe()
{
    // Written beside and renamed over, without a sync: a probe that waits
    // for the disk on the UI thread would measure itself.
    const QString neu = FDatei + QStringLiteral(".neu");
    QFile datei(neu);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcMessung) << "cannot write" << FDatei;
        // FGeaendert stays set, so a later tick past the interval tries again.
        return;
    }
    // One decimal place for the millisecond values.
    const auto zahl = [](double wert) { return QString::number(wert, 'f', 1); };
    QString text;
    const auto zeile = [&text](const char *name, const QString &wert) {
        text += QLatin1String(name) + QLatin1Char('=') + wert + QLatin1Char('\n');
    };
    zeile("start", QString::number(FStart));
    zeile("first_tile_coloured", QString::number(FErsteKachel));
    zeile("all_tiles_coloured", QString::number(FAlleKacheln));
    zeile("tiles_coloured", QString::number(FKacheln));
    zeile("worst_delay_ms", zahl(FVerzoegerung.Ms));
    zeile("worst_delay_at", QString::number(FVerzoegerung.Bei));
    zeile("worst_delay_cpu_ms", zahl(FVerzoegerung.RechenzeitMs));
    zeile("worst_delay_waiting_ms", zahl(FVerzoegerung.WartezeitMs));
    zeile("worst_delay_after_all_ms", zahl(FVerzoegerungDanach.Ms));
    zeile("worst_delay_after_all_at", QString::number(FVerzoegerungDanach.Bei));
    zeile("worst_delay_after_all_cpu_ms", zahl(FVerzoegerungDanach.RechenzeitMs));
    zeile("worst_delay_after_all_waiting_ms", zahl(FVerzoegerungDanach.WartezeitMs));
    zeile("longest_work_cpu_ms", zahl(FArbeit.Ms));
    zeile("longest_work_at", QString::number(FArbeit.Bei));
    zeile("delays_over_limit", QString::number(FUeberGrenze));
    zeile("limit_ms", QString::number(GrenzeMs));
    const QByteArray bytes = text.toUtf8();
    const bool geschrieben = datei.write(bytes) == bytes.size();
    datei.close();
    // std::rename replaces the old file in one step where the system can.
    if (!geschrieben || std::rename(QFile::encodeName(neu).constData(), QFile::encodeName(FDatei).constData()) != 0) {
        QFile::remove(FDatei);
        if (!geschrieben || !QFile::rename(neu, FDatei))
            qCWarning(lcMessung) << "cannot write" << FDatei;
    }
    // Reset even when the rename failed, so the next write waits for a change and the interval.
    FGeaendert = false;
    FGeschriebenMs = FUhr.elapsed();
}

} // namespace corvane

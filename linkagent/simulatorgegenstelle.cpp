/*
 * Connects a TLadegeraetSimulator to the bridge's charger side. Requests go to the simulator
 * together with the elapsed time of a monotonic clock, and its answers go out through Senden,
 * either at once, delayed, or split into two segments. A one-second timer compares the bus file's
 * modification time and size with the last recorded values and re-reads the file only when one of
 * them differs. Whether the simulator's current serial still has an entry there sets
 * FAngeschlossen, which gates Anfrage and ProgrammiereSeriennummer. Programming a new serial
 * renames the bus entry and then records the new file state, so this program's own write does not
 * trigger a re-read.
 */
#include "simulatorgegenstelle.h"

#include "discovery/simulationsbus.h"
#include "protokollierung.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace linkagent {

namespace {
constexpr int DateiPruefungMs = 1000;
// Upper bound on the size of the bus file that BenenneAdapterUm will read; a larger file is left
// as it is and the rename returns false.
constexpr qint64 GroessteDatei = 16 * 1024 * 1024;
} // namespace

TSimulatorGegenstelle::TSimulatorGegenstelle(const QString &busDatei, const TSimulatorEinstellungen &einstellungen,
                                             QObject *parent)
    : TGegenstelle(parent)
    , FBusDatei(busDatei)
    , FSimulator(einstellungen, 0)
{
    // The clock starts first so that every elapsed() value passed to the simulator counts from
    // construction. Recording the file state before the timer starts means an unchanged file is
    // not read on the first tick, and the faults from `einstellungen` stay in force.
    FUhr.start();
    MerkeDateistand();
    FDateiTimer.setInterval(DateiPruefungMs);
    connect(&FDateiTimer, &QTimer::timeout, this, [this] { PruefeDatei(false); });
    FDateiTimer.start();
    qCInfo(lcSimulator) << "simulating" << einstellungen.Beschreibung << "type" << int(einstellungen.Art)
                        << "software" << einstellungen.Software;
}

void TSimulatorGegenstelle::Anfrage(const QByteArray &zeile, int erlaubteMs)
{
    if (!FAngeschlossen)
        return;
    // An empty optional means no answer is sent, the same as a charger that stays silent.
    if (const auto antwort = FSimulator.Beantworte(QString::fromLatin1(zeile), FUhr.elapsed(), erlaubteMs))
        Zustellen(*antwort);
}

void TSimulatorGegenstelle::Zustellen(const TSimAntwort &antwort)
{
    // The answer is captured by value because the lambda may run later from a timer, after the
    // caller's reference is gone.
    const auto senden = [this, antwort] {
        if (!antwort.Geteilt) {
            emit Senden(antwort.Zeile);
            return;
        }
        // The first half gets size/2 bytes, rounded down. A 9-byte line goes out as 4 bytes and
        // then 5 bytes, the second part TeilpauseMs later.
        const qsizetype haelfte = antwort.Zeile.size() / 2;
        emit Senden(antwort.Zeile.first(haelfte));
        QTimer::singleShot(antwort.TeilpauseMs, this,
                           [this, rest = antwort.Zeile.sliced(haelfte)] { emit Senden(rest); });
    };
    // The delay comes before the whole answer, so with split on the second half arrives
    // VerzoegerungMs plus TeilpauseMs after the request.
    if (antwort.VerzoegerungMs > 0)
        QTimer::singleShot(antwort.VerzoegerungMs, this, senden);
    else
        senden();
}

void TSimulatorGegenstelle::SchliessePort() { FSimulator.SetzePortOffen(false); }

void TSimulatorGegenstelle::OeffnePort() { FSimulator.SetzePortOffen(true); }

void TSimulatorGegenstelle::Suche()
{
    // Forced, so the bus file is read even when its timestamp and size are unchanged.
    PruefeDatei(true);
    FSimulator.SetzePortOffen(true);
}

void TSimulatorGegenstelle::ProgrammiereSeriennummer(const QByteArray &steuerzeile)
{
    if (!FAngeschlossen)
        return;
    // The old serial is kept before programming because it is the key of the bus entry to rename.
    const QString alt = FSimulator.Seriennummer();
    const auto antwort = FSimulator.ProgrammiereSeriennummer(QString::fromLatin1(steuerzeile));
    // Without an answer nothing is renamed and nothing is sent.
    if (!antwort)
        return;
    // The adapter now reports its new serial on the bus, as a real one would.
    if (BenenneAdapterUm(FBusDatei, alt, FSimulator.Seriennummer()))
        MerkeDateistand();
    qCInfo(lcSimulator) << "serial" << alt << "is now" << FSimulator.Seriennummer();
    Zustellen(*antwort);
}

void TSimulatorGegenstelle::MerkeDateistand()
{
    const QFileInfo info(FBusDatei);
    FDateiZeit = info.lastModified();
    // -1 marks a missing file, so a file that disappears or comes back never matches a recorded
    // size.
    FDateiGroesse = info.exists() ? info.size() : -1;
}

void TSimulatorGegenstelle::PruefeDatei(bool erzwingen)
{
    const QFileInfo info(FBusDatei);
    const qint64 groesse = info.exists() ? info.size() : -1;
    // Unless `erzwingen` is set, the file is read only when its timestamp or size changed.
    if (!erzwingen && info.lastModified() == FDateiZeit && groesse == FDateiGroesse)
        return;
    const auto bus = corvane::LeseSimulationsbus(FBusDatei);
    if (!bus)
        return; // half written or gone for a moment: keep what we have
    // The state is recorded only after a successful read, so a file that could not be read is
    // tried again on the next tick.
    MerkeDateistand();
    const auto eintrag = std::find_if(bus->cbegin(), bus->cend(), [this](const corvane::TSimulierterAdapter &a) {
        return a.Seriennummer == FSimulator.Seriennummer();
    });
    // The lookup uses the current serial, which after programming is the new one.
    FAngeschlossen = eintrag != bus->cend();
    if (!FAngeschlossen) {
        qCInfo(lcSimulator) << "adapter" << FSimulator.Seriennummer() << "left the bus";
        return;
    }
    // Only the faults are taken from the entry. They are applied with the current clock reading.
    FSimulator.SetzeStoerungen(LeseStoerungen(eintrag->Daten), FUhr.elapsed());
    qCInfo(lcSimulator) << "faults re-read";
}

bool BenenneAdapterUm(const QString &busDatei, const QString &alt, const QString &neu)
{
    QFile datei(busDatei);
    // An unreadable file or one above GroessteDatei returns false and leaves the file unchanged.
    // Unparsable JSON yields an empty object, so no adapter is found and the result is also false.
    if (!datei.open(QIODevice::ReadOnly) || datei.size() > GroessteDatei)
        return false;
    QJsonDocument dokument = QJsonDocument::fromJson(datei.readAll());
    datei.close();
    QJsonObject wurzel = dokument.object();
    QJsonArray adapter = wurzel.value(QLatin1String("adapters")).toArray();
    bool gefunden = false;
    // Every entry carrying `alt` is renamed, not only the first.
    for (qsizetype i = 0; i < adapter.size(); ++i) {
        QJsonObject eintrag = adapter[i].toObject();
        if (eintrag.value(QLatin1String("serial")).toString() != alt)
            continue;
        eintrag.insert(QLatin1String("serial"), neu);
        adapter[i] = eintrag;
        gefunden = true;
    }
    // With no match the file is not rewritten.
    if (!gefunden)
        return false;
    wurzel.insert(QLatin1String("adapters"), adapter);
    QSaveFile neueDatei(busDatei);
    if (!neueDatei.open(QIODevice::WriteOnly))
        return false;
    neueDatei.write(QJsonDocument(wurzel).toJson());
    // QSaveFile replaces the file only when commit succeeds; until then readers see the old
    // content.
    return neueDatei.commit();
}

} // namespace linkagent

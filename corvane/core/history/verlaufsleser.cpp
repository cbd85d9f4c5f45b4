/*
 * Reads the history database through a read-only SQLite connection of its own per TVerlaufsleser
 * and shapes the result for the history window. Reader methods check FOffen, bind parameters
 * positionally through Abfrage, and Finde, Messwerte, Ereignisse and Zyklen record query failures
 * in FFehler. LadeVerlauf ties them together: it finds the charger, feeds the period's samples
 * into three TReihenverdichter so each series stays small, takes events and cycles as lists, and
 * derives phase bands with Phasenbaender from the events plus the last phase and presence before
 * the period.
 */
#include "history/verlaufsleser.h"

#include "util/uebersetzung.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace corvane {

namespace {

// QSqlDatabase keeps connections by name, so each reader needs its own; the atomic counter keeps
// names distinct even when readers are made on several threads.
QString NeueVerbindung()
{
    static std::atomic<int> zaehler{0};
    return QStringLiteral("corvane.verlauf.lesen.%1").arg(++zaehler);
}

QSqlQuery Abfrage(const QString &verbindung, const char *sql, std::initializer_list<QVariant> werte)
{
    // Looks the connection up without opening it, so callers check FOffen first; forward-only
    // suits the single pass each query makes, and values bind to the ? placeholders in the order
    // of `werte`.
    QSqlQuery abfrage(QSqlDatabase::database(verbindung, false));
    abfrage.setForwardOnly(true);
    abfrage.prepare(QLatin1String(sql));
    int i = 0;
    for (const QVariant &w : werte)
        abfrage.bindValue(i++, w);
    return abfrage;
}

TVerlaufsEreignis EreignisAus(const QSqlQuery &abfrage)
{
    // Column order zeit, art, wert, text must match the SELECTs in Ereignisse and
    // LetztesEreignisVor.
    return {abfrage.value(0).toLongLong(), TEreignisArt(abfrage.value(1).toInt()), abfrage.value(2).toInt(),
            abfrage.value(3).toString()};
}

// Every row of `abfrage` through `aus`; an error goes to `fehler`.
template <typename T>
QList<T> Liste(QSqlQuery abfrage, T (*aus)(const QSqlQuery &), QString &fehler)
{
    QList<T> liste;
    // After a failed exec next() finds no rows, so the list is empty and the reason is in
    // `fehler`; success leaves `fehler` as it was.
    if (!abfrage.exec())
        fehler = abfrage.lastError().text();
    while (abfrage.next())
        liste.append(aus(abfrage));
    return liste;
}

} // namespace

TVerlaufsleser::TVerlaufsleser(const QString &datei)
    : FVerbindung(NeueVerbindung())
{
    // A missing file registers no connection and leaves FOffen false.
    if (!QFile::exists(datei)) {
        FFehler = Uebersetze("Es ist noch kein Verlauf aufgezeichnet.");
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FVerbindung);
    db.setDatabaseName(datei);
    // Read-only, so the file is never created here; a lock held by the writer is waited on for up
    // to 5000 ms before failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    FOffen = db.open();
    if (!FOffen)
        FFehler = db.lastError().text();
}

TVerlaufsleser::~TVerlaufsleser()
{
    {
        // The handle lives in its own block so it is destroyed before removeDatabase, which
        // expects no QSqlDatabase object of that connection to remain.
        QSqlDatabase db = QSqlDatabase::database(FVerbindung, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FVerbindung);
}

std::optional<TLadegeraetEintrag> TVerlaufsleser::Finde(const QString &seriennummer)
{
    if (!FOffen)
        return std::nullopt;
    // COALESCE prefers the charger that carries the serial now; only if none does it take the
    // charger that gave the serial up most recently (largest bis).
    QSqlQuery abfrage = Abfrage(
        FVerbindung,
        "SELECT id, seriennummer, bezeichnung, name, art, softwareversion FROM ladegeraet WHERE id = COALESCE("
        "(SELECT id FROM ladegeraet WHERE seriennummer = ?), "
        "(SELECT ladegeraet FROM fruehere_seriennummer WHERE seriennummer = ? ORDER BY bis DESC LIMIT 1))",
        {seriennummer, seriennummer});
    if (!abfrage.exec()) {
        FFehler = abfrage.lastError().text();
        return std::nullopt;
    }
    // No matching charger gives nullopt without setting FFehler.
    if (!abfrage.next())
        return std::nullopt;
    TLadegeraetEintrag eintrag;
    eintrag.Id = abfrage.value(0).toLongLong();
    eintrag.Seriennummer = abfrage.value(1).toString();
    eintrag.Bezeichnung = abfrage.value(2).toString();
    eintrag.Name = abfrage.value(3).toString();
    eintrag.Art = TUSBKind(abfrage.value(4).toInt());
    eintrag.Softwareversion = abfrage.value(5).toInt();
    return eintrag;
}

bool TVerlaufsleser::Messwerte(qint64 id, qint64 von, qint64 bis, const TMesswertFolge &folge)
{
    if (!FOffen)
        return false;
    QSqlQuery abfrage = Abfrage(FVerbindung,
                                "SELECT zeit, phase, spannung, strom, temperatur FROM messwert "
                                "WHERE ladegeraet = ? AND zeit >= ? AND zeit < ? ORDER BY zeit",
                                {id, von, bis});
    if (!abfrage.exec()) {
        FFehler = abfrage.lastError().text();
        return false;
    }
    // One object is reused and handed to `folge` for each row.
    TVerlaufsMesswert m;
    while (abfrage.next()) {
        m.Zeit = abfrage.value(0).toLongLong();
        m.Phase = abfrage.value(1).toInt();
        // Values are stored as integer thousandths: 12345 becomes 12.345.
        m.Spannung = double(abfrage.value(2).toLongLong()) / 1000.0;
        m.Strom = double(abfrage.value(3).toLongLong()) / 1000.0;
        m.Temperatur = double(abfrage.value(4).toLongLong()) / 1000.0;
        folge(m);
    }
    // True also when no row matched; only a failed exec gives false.
    return true;
}

QList<TVerlaufsEreignis> TVerlaufsleser::Ereignisse(qint64 id, qint64 von, qint64 bis)
{
    if (!FOffen)
        return {};
    // rowid keeps events of the same millisecond in insertion order.
    return Liste(Abfrage(FVerbindung,
                         "SELECT zeit, art, wert, text FROM ereignis "
                         "WHERE ladegeraet = ? AND zeit >= ? AND zeit < ? ORDER BY zeit, rowid",
                         {id, von, bis}),
                 EreignisAus, FFehler);
}

std::optional<TVerlaufsEreignis> TVerlaufsleser::LetztesEreignisVor(qint64 id, TEreignisArt art, qint64 zeit)
{
    if (!FOffen)
        return std::nullopt;
    // Strictly before `zeit`; DESC with LIMIT 1 takes the latest, and on equal times the last
    // inserted.
    QSqlQuery abfrage = Abfrage(FVerbindung,
                                "SELECT zeit, art, wert, text FROM ereignis "
                                "WHERE ladegeraet = ? AND zeit < ? AND art = ? ORDER BY zeit DESC, rowid DESC LIMIT 1",
                                {id, zeit, int(art)});
    // A failed query is not recorded in FFehler and looks the same as no such event.
    if (!abfrage.exec() || !abfrage.next())
        return std::nullopt;
    return EreignisAus(abfrage);
}

QList<TVerlaufsZyklus> TVerlaufsleser::Zyklen(qint64 id, qint64 von, qint64 bis)
{
    if (!FOffen)
        return {};
    // Overlap: begun before bis and either still running (ende NULL) or ended at or after von.
    // E.g. period 1000–2000 reads a cycle 500–1200 and a running one from 1500, not one 500–900.
    // Parameters go bis then von to match the placeholders.
    return Liste(Abfrage(FVerbindung,
                         "SELECT beginn, ende, dauer, energie, ergebnis, zuletzt FROM zyklus "
                         "WHERE ladegeraet = ? AND beginn < ? AND (ende IS NULL OR ende >= ?) ORDER BY beginn",
                         {id, bis, von}),
                 ZyklusAusZeile, FFehler);
}

TVerlaufsZyklus ZyklusAusZeile(const QSqlQuery &abfrage)
{
    TVerlaufsZyklus z;
    z.Beginn = abfrage.value(0).toLongLong();
    // A running cycle has no end in the database; it reads as 0.
    z.Ende = abfrage.value(1).isNull() ? 0 : abfrage.value(1).toLongLong();
    z.Dauer = abfrage.value(2).toLongLong();
    z.Energie = abfrage.value(3).toDouble();
    z.Ergebnis = TZyklusErgebnis(abfrage.value(4).toInt());
    z.Zuletzt = abfrage.value(5).toLongLong();
    return z;
}

// Bucket width in ms, at least 1, with eimer below 1 counted as 1; e.g. a day of 86,400,000 ms
// over 1500 buckets gives 57,600 ms.
TReihenverdichter::TReihenverdichter(qint64 von, qint64 bis, int eimer)
    : FVon(von)
    , FBreite(std::max(1.0, double(bis - von) / std::max(1, eimer)))
{
}

void TReihenverdichter::Fuege(qint64 zeit, double wert)
{
    // Times before FVon fall into bucket 0. Samples must arrive in time order: a change of bucket
    // closes the previous one, so a time that jumps back would open a second group for an earlier
    // bucket.
    const qint64 eimer = std::max<qint64>(0, qint64(std::floor(double(zeit - FVon) / FBreite)));
    if (eimer != FEimer) {
        Leere();
        FEimer = eimer;
    }
    const QPointF punkt(double(zeit), wert);
    // The first sample of a bucket is both its min and max; later ties keep the earlier point
    // because the comparisons are strict.
    if (FAnzahl == 0) {
        FErster = FMin = FMax = punkt;
    } else {
        if (wert < FMin.y())
            FMin = punkt;
        if (wert > FMax.y())
            FMax = punkt;
    }
    ++FAnzahl;
}

void TReihenverdichter::Leere()
{
    if (FAnzahl == 0)
        return;
    // Emits min and max in the order of their times, only one when both are the same point. E.g.
    // (10,5), (20,3), (30,8) give (20,3) then (30,8).
    const QPointF &a = FMin.x() <= FMax.x() ? FMin : FMax;
    const QPointF &b = FMin.x() <= FMax.x() ? FMax : FMin;
    FPunkte.append(a);
    if (b != a)
        FPunkte.append(b);
    FAnzahl = 0;
}

QList<QPointF> TReihenverdichter::Ergebnis()
{
    // Closes the last bucket, which no later Fuege would flush.
    Leere();
    return FPunkte;
}

QList<TPhasenband> Phasenbaender(TUSBKind art, const QList<TVerlaufsEreignis> &ereignisse,
                                 std::optional<int> phaseDavor, bool anwesendDavor, qint64 von, qint64 bis)
{
    QList<TPhasenband> baender;
    std::optional<int> phase = phaseDavor;
    bool anwesend = anwesendDavor;
    qint64 beginn = von;
    // Clamps to bis and adds a band only while the charger is present with a known phase, the
    // stretch is not empty and the phase's group is not Warten.
    const auto schliesse = [&](qint64 ende) {
        ende = std::min(ende, bis);
        if (!anwesend || !phase || ende <= beginn)
            return;
        const TPhasengruppe gruppe = Phasengruppe(art, *phase);
        if (gruppe != TPhasengruppe::Warten)
            baender.append({beginn, ende, *phase, gruppe});
    };
    for (const TVerlaufsEreignis &e : ereignisse) {
        // A phase change closes the running band and starts the next at the event, or at von for
        // an event before it.
        if (e.Art == TEreignisArt::Ladephase) {
            schliesse(e.Zeit);
            phase = e.Wert;
            beginn = std::max(e.Zeit, von);
        } else if (e.Art == TEreignisArt::Anwesenheit) {
            // Only a real change of presence counts, so a repeated report leaves the band alone;
            // returning presence restarts the band with the phase kept from before.
            if (e.Wert == 0 && anwesend) {
                schliesse(e.Zeit);
                anwesend = false;
            } else if (e.Wert != 0 && !anwesend) {
                anwesend = true;
                beginn = std::max(e.Zeit, von);
            }
        }
    }
    // Closes the band still open. E.g. phase 2 and present before von 0, bis 100, phase 3 at 40,
    // absent at 70: bands [0,40) and [40,70), unless a group is Warten.
    schliesse(bis);
    return baender;
}

TVerlaufsdaten LadeVerlauf(const QString &datei, const QString &seriennummer, qint64 von, qint64 bis, int punkte)
{
    TVerlaufsdaten d;
    d.Von = von;
    d.Bis = bis;
    TVerlaufsleser leser(datei);
    if (!leser.Offen()) {
        d.Fehler = leser.Fehler();
        return d;
    }
    const auto eintrag = leser.Finde(seriennummer);
    if (!eintrag) {
        d.Fehler = Uebersetze("Fuer dieses Ladegeraet ist kein Verlauf aufgezeichnet.");
        return d;
    }
    d.Ladegeraet = *eintrag;
    // All three series share one bucket grid, so their points line up in time.
    TReihenverdichter spannung(von, bis, punkte), strom(von, bis, punkte), temperatur(von, bis, punkte);
    // Latest time seen in samples or events; bands end there instead of at bis, so they do not
    // stretch past the last recorded data.
    qint64 letzte = von;
    leser.Messwerte(eintrag->Id, von, bis, [&](const TVerlaufsMesswert &m) {
        spannung.Fuege(m.Zeit, m.Spannung);
        strom.Fuege(m.Zeit, m.Strom);
        temperatur.Fuege(m.Zeit, m.Temperatur);
        letzte = std::max(letzte, m.Zeit);
        ++d.Messwerte;
    });
    d.Spannung = spannung.Ergebnis();
    d.Strom = strom.Ergebnis();
    d.Temperatur = temperatur.Ergebnis();
    d.Ereignisse = leser.Ereignisse(eintrag->Id, von, bis);
    d.Zyklen = leser.Zyklen(eintrag->Id, von, bis);
    for (const TVerlaufsEreignis &e : std::as_const(d.Ereignisse))
        letzte = std::max(letzte, e.Zeit);
    // The state before von: with no presence event before it the charger counts as absent, so a
    // band can start only at a presence event inside the period.
    const auto phase = leser.LetztesEreignisVor(eintrag->Id, TEreignisArt::Ladephase, von);
    const auto anwesenheit = leser.LetztesEreignisVor(eintrag->Id, TEreignisArt::Anwesenheit, von);
    d.Baender = Phasenbaender(eintrag->Art, d.Ereignisse, phase ? std::optional(phase->Wert) : std::nullopt,
                              anwesenheit && anwesenheit->Wert != 0, von, std::min(bis, letzte));
    return d;
}

} // namespace corvane

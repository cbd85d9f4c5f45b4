#pragma once

#include "history/ladephasen.h"
#include "history/verlaufsdaten.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QSqlQuery;

namespace corvane {

// The reading side of the history database: a read-only connection that
// looks chargers up and reads one charger's rows of a period. The recorder
// may write meanwhile (WAL: readers do not wait for it).
//
// Threads: built, used and destroyed on one thread.
class TVerlaufsleser {
public:
    explicit TVerlaufsleser(const QString &datei);
    ~TVerlaufsleser();
    TVerlaufsleser(const TVerlaufsleser &) = delete;
    TVerlaufsleser &operator=(const TVerlaufsleser &) = delete;

    // False with Fehler() when the file is missing or cannot be read.
    bool Offen() const { return FOffen; }
    QString Fehler() const { return FFehler; }

    // The charger with this serial now, or else the one that had it last.
    std::optional<TLadegeraetEintrag> Finde(const QString &seriennummer);

    // Rows of charger `id` with von <= time < bis, in time order.
    using TMesswertFolge = std::function<void(const TVerlaufsMesswert &)>;
    bool Messwerte(qint64 id, qint64 von, qint64 bis, const TMesswertFolge &folge);
    QList<TVerlaufsEreignis> Ereignisse(qint64 id, qint64 von, qint64 bis);
    // Cycles that overlap the period, by their start.
    QList<TVerlaufsZyklus> Zyklen(qint64 id, qint64 von, qint64 bis);
    // The last event of `art` before `zeit`.
    std::optional<TVerlaufsEreignis> LetztesEreignisVor(qint64 id, TEreignisArt art, qint64 zeit);

private:
    QString FVerbindung;
    bool FOffen = false;
    QString FFehler;
};

// A cycle from a row of the columns beginn, ende, dauer, energie, ergebnis, zuletzt.
TVerlaufsZyklus ZyklusAusZeile(const QSqlQuery &abfrage);

// Reduces a series to at most two points (its lowest and highest) per
// bucket of equal width across [von, bis), kept in time order, so that a year
// of samples plots as fast as a day.
class TReihenverdichter {
public:
    TReihenverdichter(qint64 von, qint64 bis, int eimer);
    void Fuege(qint64 zeit, double wert);
    QList<QPointF> Ergebnis();

private:
    void Leere();

    qint64 FVon;
    double FBreite;
    qint64 FEimer = -1;
    QPointF FErster, FMin, FMax;
    int FAnzahl = 0;
    QList<QPointF> FPunkte;
};

// A stretch of time in one charge phase.
struct TPhasenband {
    qint64 Von = 0;
    qint64 Bis = 0;
    int Phase = 0;
    TPhasengruppe Gruppe = TPhasengruppe::Warten;
    friend bool operator==(const TPhasenband &, const TPhasenband &) = default;
};

// What the history window shows for one charger and one period.
struct TVerlaufsdaten {
    TLadegeraetEintrag Ladegeraet;
    qint64 Von = 0;
    qint64 Bis = 0;
    // x = ms since 1970 UTC
    QList<QPointF> Spannung, Strom, Temperatur;
    qint64 Messwerte = 0; // samples read
    QList<TPhasenband> Baender;
    QList<TVerlaufsZyklus> Zyklen;
    QList<TVerlaufsEreignis> Ereignisse;
    QString Fehler; // set when nothing could be read
};

// Reads one charger's period from `datei`; the series keep at most 2 x
// `punkte` points each.
TVerlaufsdaten LadeVerlauf(const QString &datei, const QString &seriennummer, qint64 von, qint64 bis,
                           int punkte = 1500);

// The phase bands within [von, bis) from the phase and presence events of
// that stretch (in time order) and the phase and presence before it. Waiting
// for a battery and times without an answering charger get no band.
QList<TPhasenband> Phasenbaender(TUSBKind art, const QList<TVerlaufsEreignis> &ereignisse,
                                 std::optional<int> phaseDavor, bool anwesendDavor, qint64 von, qint64 bis);

} // namespace corvane

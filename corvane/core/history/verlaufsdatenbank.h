#pragma once

#include "history/verlaufsdaten.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// The writing side of the history database (SQLite in WAL mode): opens or
// creates it and brings its schema forward, writes batches of rows in one
// transaction each, prunes old rows. A file that is not a database or whose
// structure is damaged is moved aside and a new one started.
//
// Threads: built, used and destroyed on one thread (the recorder's); its
// connection belongs to that thread.
class TVerlaufsdatenbank {
public:
    static constexpr int Schemaversion = 1;

    explicit TVerlaufsdatenbank(QString datei);
    ~TVerlaufsdatenbank();
    TVerlaufsdatenbank(const TVerlaufsdatenbank &) = delete;
    TVerlaufsdatenbank &operator=(const TVerlaufsdatenbank &) = delete;

    // Opens, moving a damaged file aside first when needed. False with
    // Fehler() when the database cannot be used (folder not writable, newer
    // schema, disk full ...).
    bool Oeffne();
    bool Offen() const { return FOffen; }
    void Schliesse();

    // All rows in one transaction; on an error nothing of it stays.
    bool Schreibe(const std::vector<TVerlaufsZeile> &zeilen);
    // Deletes events and samples before `grenze` and cycles that ended before it.
    bool Bereinige(qint64 grenze);
    // The running cycle of a charger, if the database holds one.
    std::optional<TVerlaufsZyklus> OffenerZyklus(const QString &seriennummer);

    QString Fehler() const { return FFehler; }
    // The last error says the file is damaged: Oeffne() after Schliesse()
    // starts a new one (see LegeBeiseite).
    bool Beschaedigt() const { return FBeschaedigt; }
    // Moves the file and its journal aside as "<datei>.defekt-<time>";
    // returns the new name, empty when that failed.
    QString LegeBeiseite();

    // Test seams: SQLite's own answer to a full disk or a read-only one.
    void SetzeVoll(bool voll);
    void SetzeSchreibgeschuetzt(bool schreibgeschuetzt);

    QString Datei() const { return FDatei; }

private:
    bool Pruefe(bool ok, const QSqlQuery &abfrage);
    bool Fuehreaus(const QString &sql);
    bool Einrichten();
    // Runs `arbeit` in a transaction: committed when it returns true, else rolled back.
    bool Transaktion(const std::function<bool()> &arbeit);
    std::optional<qint64> Id(const QString &seriennummer);
    bool SchreibeZeile(const zeile::Ladegeraet &z);
    bool SchreibeZeile(const zeile::Ereignis &z);
    bool SchreibeZeile(const zeile::Messwert &z);
    bool SchreibeZeile(const zeile::Zyklus &z);
    bool SchreibeZeile(const zeile::Serienwechsel &z);
    void Merke(const QSqlError &fehler);

    QString FDatei;
    QString FVerbindung;
    bool FOffen = false;
    QString FFehler;
    bool FBeschaedigt = false;
    QHash<QString, qint64> FIds; // serial -> charger id, as committed
    std::optional<QSqlQuery> FEreignis, FMesswert, FZyklus, FLadegeraet, FIdSuche;
};

} // namespace corvane

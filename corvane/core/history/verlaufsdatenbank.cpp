/*
 * Stores history rows in an SQLite file through Qt SQL, under a connection name that is new for
 * each open. Oeffne checks the file header, opens the file, switches to WAL, brings the schema up
 * to Schemaversion by user_version, and prepares the statements that are reused. Schliesse
 * destroys those statements before it removes the connection. Schreibe writes a batch in one
 * transaction, sending each row kind to its own SchreibeZeile overload. Charger ids are cached in
 * FIds by Id, and the cache is cleared on rollback and close. The last error is kept in FFehler,
 * and FBeschaedigt marks a bad file so the caller can set it aside with LegeBeiseite.
 */
#include "history/verlaufsdatenbank.h"

#include "history/verlaufsleser.h"
#include "history/verlaufslog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <atomic>
#include <cmath>

namespace corvane {

namespace {

// SQLite's primary result codes that say the file itself is bad.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADb = 26;

// A schema version paired with the statements that reach it. The statements are a pointer and
// count, so the table can stay constexpr.
struct TMigration {
    int Version;
    const char *const *Anweisungen;
    int Anzahl;
};

// Creates the whole schema. Cycles are keyed by charger and beginn, so repeated writes of a
// running cycle update one row. ende stays NULL while the cycle runs.
constexpr const char *Version1[] = {
    "CREATE TABLE ladegeraet (id INTEGER PRIMARY KEY, seriennummer TEXT NOT NULL UNIQUE, "
    "bezeichnung TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '', art INTEGER NOT NULL DEFAULT 5, "
    "softwareversion INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE fruehere_seriennummer (seriennummer TEXT NOT NULL, ladegeraet INTEGER NOT NULL, "
    "bis INTEGER NOT NULL)",
    "CREATE INDEX fruehere_seriennummer_suche ON fruehere_seriennummer (seriennummer)",
    "CREATE TABLE ereignis (ladegeraet INTEGER NOT NULL, zeit INTEGER NOT NULL, art INTEGER NOT NULL, "
    "wert INTEGER NOT NULL, text TEXT)",
    "CREATE INDEX ereignis_zeit ON ereignis (ladegeraet, zeit)",
    // Measurements in thousandths (mV, mA, m°C): integers take a third of the room of doubles.
    "CREATE TABLE messwert (ladegeraet INTEGER NOT NULL, zeit INTEGER NOT NULL, phase INTEGER NOT NULL, "
    "spannung INTEGER NOT NULL, strom INTEGER NOT NULL, temperatur INTEGER NOT NULL)",
    "CREATE INDEX messwert_zeit ON messwert (ladegeraet, zeit)",
    "CREATE TABLE zyklus (ladegeraet INTEGER NOT NULL, beginn INTEGER NOT NULL, ende INTEGER, "
    "dauer INTEGER NOT NULL, energie REAL NOT NULL, ergebnis INTEGER NOT NULL, zuletzt INTEGER NOT NULL, "
    "PRIMARY KEY (ladegeraet, beginn))",
};

// Each step takes a database of the version before it to its own.
constexpr TMigration Migrationen[] = {
    {1, Version1, int(std::size(Version1))},
};

// Rounds to the nearest integer, halves away from zero: 12.3456 V becomes 12346 mV.
qint64 Tausendstel(double wert) { return std::llround(wert * 1000.0); }

// A null QString binds as NULL; the text columns want an empty text.
QString Text(const QString &text) { return text.isNull() ? QString(QLatin1String("")) : text; }

// The atomic counter gives each open a distinct name, also across threads, starting at suffix 1. A
// fresh open thus never meets a connection name still registered.
QString NeueVerbindung()
{
    static std::atomic<int> zaehler{0};
    return QStringLiteral("corvane.verlauf.schreiben.%1").arg(++zaehler);
}

// A missing or empty file passes because SQLite creates a database there. An unreadable file
// passes so that open reports the reason. Otherwise the first 16 bytes must equal SQLite's file
// header string.
bool IstSqliteDatei(const QString &pfad)
{
    QFile datei(pfad);
    if (!datei.exists() || datei.size() == 0)
        return true;
    if (!datei.open(QIODevice::ReadOnly))
        return true; // SQLite reports why it cannot open it
    return datei.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

TVerlaufsdatenbank::TVerlaufsdatenbank(QString datei)
    : FDatei(std::move(datei))
{
}

TVerlaufsdatenbank::~TVerlaufsdatenbank() { Schliesse(); }

// The native code arrives as text, and a non-numeric one converts to 0. Every call resets
// FBeschaedigt, and only the two codes above set it.
void TVerlaufsdatenbank::Merke(const QSqlError &fehler)
{
    FFehler = fehler.text();
    const int code = fehler.nativeErrorCode().toInt();
    FBeschaedigt = code == SqliteCorrupt || code == SqliteNotADb;
}

// Returns ok unchanged so checks can chain inside conditions; the error is recorded only on
// failure.
bool TVerlaufsdatenbank::Pruefe(bool ok, const QSqlQuery &abfrage)
{
    if (!ok)
        Merke(abfrage.lastError());
    return ok;
}

bool TVerlaufsdatenbank::Fuehreaus(const QString &sql)
{
    // database with open false only looks up the connection, so this requires Oeffne to have
    // succeeded.
    QSqlQuery abfrage(QSqlDatabase::database(FVerbindung, false));
    return Pruefe(abfrage.exec(sql), abfrage);
}

bool TVerlaufsdatenbank::Oeffne()
{
    // Closing first lets Oeffne be called again on an open object; the error state of the earlier
    // attempt is reset.
    Schliesse();
    FFehler.clear();
    FBeschaedigt = false;
    QDir().mkpath(QFileInfo(FDatei).absolutePath());
    // A file that is not SQLite is reported as damaged without being opened, so the caller can
    // move it aside.
    if (!IstSqliteDatei(FDatei)) {
        FFehler = QStringLiteral("not an SQLite database");
        FBeschaedigt = true;
        return false;
    }
    FVerbindung = NeueVerbindung();
    {
        // The handle lives in its own block and is emptied before removeDatabase on failure,
        // because Qt warns when a connection is removed while a handle still uses it. Locks held
        // by other connections are waited on for up to 5000 ms.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FVerbindung);
        db.setDatabaseName(FDatei);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            Merke(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FVerbindung);
            return false;
        }
    }
    FOffen = true;
    // The caller sees the error Einrichten gave, restored after the close.
    if (!Einrichten()) {
        const QString fehler = FFehler;
        const bool beschaedigt = FBeschaedigt;
        Schliesse();
        FFehler = fehler;
        FBeschaedigt = beschaedigt;
        return false;
    }
    // No QSqlDatabase handle of our own stays alive here: Schliesse removes the connection.
    const auto bereite = [&](std::optional<QSqlQuery> &abfrage, const char *sql) {
        abfrage.emplace(QSqlDatabase::database(FVerbindung, false));
        return Pruefe(abfrage->prepare(QLatin1String(sql)), *abfrage);
    };
    // Both upserts keep the row and its id. A cycle's write updates everything but beginn, and a
    // charger's write updates its descriptive columns only.
    if (!bereite(FEreignis, "INSERT INTO ereignis VALUES (?, ?, ?, ?, ?)")
        || !bereite(FMesswert, "INSERT INTO messwert VALUES (?, ?, ?, ?, ?, ?)")
        || !bereite(FZyklus, "INSERT INTO zyklus VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (ladegeraet, beginn) "
                             "DO UPDATE SET ende = excluded.ende, dauer = excluded.dauer, "
                             "energie = excluded.energie, ergebnis = excluded.ergebnis, zuletzt = excluded.zuletzt")
        || !bereite(FLadegeraet, "INSERT INTO ladegeraet (seriennummer, bezeichnung, name, art, softwareversion) "
                                 "VALUES (?, ?, ?, ?, ?) ON CONFLICT (seriennummer) DO UPDATE SET "
                                 "bezeichnung = excluded.bezeichnung, name = excluded.name, art = excluded.art, "
                                 "softwareversion = excluded.softwareversion")
        || !bereite(FIdSuche, "SELECT id FROM ladegeraet WHERE seriennummer = ?")) {
        const QString fehler = FFehler;
        Schliesse();
        FFehler = fehler;
        return false;
    }
    return true;
}

bool TVerlaufsdatenbank::Einrichten()
{
    QSqlQuery abfrage(QSqlDatabase::database(FVerbindung, false));
    if (!Pruefe(abfrage.exec(QStringLiteral("PRAGMA journal_mode = WAL")), abfrage))
        return false;
    if (!abfrage.next() || abfrage.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        FFehler = QStringLiteral("the database cannot be switched to WAL mode");
        return false;
    }
    // WAL with NORMAL keeps every committed transaction through a crash of the
    // process; only a power loss may cost the last ones.
    if (!Fuehreaus(QStringLiteral("PRAGMA synchronous = NORMAL")))
        return false;
    // A new file reports version 0 and so runs every migration. finish releases the read before
    // the migration transaction begins.
    if (!Pruefe(abfrage.exec(QStringLiteral("PRAGMA user_version")), abfrage) || !abfrage.next())
        return false;
    const int version = abfrage.value(0).toInt();
    abfrage.finish();
    if (version > Schemaversion) {
        FFehler = QStringLiteral("the database has schema version %1, newer than this program's %2")
                      .arg(version)
                      .arg(Schemaversion);
        return false;
    }
    if (version == Schemaversion)
        return true;
    // One transaction covers all steps and the version bump, so a failed statement leaves the old
    // version and schema untouched. Steps at or below the current version are skipped: from 0,
    // step 1 runs and user_version becomes Schemaversion.
    const bool migriert = Transaktion([&] {
        for (const TMigration &schritt : Migrationen) {
            if (schritt.Version <= version)
                continue;
            for (int i = 0; i < schritt.Anzahl; ++i)
                if (!Fuehreaus(QLatin1String(schritt.Anweisungen[i])))
                    return false;
        }
        return Fuehreaus(QStringLiteral("PRAGMA user_version = %1").arg(Schemaversion));
    });
    if (!migriert)
        return false;
    qCInfo(lcVerlauf) << "history database" << FDatei << "brought from schema" << version << "to" << Schemaversion;
    return true;
}

// Statements go first because they hold the connection. Ids are forgotten because they belong to
// this file. Without a connection it returns after that, so repeated calls do nothing more.
void TVerlaufsdatenbank::Schliesse()
{
    FEreignis.reset();
    FMesswert.reset();
    FZyklus.reset();
    FLadegeraet.reset();
    FIdSuche.reset();
    FIds.clear();
    if (FVerbindung.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(FVerbindung, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FVerbindung);
    FVerbindung.clear();
    FOffen = false;
}

// Closes, then renames the file with the suffix ".defekt-" and the local time as yyyyMMdd-HHmmss.
// If that name is taken, "-2", "-3" and so on are tried up to 999. An empty result means the
// rename failed. The object is closed afterwards and needs Oeffne again.
QString TVerlaufsdatenbank::LegeBeiseite()
{
    Schliesse();
    const QString basis = FDatei + QStringLiteral(".defekt-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString ziel = basis;
    for (int n = 2; QFile::exists(ziel) && n < 1000; ++n)
        ziel = basis + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(FDatei, ziel))
        return {};
    // The journal belongs to the file: it goes along, or a new file would replay it.
    for (const char *anhang : {"-wal", "-shm"}) {
        const QString teil = FDatei + QLatin1String(anhang);
        if (QFile::exists(teil) && !QFile::rename(teil, ziel + QLatin1String(anhang)))
            QFile::remove(teil);
    }
    return ziel;
}

// Full fixes the page limit at the current page count, so further growth fails. Not full raises
// the limit again. Both do nothing while closed.
void TVerlaufsdatenbank::SetzeVoll(bool voll)
{
    if (!FOffen)
        return;
    QSqlQuery abfrage(QSqlDatabase::database(FVerbindung, false));
    if (voll && abfrage.exec(QStringLiteral("PRAGMA page_count")) && abfrage.next())
        Fuehreaus(QStringLiteral("PRAGMA max_page_count = %1").arg(abfrage.value(0).toLongLong()));
    else if (!voll)
        Fuehreaus(QStringLiteral("PRAGMA max_page_count = 1073741823"));
}

// query_only lets reads go on while every write fails.
void TVerlaufsdatenbank::SetzeSchreibgeschuetzt(bool schreibgeschuetzt)
{
    if (FOffen)
        Fuehreaus(QStringLiteral("PRAGMA query_only = %1").arg(schreibgeschuetzt ? 1 : 0));
}

// Rolls back when the work returns false or the commit fails. Only when no error was recorded yet
// does the database's error get kept, so the first cause survives. Ids are cleared because charger
// rows inserted inside are undone.
bool TVerlaufsdatenbank::Transaktion(const std::function<bool()> &arbeit)
{
    QSqlDatabase db = QSqlDatabase::database(FVerbindung, false);
    if (!db.transaction()) {
        Merke(db.lastError());
        return false;
    }
    if (arbeit() && db.commit())
        return true;
    if (db.lastError().isValid() && FFehler.isEmpty())
        Merke(db.lastError());
    db.rollback();
    FIds.clear(); // ids handed out in this transaction are gone
    return false;
}

// All rows or none. std::visit sends each alternative to its overload, and an empty batch commits
// and returns true.
bool TVerlaufsdatenbank::Schreibe(const std::vector<TVerlaufsZeile> &zeilen)
{
    if (!FOffen)
        return false;
    FFehler.clear();
    return Transaktion([&] {
        for (const TVerlaufsZeile &z : zeilen)
            if (!std::visit([this](const auto &teil) { return SchreibeZeile(teil); }, z))
                return false;
        return true;
    });
}

// Looks in the cache first, then the table. An unknown serial gets a bare row with the column
// defaults, which a later charger row fills in. The select is finished before the insert so its
// cursor is released.
std::optional<qint64> TVerlaufsdatenbank::Id(const QString &seriennummer)
{
    const auto bekannt = FIds.constFind(seriennummer);
    if (bekannt != FIds.constEnd())
        return *bekannt;
    FIdSuche->bindValue(0, seriennummer);
    if (!Pruefe(FIdSuche->exec(), *FIdSuche))
        return std::nullopt;
    qint64 id = 0;
    if (FIdSuche->next()) {
        id = FIdSuche->value(0).toLongLong();
        FIdSuche->finish();
    } else {
        FIdSuche->finish();
        QSqlQuery neu(QSqlDatabase::database(FVerbindung, false));
        neu.prepare(QStringLiteral("INSERT INTO ladegeraet (seriennummer) VALUES (?)"));
        neu.bindValue(0, seriennummer);
        if (!Pruefe(neu.exec(), neu))
            return std::nullopt;
        id = neu.lastInsertId().toLongLong();
    }
    FIds.insert(seriennummer, id);
    return id;
}

// The upsert keeps the id, so rows already written for this charger stay attached to it.
bool TVerlaufsdatenbank::SchreibeZeile(const zeile::Ladegeraet &z)
{
    FLadegeraet->bindValue(0, z.Seriennummer);
    FLadegeraet->bindValue(1, Text(z.Bezeichnung));
    FLadegeraet->bindValue(2, Text(z.Name));
    FLadegeraet->bindValue(3, int(z.Art));
    FLadegeraet->bindValue(4, z.Softwareversion);
    return Pruefe(FLadegeraet->exec(), *FLadegeraet);
}

bool TVerlaufsdatenbank::SchreibeZeile(const zeile::Ereignis &z)
{
    const auto id = Id(z.Seriennummer);
    if (!id)
        return false;
    FEreignis->bindValue(0, *id);
    FEreignis->bindValue(1, z.Wert.Zeit);
    FEreignis->bindValue(2, int(z.Wert.Art));
    FEreignis->bindValue(3, z.Wert.Wert);
    // A null text is stored as SQL NULL, unlike the charger's text columns, which get empty text.
    FEreignis->bindValue(4, z.Wert.Text.isNull() ? QVariant() : QVariant(z.Wert.Text));
    return Pruefe(FEreignis->exec(), *FEreignis);
}

bool TVerlaufsdatenbank::SchreibeZeile(const zeile::Messwert &z)
{
    const auto id = Id(z.Seriennummer);
    if (!id)
        return false;
    FMesswert->bindValue(0, *id);
    FMesswert->bindValue(1, z.Wert.Zeit);
    FMesswert->bindValue(2, z.Wert.Phase);
    FMesswert->bindValue(3, Tausendstel(z.Wert.Spannung));
    FMesswert->bindValue(4, Tausendstel(z.Wert.Strom));
    FMesswert->bindValue(5, Tausendstel(z.Wert.Temperatur));
    return Pruefe(FMesswert->exec(), *FMesswert);
}

bool TVerlaufsdatenbank::SchreibeZeile(const zeile::Zyklus &z)
{
    const auto id = Id(z.Seriennummer);
    if (!id)
        return false;
    const TVerlaufsZyklus &c = z.Wert;
    FZyklus->bindValue(0, *id);
    FZyklus->bindValue(1, c.Beginn);
    // ende stays NULL while the cycle runs, so Bereinige never deletes a running cycle.
    FZyklus->bindValue(2, c.Ergebnis == TZyklusErgebnis::Laeuft ? QVariant() : QVariant(c.Ende));
    FZyklus->bindValue(3, c.Dauer);
    FZyklus->bindValue(4, c.Energie);
    FZyklus->bindValue(5, int(c.Ergebnis));
    FZyklus->bindValue(6, c.Zuletzt);
    return Pruefe(FZyklus->exec(), *FZyklus);
}

// suche looks ids up without inserting, unlike Id. With no old row, the new serial simply gets its
// own id. With both rows, the new one's history merges into the old id. In every other case the
// old row takes the new serial, keeping its id and history.
bool TVerlaufsdatenbank::SchreibeZeile(const zeile::Serienwechsel &z)
{
    if (z.Alt == z.Neu)
        return true;
    QSqlDatabase db = QSqlDatabase::database(FVerbindung, false);
    const auto suche = [&](const QString &serial) -> std::optional<qint64> {
        FIdSuche->bindValue(0, serial);
        if (!FIdSuche->exec() || !FIdSuche->next())
            return std::nullopt;
        const qint64 id = FIdSuche->value(0).toLongLong();
        FIdSuche->finish();
        return id;
    };
    const auto alt = suche(z.Alt);
    if (!alt) {
        // Nothing recorded under the old serial: the new one starts afresh.
        return Id(z.Neu).has_value();
    }
    const auto neu = suche(z.Neu);
    const auto aendere = [&](const QString &sql, std::initializer_list<QVariant> werte) {
        QSqlQuery abfrage(db);
        abfrage.prepare(sql);
        int i = 0;
        for (const QVariant &w : werte)
            abfrage.bindValue(i++, w);
        return Pruefe(abfrage.exec(), abfrage);
    };
    // UPDATE OR IGNORE skips cycles whose charger and beginn already exist under the old id, and
    // the DELETE after it removes those leftovers. The descriptive columns come from the newer
    // row. The new row itself is deleted so the rename below does not break the UNIQUE serial.
    if (neu && *neu != *alt) {
        // Rows written under the new serial before the change was announced
        // join the charger's history; its identity is the newer one.
        const char *tabellen[] = {"UPDATE ereignis SET ladegeraet = ? WHERE ladegeraet = ?",
                                  "UPDATE messwert SET ladegeraet = ? WHERE ladegeraet = ?",
                                  "UPDATE OR IGNORE zyklus SET ladegeraet = ? WHERE ladegeraet = ?",
                                  "UPDATE fruehere_seriennummer SET ladegeraet = ? WHERE ladegeraet = ?"};
        for (const char *sql : tabellen)
            if (!aendere(QLatin1String(sql), {*alt, *neu}))
                return false;
        if (!aendere(QStringLiteral("UPDATE ladegeraet SET (bezeichnung, name, art, softwareversion) = "
                                    "(SELECT bezeichnung, name, art, softwareversion FROM ladegeraet WHERE id = ?) "
                                    "WHERE id = ?"),
                     {*neu, *alt})
            || !aendere(QStringLiteral("DELETE FROM zyklus WHERE ladegeraet = ?"), {*neu})
            || !aendere(QStringLiteral("DELETE FROM ladegeraet WHERE id = ?"), {*neu}))
            return false;
    }
    // The old serial is kept with its end time, and an event with text such as "A -> B" and value
    // 0 records the change.
    if (!aendere(QStringLiteral("UPDATE ladegeraet SET seriennummer = ? WHERE id = ?"), {z.Neu, *alt})
        || !aendere(QStringLiteral("INSERT INTO fruehere_seriennummer VALUES (?, ?, ?)"), {z.Alt, *alt, z.Zeit})
        || !aendere(QStringLiteral("INSERT INTO ereignis VALUES (?, ?, ?, 0, ?)"),
                    {*alt, z.Zeit, int(TEreignisArt::Seriennummer), z.Alt + QStringLiteral(" -> ") + z.Neu}))
        return false;
    // The cache follows the rename, so later rows under the new serial map to the kept id.
    FIds.remove(z.Alt);
    FIds.insert(z.Neu, *alt);
    return true;
}

// In one transaction, deletes samples and events older than grenze, and finished cycles that ended
// before it. Running cycles, charger rows and earlier serials stay.
bool TVerlaufsdatenbank::Bereinige(qint64 grenze)
{
    if (!FOffen)
        return false;
    FFehler.clear();
    return Transaktion([&] {
        const char *anweisungen[] = {
            "DELETE FROM messwert WHERE ladegeraet IN (SELECT id FROM ladegeraet) AND zeit < ?",
            "DELETE FROM ereignis WHERE ladegeraet IN (SELECT id FROM ladegeraet) AND zeit < ?",
            "DELETE FROM zyklus WHERE ende IS NOT NULL AND ende < ?",
        };
        for (const char *sql : anweisungen) {
            QSqlQuery abfrage(QSqlDatabase::database(FVerbindung, false));
            abfrage.prepare(QLatin1String(sql));
            abfrage.bindValue(0, grenze);
            if (!Pruefe(abfrage.exec(), abfrage))
                return false;
        }
        return true;
    });
}

// Returns the newest cycle of that serial still marked running (ergebnis 0), with its columns in
// the order ZyklusAusZeile is given them. It returns nullopt while closed, on error, or when there
// is none.
std::optional<TVerlaufsZyklus> TVerlaufsdatenbank::OffenerZyklus(const QString &seriennummer)
{
    if (!FOffen)
        return std::nullopt;
    QSqlQuery abfrage(QSqlDatabase::database(FVerbindung, false));
    abfrage.prepare(QStringLiteral("SELECT z.beginn, z.ende, z.dauer, z.energie, z.ergebnis, z.zuletzt FROM zyklus z "
                                   "JOIN ladegeraet l ON l.id = z.ladegeraet "
                                   "WHERE l.seriennummer = ? AND z.ergebnis = 0 ORDER BY z.beginn DESC LIMIT 1"));
    abfrage.bindValue(0, seriennummer);
    if (!Pruefe(abfrage.exec(), abfrage) || !abfrage.next())
        return std::nullopt;
    return ZyklusAusZeile(abfrage);
}

} // namespace corvane

/*
 * Turns one charger's stored history into CSV. SchreibeVerlaufCsv opens a TVerlaufsleser, looks
 * the serial up, loads the period's events and cycles into lists and streams its samples through a
 * callback, merging all three into one time-ordered run of rows. TSchreiber formats each row,
 * quoting free text with Feld, and collects UTF-8 bytes in a buffer that it writes to the device
 * every 64 KiB and once more at the end. LeseZeitpunkt separately turns a command-line date or
 * time into ms since 1970 UTC for the period bounds.
 */
#include "history/verlaufsexport.h"

#include "history/ladephasen.h"
#include "history/verlaufsleser.h"

#include <QIODevice>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace corvane {

namespace {

// The column order here must match the order Zeile assembles: time, type, serial, code, text,
// three sample columns, three cycle columns.
constexpr char Kopfzeile[] =
    "Zeit,Typ,Seriennummer,Code,Bezeichnung,Spannung_V,Strom_A,Temperatur_C,Ende,Dauer_s,Energie_Wh\n";

// A field as RFC 4180 wants it: quoted when it holds a separator, a quote or a line break.
QString Feld(const QString &text)
{
    // Text without any of these four characters is returned as is; otherwise each quote is doubled
    // and the whole is wrapped in quotes, e.g. Fehler "E3" becomes "Fehler ""E3""".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString zitiert = text;
    zitiert.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + zitiert + QLatin1Char('"');
}

// Fixed-point with `stellen` decimals; QString::number ignores the locale, so the separator is a
// point, e.g. 12.3456 with 3 gives 12.346.
QString Zahl(double wert, int stellen) { return QString::number(wert, 'f', stellen); }

// Holds references to the device, the charger entry and the zone, so it must not outlive them; FOk
// stays false after the first failed write.
class TSchreiber {
public:
    TSchreiber(QIODevice &ziel, const TLadegeraetEintrag &eintrag, const QTimeZone &zone)
        : FZiel(ziel)
        , FEintrag(eintrag)
        , FZone(zone)
        , FMitPhase(Verlaufsumfang(eintrag.Art, eintrag.Softwareversion).Phase)
    {
        // The header is buffered first, so a period without any rows still yields a file with the
        // header line.
        FPuffer.append(Kopfzeile);
    }

    QString Zeit(qint64 ms) const { return QDateTime::fromMSecsSinceEpoch(ms, FZone).toString(Qt::ISODate); }

    // The defaults ",," stand for three empty columns each; code, `messwerte` and `zyklus` are
    // inserted verbatim, so only numbers belong there, while the serial and `bezeichnung` pass
    // through Feld.
    void Zeile(qint64 zeit, const char *typ, const QString &code, const QString &bezeichnung,
               const QString &messwerte = QStringLiteral(",,"), const QString &zyklus = QStringLiteral(",,"))
    {
        const QString zeile = Zeit(zeit) + QLatin1Char(',') + QLatin1String(typ) + QLatin1Char(',')
                              + Feld(FEintrag.Seriennummer) + QLatin1Char(',') + code + QLatin1Char(',')
                              + Feld(bezeichnung) + QLatin1Char(',') + messwerte + QLatin1Char(',') + zyklus
                              + QLatin1Char('\n');
        FPuffer.append(zeile.toUtf8());
        // Flushes once the buffer reaches 1 << 16 = 65536 bytes, so memory stays bounded however
        // many samples the period holds.
        if (FPuffer.size() >= 1 << 16)
            Leere();
    }

    void Messwert(const TVerlaufsMesswert &m)
    {
        // When the charger's scope has no phase, Code and Bezeichnung stay empty instead of
        // showing a bare number.
        Zeile(m.Zeit, "Messwert", FMitPhase ? QString::number(m.Phase) : QString(),
              FMitPhase ? Phasenname(FEintrag.Art, m.Phase, false) : QString(),
              Zahl(m.Spannung, 3) + QLatin1Char(',') + Zahl(m.Strom, 3) + QLatin1Char(',') + Zahl(m.Temperatur, 3));
    }

    void Ereignis(const TVerlaufsEreignis &e)
    {
        const QString art = EreignisartName(e.Art, false);
        // The Typ column is the German event-type name; serial changes carry no numeric code, so
        // their Code stays empty and only the text from EreignisWert describes them.
        Zeile(e.Zeit, art.toLatin1().constData(),
              e.Art == TEreignisArt::Seriennummer ? QString() : QString::number(e.Wert),
              EreignisWert(e, FEintrag.Art, FEintrag.Softwareversion, false));
    }

    void Zyklus(const TVerlaufsZyklus &z)
    {
        // A running cycle gets an empty Ende; Dauer goes from ms to whole seconds, e.g. 90500 ms
        // gives llround(90.5) = 91.
        Zeile(z.Beginn, "Ladezyklus", QString::number(int(z.Ergebnis)), ZyklusErgebnisName(z.Ergebnis, false),
              QStringLiteral(",,"),
              (z.Ergebnis == TZyklusErgebnis::Laeuft ? QString() : Zeit(z.Ende)) + QLatin1Char(',')
                  + QString::number(std::llround(double(z.Dauer) / 1000.0)) + QLatin1Char(',') + Zahl(z.Energie, 1));
    }

    bool Leere()
    {
        if (!FOk)
            return false;
        // A short write counts as a failure just like an error; the buffer is cleared after each
        // attempt.
        FOk = FZiel.write(FPuffer) == FPuffer.size();
        FPuffer.clear();
        return FOk;
    }

private:
    QIODevice &FZiel;
    const TLadegeraetEintrag &FEintrag;
    const QTimeZone &FZone;
    const bool FMitPhase;
    QByteArray FPuffer;
    bool FOk = true;
};

} // namespace

TExportergebnis SchreibeVerlaufCsv(const TVerlaufsexport &auftrag, QIODevice &ziel, QString *fehler)
{
    // Copies the reason only when the caller asked for one, then passes the result through.
    const auto melde = [fehler](TExportergebnis ergebnis, const QString &text) {
        if (fehler)
            *fehler = text;
        return ergebnis;
    };
    TVerlaufsleser leser(auftrag.Datei);
    if (!leser.Offen())
        return melde(TExportergebnis::KeinVerlauf, leser.Fehler());
    const auto eintrag = leser.Finde(auftrag.Seriennummer);
    // A serial the database does not know leaves leser.Fehler() empty, since Finde records only
    // query failures.
    if (!eintrag)
        return melde(TExportergebnis::KeinLadegeraet, leser.Fehler());

    // Events and cycles are held in memory, while the samples, the bulk of the data, are streamed
    // one by one below.
    const QList<TVerlaufsEreignis> ereignisse = leser.Ereignisse(eintrag->Id, auftrag.Von, auftrag.Bis);
    const QList<TVerlaufsZyklus> zyklen = leser.Zyklen(eintrag->Id, auftrag.Von, auftrag.Bis);
    TSchreiber schreiber(ziel, *eintrag, auftrag.Zone);
    // Events, then samples, then cycles of one moment: the phase change comes
    // before the sample it causes, and the sample before the cycle it opens.
    qsizetype e = 0, z = 0;
    // Writes each pending event with time <= zeit and each cycle begun strictly before zeit, an
    // event first when it is not later than the cycle's start. Example: event, sample and cycle
    // all at 1000 — the event goes out before the sample, the cycle only at the next sample or the
    // final call. Cycles begun before Von precede every event, so they are written ahead of the
    // first row.
    const auto vor = [&](qint64 zeit) {
        for (;;) {
            const bool ereignis = e < ereignisse.size() && ereignisse[e].Zeit <= zeit;
            const bool zyklus = z < zyklen.size() && zyklen[z].Beginn < zeit;
            if (ereignis && (!zyklus || ereignisse[e].Zeit <= zyklen[z].Beginn))
                schreiber.Ereignis(ereignisse[e++]);
            else if (zyklus)
                schreiber.Zyklus(zyklen[z++]);
            else
                break;
        }
    };
    // Each sample first drains everything that belongs before it, so one pass over the samples
    // keeps the whole output in time order.
    const bool gelesen = leser.Messwerte(eintrag->Id, auftrag.Von, auftrag.Bis, [&](const TVerlaufsMesswert &m) {
        vor(m.Zeit);
        schreiber.Messwert(m);
    });
    // On a read failure the buffer is not flushed; bytes already flushed at 64 KiB remain on the
    // device.
    if (!gelesen)
        return melde(TExportergebnis::KeinVerlauf, leser.Fehler());
    // The largest possible time drains all events and cycles left after the last sample.
    vor(std::numeric_limits<qint64>::max());
    // The final flush writes the rest; its failure, or any earlier one, is reported with the
    // device's error text.
    if (!schreiber.Leere())
        return melde(TExportergebnis::Schreibfehler, ziel.errorString());
    return TExportergebnis::Ok;
}

std::optional<qint64> LeseZeitpunkt(const QString &text, bool ende, const QTimeZone &zone)
{
    // Both patterns are built once and check only shape, so out-of-range values such as month 13
    // or hour 25 are caught by QDate and QTime below.
    static const QRegularExpression tag(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    static const QRegularExpression zeitpunkt(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?(Z|[+-]\d{2}:\d{2})?$)"));
    // Surrounding whitespace from the command line is ignored.
    const QString t = text.trimmed();
    if (const auto m = tag.match(t); m.hasMatch()) {
        const QDate datum(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!datum.isValid())
            return std::nullopt;
        // With `ende` the next midnight is taken, so that as the exclusive Bis the whole day is
        // included.
        return QDateTime(ende ? datum.addDays(1) : datum, QTime(0, 0), zone).toMSecsSinceEpoch();
    }
    const auto m = zeitpunkt.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate datum(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime uhrzeit(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!datum.isValid() || !uhrzeit.isValid())
        return std::nullopt;
    const QString versatz = m.captured(7);
    if (versatz.isEmpty())
        return QDateTime(datum, uhrzeit, zone).toMSecsSinceEpoch();
    if (versatz == QLatin1String("Z"))
        return QDateTime(datum, uhrzeit, QTimeZone::utc()).toMSecsSinceEpoch();
    const int stunden = versatz.mid(1, 2).toInt();
    const int minuten = versatz.mid(4, 2).toInt();
    // The pattern admits any two digits, so offsets like +24:00 or +12:60 reach this check and are
    // refused.
    if (stunden > 23 || minuten > 59)
        return std::nullopt;
    // E.g. -05:30 gives -(5*3600 + 30*60) = -19800 seconds, used as a fixed-offset zone.
    const int sekunden = (versatz[0] == QLatin1Char('-') ? -1 : 1) * (stunden * 3600 + minuten * 60);
    return QDateTime(datum, uhrzeit, QTimeZone(sekunden)).toMSecsSinceEpoch();
}

} // namespace corvane

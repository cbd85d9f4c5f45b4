/*
 * Table models for the history window. A shared base supplies row and column counts and translated
 * headers from a static title table. Two subclasses hold copied lists of cycles or events and
 * format each cell when a view asks. Setze replaces a model's whole content in one reset, so views
 * never see a half-filled list. After a language change, Uebersetze re-emits header and data
 * changes so the views fetch their texts through the catalogue again.
 */
#include "history/verlaufsmodelle.h"

#include "util/uebersetzung.h"

#include <QDateTime>

namespace corvane {

namespace {
// N_ marks the titles for the catalogue without translating them, and headerData translates them
// on each request. The order must match TZyklenModell::TSpalte.
constexpr const char *ZyklusSpalten[] = {N_("Beginn"), N_("Ende"), N_("Dauer"), N_("Energie (Wh)"),
                                         N_("Ergebnis")};
// The order must match TEreignisModell::TSpalte.
constexpr const char *EreignisSpalten[] = {N_("Zeit"), N_("Ereignis"), N_("Wert")};
} // namespace

QString Zeitanzeige(qint64 ms)
{
    // Converts in the local time zone, the default of fromMSecsSinceEpoch, into a fixed
    // day.month.year pattern that ignores the locale.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString Daueranzeige(qint64 ms)
{
    // Rounds to the nearest second and clamps negatives to zero: 1499 ms gives 1 s and 1500 ms
    // gives 2 s, while -800 ms gives (-300)/1000 = 0. Hours do not wrap, so 111900 s shows as
    // 31:05:00.
    const qint64 s = std::max<qint64>(0, (ms + 500) / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Only the pointer to the title table is kept, so the table must outlive the model; anzahl is the
// column count.
TVerlaufsliste::TVerlaufsliste(const char *const *spalten, int anzahl, QObject *eltern)
    : QAbstractTableModel(eltern)
    , FSpalten(spalten)
    , FAnzahl(anzahl)
{
}

void TVerlaufsliste::Uebersetze()
{
    // A header change alone would leave cell texts such as event names in the old language. The
    // data range is emitted only when there are rows, since index(0, 0) of an empty model is
    // invalid.
    emit headerDataChanged(Qt::Horizontal, 0, FAnzahl - 1);
    if (Zeilen() > 0)
        emit dataChanged(index(0, 0), index(Zeilen() - 1, FAnzahl - 1));
}

QVariant TVerlaufsliste::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const
{
    // Vertical headers and every other role get an empty QVariant, so views use their defaults.
    if (rolle != Qt::DisplayRole || richtung != Qt::Horizontal || abschnitt < 0 || abschnitt >= FAnzahl)
        return {};
    return corvane::Uebersetze(FSpalten[abschnitt]);
}

TZyklenModell::TZyklenModell(QObject *eltern)
    : TVerlaufsliste(ZyklusSpalten, int(std::size(ZyklusSpalten)), eltern)
{
}

void TZyklenModell::Setze(const TVerlaufsdaten &daten)
{
    // A reset rather than row inserts, because the whole list is replaced by the loaded period's
    // cycles.
    beginResetModel();
    FZyklen = daten.Zyklen;
    endResetModel();
}

QVariant TZyklenModell::data(const QModelIndex &index, int rolle) const
{
    if (!index.isValid() || index.row() >= FZyklen.size())
        return {};
    const TVerlaufsZyklus &z = FZyklen[index.row()];
    // Duration and energy align right; the other columns return no alignment and fall back to the
    // view's default.
    if (rolle == Qt::TextAlignmentRole)
        return index.column() == Dauer || index.column() == Energie ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                    : QVariant();
    if (rolle != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Beginn:
        return Zeitanzeige(z.Beginn);
    case Ende:
        // A running cycle has no end yet, so its end cell stays empty instead of showing a
        // meaningless time.
        return z.Ergebnis == TZyklusErgebnis::Laeuft ? QString() : Zeitanzeige(z.Ende);
    case Dauer:
        return Daueranzeige(z.Dauer);
    case Energie:
        // Shows one decimal in the default locale: 1234.56 shows as 1,234.6 or 1.234,6, depending
        // on the locale.
        return QLocale().toString(z.Energie, 'f', 1);
    case Ergebnis:
        return ZyklusErgebnisName(z.Ergebnis, true);
    default:
        return {};
    }
}

TEreignisModell::TEreignisModell(QObject *eltern)
    : TVerlaufsliste(EreignisSpalten, int(std::size(EreignisSpalten)), eltern)
{
}

void TEreignisModell::Setze(const TVerlaufsdaten &daten)
{
    beginResetModel();
    FEreignisse = daten.Ereignisse;
    // The charger kind and software version are stored with the events because EreignisWert
    // formats each value according to them.
    FArt = daten.Ladegeraet.Art;
    FSoftwareversion = daten.Ladegeraet.Softwareversion;
    endResetModel();
}

QVariant TEreignisModell::data(const QModelIndex &index, int rolle) const
{
    // Only the display role is served; event columns get no alignment.
    if (!index.isValid() || index.row() >= FEreignisse.size() || rolle != Qt::DisplayRole)
        return {};
    const TVerlaufsEreignis &e = FEreignisse[index.row()];
    switch (index.column()) {
    case Zeit:
        return Zeitanzeige(e.Zeit);
    case Ereignis:
        return EreignisartName(e.Art, true);
    case Wert:
        return EreignisWert(e, FArt, FSoftwareversion, true);
    default:
        return {};
    }
}

} // namespace corvane

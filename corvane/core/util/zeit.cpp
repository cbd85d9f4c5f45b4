#include "util/zeit.h"

#include <QLocale>

namespace corvane {

namespace {
const QDateTime &Epoche()
{
    static const QDateTime epoche(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoche;
}
} // namespace

// Local wall-clock time is stored as if it were UTC, so that a day always has
// 86 400 s in the arithmetic and the value reads back as the same local time.
TDateTime ZeitAusQDateTime(const QDateTime &wert)
{
    if (!wert.isValid())
        return 0.0;
    const QDateTime lokal = wert.toLocalTime();
    const QDateTime alsUtc(lokal.date(), lokal.time(), Qt::UTC);
    return static_cast<double>(Epoche().msecsTo(alsUtc)) / MillisekundenProTag;
}

QDateTime QDateTimeAusZeit(TDateTime wert)
{
    const QDateTime utc = Epoche().addMSecs(static_cast<qint64>(wert * MillisekundenProTag + (wert >= 0 ? 0.5 : -0.5)));
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

TDateTime SekundenInZeit(int Sekunden)
{
    if (Sekunden < 0 || Sekunden >= 86'400)
        return 0.0;
    const int stunden = Sekunden / 3600;
    const int minuten = (Sekunden % 3600) / 60;
    const int sekunden = Sekunden % 60;
    return (stunden * 3600.0 + minuten * 60.0 + sekunden) / SekundenProTag;
}

QString DatumUndZeitText(const QDateTime &zeitpunkt)
{
    const QLocale locale;
    QString zeitformat = locale.timeFormat(QLocale::LongFormat);
    zeitformat.remove(QLatin1Char('t'));
    return locale.toString(zeitpunkt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + zeitpunkt.time().toString(zeitformat.trimmed());
}

QString DatumUndZeitText(TDateTime zeitpunkt) { return DatumUndZeitText(QDateTimeAusZeit(zeitpunkt)); }

} // namespace corvane

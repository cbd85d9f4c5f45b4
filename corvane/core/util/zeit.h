#pragma once

#include <QDateTime>

namespace corvane {

// Local time as days since 1899-12-30, the unit every time stamp of a charger
// record and the settings file uses. Durations are days too.
using TDateTime = double;

inline constexpr double MillisekundenProTag = 86'400'000.0;
inline constexpr double SekundenProTag = 86'400.0;

TDateTime ZeitAusQDateTime(const QDateTime &wert);
QDateTime QDateTimeAusZeit(TDateTime wert);

// Seconds as a time of day; 24 h and more, and negative values, give 0.
TDateTime SekundenInZeit(int Sekunden);

// The locale's short date and long time, as tiles, pages and mails show a time
// stamp; the time zone a long time format may carry is left out.
QString DatumUndZeitText(const QDateTime &zeitpunkt);
QString DatumUndZeitText(TDateTime zeitpunkt);

inline constexpr TDateTime MillisekundenAlsZeit(double ms) { return ms / MillisekundenProTag; }
inline constexpr TDateTime SekundenAlsZeit(double s) { return s / SekundenProTag; }

} // namespace corvane

#pragma once

#include <QString>
#include <QTimeZone>

#include <optional>

class QIODevice;

namespace corvane {

// The CSV form of one charger's history: UTF-8, one header line, one row
// per sample, event and charge cycle in time order, times in ISO 8601 with
// their offset from UTC, numbers with a decimal point. The texts are the
// German ones, whatever the language of the window.
//
//     Zeit,Typ,Seriennummer,Code,Bezeichnung,Spannung_V,Strom_A,Temperatur_C,Ende,Dauer_s,Energie_Wh
//
// Typ is one of Messwert, Anwesenheit, Ladephase, Ampel, Elektrolyt,
// Seriennummer, Ladezyklus. A cycle's row stands at its start; Code is its
// outcome (0 running, 1 ready, 2 interrupted).
struct TVerlaufsexport {
    QString Datei;        // the history database
    QString Seriennummer; // now or formerly the charger's
    qint64 Von = 0;       // ms UTC, inclusive
    qint64 Bis = 0;       // ms UTC, exclusive
    QTimeZone Zone = QTimeZone::systemTimeZone();
};

enum class TExportergebnis { Ok, KeinVerlauf, KeinLadegeraet, Schreibfehler };

// Writes the CSV to `ziel`; `fehler` gets a reason for anything but Ok.
TExportergebnis SchreibeVerlaufCsv(const TVerlaufsexport &auftrag, QIODevice &ziel, QString *fehler = nullptr);

// A date or time of the command line in `zone`: "2026-12-13" (the start of
// that day, or with `ende` the start of the next), "2026-12-13T08:30",
// "2026-12-13T08:30:15", optionally with "Z" or an offset such as "+01:00".
std::optional<qint64> LeseZeitpunkt(const QString &text, bool ende, const QTimeZone &zone);

} // namespace corvane

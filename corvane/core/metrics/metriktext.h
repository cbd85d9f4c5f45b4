#pragma once

#include "charger/datentypen.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

// What the metrics page shows of one charger: a copy taken at one moment,
// so that formatting needs no lock and no record.
struct TLadegeraetMetrik {
    QString Seriennummer;
    QString Bezeichnung; // the user's name for it
    QString Gruppe;      // the user's group (page); empty = none
    int Batteriegruppe = 0; // 1-6; anything else = none
    TUSBKind Art = TUnknown;
    QString Produkt;  // USB product description
    QString Software; // version text as reported
    bool Uebernommen = false; // adopted by the user

    // Each reading only where the type reports it and once the charger has
    // answered in this run: no zeros that were never measured.
    bool Praesent = false;
    std::optional<int> Zustand;
    std::optional<int> Ampelzustand;
    std::optional<double> Spannung;
    std::optional<double> Strom;
    std::optional<double> Temperatur;
    bool Bereit = false; // the light is green
    std::optional<double> BereitSeitSekunden; // while a ready period runs
    std::optional<double> LetzteRundeSekunden; // duration of its last poll cycle
    std::optional<double> RundeAlterSekunden;  // since its last poll cycle ended
};

// What the metrics page shows of the program as a whole.
struct TProgrammMetrik {
    QString Version;
    int Ladegeraete = 0; // charger records, duplicates of a serial included
    double PollIntervallSekunden = 0;
    bool PollingGehalten = false;
    quint64 PollRunden = 0;
    double PollRundenSekunden = 0;
};

// The Prometheus text format (version 0.0.4) of one scrape. A serial that
// appears twice is shown once (the first record), as two series with the
// same labels would make the whole scrape invalid. Pure; any thread.
QByteArray FormatiereMetriken(const TProgrammMetrik &programm, const std::vector<TLadegeraetMetrik> &ladegeraete);

// A label value as the format quotes it: backslash, double quote and line
// feed escaped, UTF-8 otherwise unchanged. Without the quotes.
QByteArray LabelWert(const QString &wert);

// Content type of FormatiereMetriken's text.
inline constexpr const char *MetrikInhaltstyp = "text/plain; version=0.0.4; charset=utf-8";

} // namespace corvane

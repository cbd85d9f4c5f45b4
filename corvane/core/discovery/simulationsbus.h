#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The simulated bus: a JSON file named by CORVANE_SIMULATION that lists
// simulated USB adapters. Discovery shows them as FTDI adapters; Linkagent
// runs a charger simulator for every serial listed there.
namespace corvane {

struct TSimulierterAdapter {
    QString Seriennummer;  // "serial"
    QString Beschreibung;  // "description": the USB product description
    QJsonObject Daten;     // the whole entry, for the optional fields
};

// Path from CORVANE_SIMULATION; empty when the variable is unset.
QString SimulationsbusDatei();

// Reads the file. nullopt when it is missing, unreadable or not the expected
// JSON; entries without a non-empty serial or a description are skipped.
std::optional<QList<TSimulierterAdapter>> LeseSimulationsbus(const QString &pfad);

// The entry of `seriennummer`, when the file lists it.
std::optional<TSimulierterAdapter> FindeSimuliertenAdapter(const QString &pfad, const QString &seriennummer);

} // namespace corvane

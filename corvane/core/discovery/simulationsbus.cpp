/*
 * Reads a simulated adapter bus from the JSON file named by the CORVANE_SIMULATION environment
 * variable. The file holds an object whose "adapters" array lists entries, each with a serial and
 * a description, and each entry is kept with its whole JSON object.
 */
#include "discovery/simulationsbus.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane {

namespace {
// A bus file is a short list; anything larger is not ours.
constexpr qint64 GroessteDatei = 16 * 1024 * 1024;
} // namespace

QString SimulationsbusDatei()
{
    return qEnvironmentVariable("CORVANE_SIMULATION");
}

std::optional<QList<TSimulierterAdapter>> LeseSimulationsbus(const QString &pfad)
{
    // An unset variable gives an empty path and so no bus.
    if (pfad.isEmpty())
        return std::nullopt;
    QFile datei(pfad);
    // A missing, unreadable or oversized file counts as no bus, as does invalid JSON below.
    if (!datei.open(QIODevice::ReadOnly) || datei.size() > GroessteDatei)
        return std::nullopt;
    QJsonParseError fehler;
    const QJsonDocument dokument = QJsonDocument::fromJson(datei.read(GroessteDatei), &fehler);
    if (fehler.error != QJsonParseError::NoError || !dokument.isObject())
        return std::nullopt;
    const QJsonValue adapter = dokument.object().value(QLatin1String("adapters"));
    if (!adapter.isArray())
        return std::nullopt;
    QList<TSimulierterAdapter> liste;
    for (const QJsonValue &eintrag : adapter.toArray()) {
        const QJsonObject objekt = eintrag.toObject();
        const QString serial = objekt.value(QLatin1String("serial")).toString();
        const QJsonValue beschreibung = objekt.value(QLatin1String("description"));
        // Entries without a serial, or with a non-string description, are skipped; a non-object
        // entry reads as an empty object and is skipped too.
        if (serial.isEmpty() || !beschreibung.isString())
            continue;
        liste.append({serial, beschreibung.toString(), objekt});
    }
    return liste;
}

std::optional<TSimulierterAdapter> FindeSimuliertenAdapter(const QString &pfad, const QString &seriennummer)
{
    // The file is read again on every lookup, so edits to it take effect without a restart.
    const auto liste = LeseSimulationsbus(pfad);
    if (!liste)
        return std::nullopt;
    for (const TSimulierterAdapter &adapter : *liste)
        if (adapter.Seriennummer == seriennummer)
            return adapter;
    return std::nullopt;
}

} // namespace corvane

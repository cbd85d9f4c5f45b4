#pragma once

#include "charger/anzeigewerte.h"
#include "settings/einstellungsdokument.h"

#include <QStringList>

namespace corvane {

// A tile layout in the settings file: 62 keys "AngezeigteWerte...." in a
// fixed order. Runs on the thread that owns the document (the UI thread).

// Appends the 62 keys to `ziel`.
void SpeicherAngezeigteWerte(const TAngezeigteWerte &werte, TEinstellungsAbschnitt &ziel);

// Fills the stored fields from the first section named `Abschnitt` holding
// each key; a missing or unreadable key takes its default (numbers 10,
// booleans true, fonts empty). Fields that are not stored keep their value.
void LadeAngezeigteWerte(TAngezeigteWerte &werte, const TEinstellungsDokument &xml, const QString &Abschnitt);

// The keys in writing order.
QStringList AnzeigewerteSchluessel();

} // namespace corvane

#pragma once

#include "charger/anzeigewerte.h"

#include <QList>

#include <memory>
#include <vector>

namespace corvane {

class TUSBDevice;

// Copies the design `AngezeigteWerte` of `AUSBDevice` to every charger of
// `liste` in exactly its user group (itself included): its two picture paths,
// and the panel, the picture and the thirteen label entries into the group
// layouts when `Trotzdem` is set or the overview page is not the active one
// (`uebersichtAktiv`), else into the overview layouts. Both layouts of each
// get the design's frame or full-picture display, the group layout its
// picture size. Tile positions and PositionenEingestellt stay. Returns the
// chargers it changed. Main thread.
QList<TUSBDevice *> Apply2All(const TAngezeigteWerte &AngezeigteWerte, const TUSBDevice &AUSBDevice, bool Trotzdem,
                              bool uebersichtAktiv, const std::vector<std::unique_ptr<TUSBDevice>> &liste);

} // namespace corvane

#pragma once

#include "charger/datentypen.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;

namespace corvane {

// The six lamp-test entries ("Ampeltest Gelb" ... "Ampeltest Orange") that the
// tile, the management dialog and the properties dialog offer, appended to
// `menue`; each calls `test` with its colour. Returns them in order.
QList<QAction *> FuelleAmpeltestMenue(QMenu *menue, const std::function<void(TAmpeltestFarbe)> &test);

// Enables the entries for a charger of type `art`: maintenance-free and all
// off only on a Compact, orange only on an HF.
void PasseAmpeltestMenueAn(const QList<QAction *> &eintraege, TUSBKind art);

// Sets the entries' texts in the current language.
void UebersetzeAmpeltestMenue(const QList<QAction *> &eintraege);

} // namespace corvane

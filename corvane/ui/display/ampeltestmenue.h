#pragma once

#include "charger/datentypen.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;

namespace corvane {

class TKachelUmgebung;
class TUSBDevice;

// The six lamp-test entries ("Ampeltest Gelb" ... "Ampeltest Orange") that the
// tile, the management dialog and the properties dialog offer, appended to
// `menue`; each calls `test` with its colour. Returns them in order.
QList<QAction *> FuelleAmpeltestMenue(QMenu *menue, const std::function<void(TAmpeltestFarbe)> &test);

// The lamp-test menu of a dialog about one charger: `geraet` gives the
// charger, or null once it has gone. Whenever the menu opens its entries are
// enabled for the charger's type; each runs the window's lamp test on it.
QList<QAction *> FuelleAmpeltestMenue(QMenu *menue, TKachelUmgebung &umgebung,
                                      const std::function<TUSBDevice *()> &geraet);

// Enables the entries for a charger of type `art`: maintenance-free and all
// off only on a Compact, orange only on an HF.
void PasseAmpeltestMenueAn(const QList<QAction *> &eintraege, TUSBKind art);

// Sets the entries' texts in the current language.
void UebersetzeAmpeltestMenue(const QList<QAction *> &eintraege);

} // namespace corvane

/*
 * Builds lamp-test menu entries from one table of translation key and colour. Each action keeps
 * its colour as an int in its data, so later enabling and retranslation find the entry's colour
 * without other state.
 */
#include "display/ampeltestmenue.h"

#include "charger/geraeteaktionen.h"
#include "charger/usbdevice.h"
#include "display/kachelumgebung.h"
#include "util/uebersetzung.h"

#include <QMenu>

namespace corvane {

namespace {

struct TAmpeltestEintrag {
    const char *Text;
    TAmpeltestFarbe Farbe;
};

// Table order is the menu order.
constexpr TAmpeltestEintrag Ampeltests[] = {
    {N_("Ampeltest Gelb"), AT_Gelb},
    {N_("Ampeltest Gruen"), AT_Gruen},
    {N_("Ampeltest Rot"), AT_Rot},
    {N_("Ampeltest Wartungsfrei"), AT_Wartungsfrei},
    {N_("Ampeltest Alles aus"), AT_AllesAus},
    {N_("Ampeltest Orange"), AT_Orange},
};

} // namespace

QList<QAction *> FuelleAmpeltestMenue(QMenu *menue, const std::function<void(TAmpeltestFarbe)> &test)
{
    QList<QAction *> eintraege;
    for (const TAmpeltestEintrag &eintrag : Ampeltests) {
        QAction *aktion = menue->addAction(Uebersetze(eintrag.Text));
        aktion->setData(int(eintrag.Farbe));
        // With the menu as context, the connection ends with the menu; `test` is copied into the
        // lambda.
        QObject::connect(aktion, &QAction::triggered, menue, [test, farbe = eintrag.Farbe] { test(farbe); });
        eintraege.append(aktion);
    }
    return eintraege;
}

QList<QAction *> FuelleAmpeltestMenue(QMenu *menue, TKachelUmgebung &umgebung,
                                      const std::function<TUSBDevice *()> &geraet)
{
    // `umgebung` is held by reference, so it must outlive the menu.
    const QList<QAction *> eintraege = FuelleAmpeltestMenue(menue, [&umgebung, geraet](TAmpeltestFarbe farbe) {
        if (TUSBDevice *g = geraet())
            umgebung.Ampeltest(*g, farbe);
    });
    // Re-enabled each time the menu opens. When `geraet` yields null, the entries keep their last
    // state.
    QObject::connect(menue, &QMenu::aboutToShow, menue, [eintraege, geraet] {
        if (const TUSBDevice *g = geraet())
            PasseAmpeltestMenueAn(eintraege, g->Art());
    });
    return eintraege;
}

void PasseAmpeltestMenueAn(const QList<QAction *> &eintraege, TUSBKind art)
{
    for (QAction *aktion : eintraege)
        aktion->setEnabled(AmpeltestAngeboten(art, TAmpeltestFarbe(aktion->data().toInt())));
}

void UebersetzeAmpeltestMenue(const QList<QAction *> &eintraege)
{
    // Matched by stored colour; actions whose colour is not in the table keep their text.
    for (QAction *aktion : eintraege)
        for (const TAmpeltestEintrag &eintrag : Ampeltests)
            if (aktion->data().toInt() == int(eintrag.Farbe))
                aktion->setText(Uebersetze(eintrag.Text));
}

} // namespace corvane

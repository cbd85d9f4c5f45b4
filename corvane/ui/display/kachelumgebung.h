#pragma once

#include "charger/anzeigewerte.h"
#include "charger/datentypen.h"

#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace corvane {

class TBildspeicher;
class TLaderaum;
class TLadegeraetBenachrichtigung;
class TUSBDevice;
class TdeviceFrame;

// What a tile needs of the main window: the login state, the mails and
// battery groups behind its traffic light, the shared pictures, and the
// actions its menu starts. The main window implements it; tests fake it.
// Main thread.
class TKachelUmgebung {
public:
    virtual ~TKachelUmgebung() = default;

    virtual bool Angemeldet() const = 0;
    // The switch "Test" on the command line shows the tile's "Test" menu.
    virtual bool TestSchalter() const = 0;
    // Traffic-light mail and the battery-group ready lists; may be null.
    virtual TLadegeraetBenachrichtigung *Post() = 0;
    virtual TBildspeicher &Bilder() = 0;

    // A Yes/No question on top of everything; true for Yes.
    virtual bool Frage(const QString &titel, const QString &text) = 0;

    // Runs off the UI thread; the window shows the busy cursor meanwhile.
    virtual void Ampeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe) = 0;
    virtual void Testbetrieb(TUSBDevice &geraet, bool elektroan) = 0;
    // The user confirmed: tell the bridge to end, then remove charger and tiles.
    virtual void LoescheLadegeraet(TdeviceFrame *kachel) = 0;
    virtual void StelleVerbindungzumMeridexHer(TUSBDevice &geraet) = 0;
    // The charge history of the charger in a window of its own.
    virtual void ZeigeVerlauf(TUSBDevice &geraet) = 0;

    // The main window's "Ansicht" commands (background colour, grid, alignment);
    // null while there are none.
    virtual QMenu *AnsichtMenue() = 0;

    // What the tile's properties dialog and designer need of the program. The
    // defaults stand for a window without chargers: no dialogs open.
    //
    // The application object; null: the tile opens no dialogs.
    virtual TLaderaum *Anwendungsobjekt() { return nullptr; }
    // The user groups of all chargers, sorted, each once.
    virtual QStringList Gruppenliste() const { return {}; }
    virtual void DoSaveLadegerateEinstllungen() {}
    // Group pages for new groups, every group tile onto its page.
    virtual void ErzeugeGruppen() {}
    virtual void DeleteEmptyTabs() {}
    // The Ranqueue page rebuilt from the battery groups in use.
    virtual void ShowBatteryGroups() {}
    // A charger's user data or serial changed: whatever lists it follows.
    virtual void LadegeraetGeaendert(TUSBDevice &) {}
    // Copies a design to the chargers of the user group of `geraet` (see Apply2All).
    virtual void Apply2All(const TAngezeigteWerte &, TUSBDevice &, bool /*Trotzdem*/) {}
    // A wrong input: an error box with the program's title.
    virtual void Fehlermeldung(const QString &) {}
    // The parent of the tile's dialogs.
    virtual QWidget *DialogEltern() { return nullptr; }
};

} // namespace corvane

#pragma once

#include "charger/datentypen.h"

#include <QString>

class QMenu;

namespace corvane {

class TBildspeicher;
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
};

} // namespace corvane

#pragma once

#include "charger/ampelanzeige.h"
#include "charger/datentypen.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace corvane {

class TLaderaum;
class TUSBDevice;

// Corvane without windows: the application object with a frontend that
// writes one time-stamped line per event to standard output instead of
// showing tiles. Main thread.
class THeadlessLauf final : public QObject {
public:
    explicit THeadlessLauf(QObject *parent = nullptr);
    ~THeadlessLauf() override;

    // The staged start of the application object.
    void Starte();
    // The ordered shutdown: close steps, then save, marker, release.
    void Beende();

    // One event line: local time, two blanks, the text.
    static void Melde(const QString &text);

protected:
    bool event(QEvent *e) override;

private:
    // What was last reported of a charger, to report only changes.
    struct TGemeldet {
        bool Praesent = false;
        bool Daten = false;
        int Zustand = -1;
        int Ampel = -2;
        bool Elektrolytmangel = false;
        bool ElektrolytGelesen = false;
    };

    void Aktualisiere(TUSBDevice &geraet);
    void MeldeNeueLadegeraete();
    // The report state of a charger; the first look at one reports it found.
    TGemeldet &Kenne(const TUSBDevice &geraet);
    static QString Name(const TUSBDevice &geraet);

    std::unique_ptr<TLaderaum> FLaderaum;
    QHash<const TUSBDevice *, TGemeldet> FGemeldet;
    QHash<const TUSBDevice *, TAmpelanzeige> FAmpeln;
};

} // namespace corvane

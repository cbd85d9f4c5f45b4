#pragma once

#include "admin/gtform.h"
#include "charger/anzeigewerte.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace corvane {

class TLaderaum;

// "Bitte waehlen": picks an adopted charger whose overview design (and, if
// wanted, pictures) the designer takes over. One line per adopted charger, in
// the device list's order. Main thread only.
class Tchoosedesign final : public TGTForm<QDialog> {
    Q_OBJECT
public:
    explicit Tchoosedesign(TLaderaum &laderaum, QWidget *parent = nullptr);

    // Shows the dialog modally. On "Ok": `AngezeigteWerte` := the overview
    // layout of the charger on the chosen line, and with "Bild uebernehmen"
    // `bild` and `Gruppenbild` := its two picture paths; true. Otherwise
    // nothing changes and the result is false.
    static bool Execute(TLaderaum &laderaum, TAngezeigteWerte &AngezeigteWerte, QString &bild, QString &Gruppenbild,
                        QWidget *parent = nullptr);

    // The confirmed choice into the three arguments (see Execute); false when
    // the chosen charger no longer exists.
    bool Uebernimm(TAngezeigteWerte &AngezeigteWerte, QString &bild, QString &Gruppenbild) const;

    QComboBox *ComboBox1;
    QCheckBox *CheckBox1;
    QPushButton *Buttonok;
    QPushButton *Buttoncancel;

protected:
    void UebersetzeTexte() override;

private:
    TLaderaum &FLaderaum;
    QLabel *FText;
};

} // namespace corvane

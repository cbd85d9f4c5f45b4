/*
 * Builds a modal chooser with one line for each charger of the device manager's list that is in
 * the user list. Each line shows the serial, both designations and the group, and keeps the serial
 * as its item data. "Ok" stays disabled until a line is chosen. Execute runs the dialog, and only
 * when it is accepted does Uebernimm look the charger up again by serial. It then copies that
 * charger's overview layout and, if the box is ticked, its two picture paths.
 */
#include "display/choosedesignform.h"

#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "laderaum.h"
#include "util/uebersetzung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

Tchoosedesign::Tchoosedesign(TLaderaum &laderaum, QWidget *parent)
    : TGTForm<QDialog>(parent)
    , ComboBox1(new QComboBox)
    , CheckBox1(new QCheckBox)
    , Buttonok(new QPushButton)
    , Buttoncancel(new QPushButton)
    , FLaderaum(laderaum)
    , FText(new QLabel)
{
    setObjectName(QStringLiteral("choosedesign"));
    FText->setWordWrap(true);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(Buttonok);
    knoepfe->addWidget(Buttoncancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FText);
    layout->addWidget(ComboBox1);
    layout->addWidget(CheckBox1);
    layout->addStretch(1);
    layout->addLayout(knoepfe);

    // Each line carries its charger's serial: "Ok" takes the charger of the
    // chosen line, never one whose serial merely starts the line.
    if (FLaderaum.HatVerwalter())
        for (const auto &geraet : FLaderaum.USBDeviceVerwalter().USBListe())
            if (geraet->InUserListe())
                ComboBox1->addItem(geraet->SerienNummer() + QLatin1Char(' ') + geraet->UserBezeichnung()
                                       + QLatin1Char(' ') + geraet->UserBezeichnung2() + QLatin1Char(' ')
                                       + geraet->UserGruppe(),
                                   geraet->SerienNummer());
    // Nothing is preselected, so the user must choose a line; the lambda below then enables "Ok"
    // for any index from 0 upward.
    ComboBox1->setCurrentIndex(-1);
    Buttonok->setEnabled(false);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int zeile) { Buttonok->setEnabled(zeile >= 0); });
    connect(Buttonok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Buttoncancel, &QPushButton::clicked, this, &QDialog::reject);
    Buttonok->setDefault(true);

    resize(387, 164);
    UebersetzeTexte();
}

void Tchoosedesign::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Bitte waehlen"));
    FText->setText(Uebersetze("Bitte waehlen Sie das  Ladegeraet dessen Design uebernommen werden soll."));
    CheckBox1->setText(Uebersetze("Bild uebernehmen"));
    Buttonok->setText(Uebersetze("Ok"));
    Buttoncancel->setText(Uebersetze("Abbruch"));
}

bool Tchoosedesign::Uebernimm(TAngezeigteWerte &AngezeigteWerte, QString &bild, QString &Gruppenbild) const
{
    if (ComboBox1->currentIndex() < 0)
        return false;
    // Looking the charger up by the stored serial means a charger removed while the dialog was
    // open yields null and a false result.
    const TUSBDevice *geraet = FLaderaum.FindeLadegeraet(ComboBox1->currentData().toString());
    if (!geraet)
        return false;
    AngezeigteWerte = geraet->AngezeigteWerte();
    // With the box unticked, bild and Gruppenbild keep the caller's values, while AngezeigteWerte
    // is still replaced.
    if (CheckBox1->isChecked()) {
        bild = geraet->UserBild();
        Gruppenbild = geraet->UserbildGruppe();
    }
    return true;
}

bool Tchoosedesign::Execute(TLaderaum &laderaum, TAngezeigteWerte &AngezeigteWerte, QString &bild,
                            QString &Gruppenbild, QWidget *parent)
{
    Tchoosedesign dialog(laderaum, parent);
    // Short-circuit: Uebernimm runs only after Accepted, so a cancelled dialog leaves all three
    // arguments untouched.
    return dialog.exec() == QDialog::Accepted && dialog.Uebernimm(AngezeigteWerte, bild, Gruppenbild);
}

} // namespace corvane

#pragma once

#include "admin/gtform.h"

#include <QDialog>
#include <QPixmap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace corvane {

class TKachelUmgebung;
class TLaderaum;
class TUSBDevice;
class TdeviceFrame;

// A picture shown as large as fits, keeping its proportions.
class TBildvorschau final : public QWidget {
public:
    using QWidget::QWidget;
    void SetzeBild(const QPixmap &bild);
    const QPixmap &Bild() const { return FBild; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap FBild;
};

// "Eigenschaften": the user's data of one charger (two designations, user
// group, battery group, comment, picture) and its serial number, beside the
// fixed data it reported. Opened by a tile; it can open that tile's designer
// and run a lamp test.
//
// A new serial is given to the charger off the UI thread (the bridge's
// PROGSERIAL, or "?194" for an HFX). Meanwhile the dialog shows the busy
// cursor, takes no input and cannot be cancelled; when the charger has
// answered (or not) it applies everything and closes confirmed. A charger
// deleted meanwhile closes it unconfirmed, and nothing touches the record
// any more.
//
// Main thread only.
class TSetting final : public TGTForm<QDialog> {
    Q_OBJECT
public:
    // `Gruppenliste`: the existing user groups, sorted; a typed new group is
    // added to it on "Ok". `Design` opens the designer of the calling tile.
    // `umgebung` must offer an application object (Anwendungsobjekt()).
    TSetting(TUSBDevice &AUSBDevice, QStringList &Gruppenliste, std::function<void()> Design,
             TKachelUmgebung &umgebung, QWidget *parent = nullptr);

    // Shows the dialog modally; true when confirmed. `kachel` (may be null):
    // the tile whose charger is shown; when it lets go of its charger (the
    // charger is deleted) the dialog closes unconfirmed.
    static bool Execute(TUSBDevice &AUSBDevice, QStringList &Gruppenliste, std::function<void()> Design,
                        TKachelUmgebung &umgebung, TdeviceFrame *kachel, QWidget *parent = nullptr);

    // The charger is being deleted: close unconfirmed, never touch it again.
    void LadegeraetEntfernt();
    // A serial is being given to the charger.
    bool Beschaeftigt() const { return FBeschaeftigt; }
    // Program folder + "Pictures/" + the type's subfolder.
    QString Bilderordner() const { return FBilderordner; }

    // The controls, by the names of the design (tests fill and click them).
    QLineEdit *Editbezeichnung;
    QLineEdit *Editbezeichnung2;
    QComboBox *ComboBoxgruppe;
    QComboBox *ComboBoxbatteriegruppe;
    TBildvorschau *previewimage;
    QListWidget *BilderListBox;
    QPlainTextEdit *kommentarmemo;
    QLineEdit *Editseriennummer;
    QLineEdit *Edittyp;
    QLineEdit *Editnenndaten;
    QLineEdit *Editsoftwareversion;
    QLineEdit *Editletzteaktiveverbindung;
    QPushButton *Designer;
    QToolButton *SpeedButton1;
    QMenu *Ampeltestmenue;
    QPushButton *Button2; // "Ok"
    QPushButton *Button1; // "Abbruch"

    // Cancels, except while a serial is being written.
    void reject() override;

protected:
    void UebersetzeTexte() override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FuelleBilderliste();
    void WaehleAktuellesBild();
    void ZeigeBild(int zeile);
    void Button2Click();
    void SetzeBeschaeftigt(bool beschaeftigt);
    void NachProgrammierung(std::optional<QString> neu, bool neustartFragen);
    void UebernimmBenutzerdaten();
    void Abschliessen();

    TUSBDevice *FGeraet;
    QStringList &FGruppenliste;
    std::function<void()> FDesign;
    TKachelUmgebung &FUmgebung;
    TLaderaum &FLaderaum;
    QString FBilderordner;
    QString FGezeigteSeriennummer; // as shown when the dialog opened
    int FAlteBatteriegruppe = 0;
    bool FBeschaeftigt = false;

    QLabel *Label1, *Label2, *Label12, *Label3, *Label13, *Label4, *Label10, *Label6, *Label5, *Label7, *Label8,
        *Label9, *Label11;
    QList<QAction *> FAmpeltests;
};

} // namespace corvane

#pragma once

#include "admin/gtform.h"
#include "charger/anzeigewerte.h"

#include <QDialog>
#include <QFont>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;

namespace corvane {

class TAnordner;
class TKachelUmgebung;
class TLadegeraetepanel;
class TUSBDevice;
class TdeviceFrame;

// The surface of the designer's preview. It draws the grid (dotted lines
// every 20 pixels, fainter ones half-way between) under the preview panel,
// the picture and the thirteen labels, which are all its direct children, so
// that one arrangement tool moves and sizes them. Positions written back are
// taken relative to the panel. Main thread.
class TRasterflaeche final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

// "Bitte stellen Sie ein wie das Ladegeraet angezeigt werden soll": lays out
// one tile of one charger on a life-size preview. The labels are moved on the
// grid (20 pixels, or 1 without "Am Raster ausrichten", a check mark kept per
// user), given fonts and switched on or off; the panel and the picture can be
// resized too. Values the charger's type does not deliver cannot be switched
// on. The layout record is changed only on "Ok" (Uebernimm); pictures taken
// over from another charger's design reach the charger at once.
//
// When the charger is deleted while the designer is open, it closes
// unconfirmed and touches the charger no more. Main thread only.
class Tdesigner final : public TGTForm<QDialog> {
    Q_OBJECT
public:
    // The thirteen values in the order of the check boxes.
    static constexpr int AnzahlWerte = 13;

    // Prepares the preview from `AngezeigteWerte` and the picture `Bild`.
    // `SetSettings` (may be empty) opens the properties dialog of the calling
    // tile; `ISgruppe`: the group tile's layout is edited.
    Tdesigner(const TAngezeigteWerte &AngezeigteWerte, const QString &Bild, TUSBDevice &AUSBDevice,
              std::function<void()> SetSettings, bool ISgruppe, TKachelUmgebung &umgebung, QWidget *parent = nullptr);
    // Keeps the check mark of "Am Raster ausrichten" and the geometry for the user.
    ~Tdesigner() override;

    // Shows the designer modally; on "Ok" writes the layout into
    // `AngezeigteWerte`, the picture paths into the charger and the two
    // options into `Aplly2All` and `AlleKarteikarten`, and returns true.
    // `kachel` (may be null): the calling tile; when it lets go of its
    // charger the designer closes unconfirmed.
    static bool Execute(TAngezeigteWerte &AngezeigteWerte, bool &Aplly2All, const QString &Bild,
                        TUSBDevice &AUSBDevice, std::function<void()> SetSettings, bool &AlleKarteikarten,
                        bool ISgruppe, TKachelUmgebung &umgebung, TdeviceFrame *kachel, QWidget *parent = nullptr);

    // What "Ok" writes back (see Execute).
    void Uebernimm(TAngezeigteWerte &AngezeigteWerte, bool &Aplly2All, bool &AlleKarteikarten);
    // The charger is being deleted: close unconfirmed, never touch it again.
    void LadegeraetEntfernt();

    // The picture path the preview shows (or would show, when it is missing).
    QString AngezeigtesBild() const { return FAngezeigtesBild; }

    // The menu of a right press on `control`, its entries enabled for it.
    QMenu *Kontextmenue(QWidget *control);
    // The font dialog: the chosen font, or nothing when cancelled. Tests may
    // replace it; by default the platform's font dialog.
    std::function<std::optional<QFont>(const QFont &aktuell)> Schriftdialog;

    // The preview label and the check box of a layout entry.
    QLabel *Label(TAnzeigeInformationen TAngezeigteWerte::*eintrag) const;
    QCheckBox *CheckBox(TAnzeigeInformationen TAngezeigteWerte::*eintrag) const;

    // The controls, by the names of the design (tests click them).
    QScrollArea *ScrollBox1;
    TRasterflaeche *PaintBox1;
    TLadegeraetepanel *Ladegeraetepanel;
    QLabel *ladegeraeteimage;
    std::array<QLabel *, AnzahlWerte> Labels{};
    std::array<QCheckBox *, AnzahlWerte> CheckBoxes{};
    QRadioButton *RadioButtonsmall;
    QRadioButton *RadioButtonmedium;
    QRadioButton *RadioButtonlarge;
    QRadioButton *RadioButtonrahmen;
    QRadioButton *RadioButtonvollbild;
    QCheckBox *CheckBoxapplytoall;
    QCheckBox *CheckBoxkarteikarte;
    QToolButton *Designuebernehmen;
    QToolButton *SpeedButton1;
    QPushButton *Button1; // "Eigenschaften"
    QPushButton *Buttonok;
    QPushButton *Buttoncancel;
    QMenu *PopupMenu1;
    QAction *Linksausrichten1;
    QAction *Obenausrichten1;
    QAction *Schriftart1;
    QAction *AmRasterausrichten1;
    QMenu *Ampeltestmenue;
    TAnordner *SizeCtrl1;

protected:
    void UebersetzeTexte() override;
    bool eventFilter(QObject *objekt, QEvent *e) override;

private:
    void WendeAn(const TAngezeigteWerte &werte);
    void WendeTypAn();
    void AktualisiereLabels();
    void ZeigeModus();
    void BildgroesseGeaendert();
    bool LadeBild(const QString &pfad);
    void SetzeRaster();
    void Schriftart(QLabel *label);
    void Eigenschaften();
    void DesignUebernehmen();
    void PasseFlaecheAn();
    QString GewaehlteGroesse() const;
    void WaehleGroesse(const QString &groesse);

    QGroupBox *FWerteBox;
    QGroupBox *FGroesseBox;
    TUSBDevice *FGeraet;
    std::function<void()> FSetSettings;
    bool FISgruppe;
    TKachelUmgebung &FUmgebung;
    QString FAngezeigtesBild;
    QWidget *FKontextControl = nullptr;
    QList<QAction *> FAmpeltests;
};

} // namespace corvane

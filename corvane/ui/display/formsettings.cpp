/*
 * Builds and runs the properties dialog for one charger. The constructor lays out the editable and
 * fixed rows, fills them from the device, and lists the small pictures of the type's picture
 * folder. "Ok" (Button2Click) compares the serial field with the serial the dialog opened with. An
 * unchanged or rejected serial stores the user data and accepts at once. A valid new serial is
 * written asynchronously, and its callback NachProgrammierung stores everything and finishes.
 * While the write runs, FBeschaeftigt blocks input, cancel and close. LadegeraetEntfernt clears
 * FGeraet so that no later step touches the device.
 */
#include "display/formsettings.h"

#include "charger/ladegeraetbilder.h"
#include "charger/seriennummer.h"
#include "charger/usbdevice.h"
#include "discovery/startnerim.h"
#include "display/ampeltestmenue.h"
#include "display/bildspeicher.h"
#include "display/devicefram.h"
#include "display/kachelumgebung.h"
#include "laderaum.h"
#include "util/uebersetzung.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The fixed-data rows use these, so the user can neither edit nor focus the reported values.
QLineEdit *FesterWert()
{
    auto *feld = new QLineEdit;
    feld->setReadOnly(true);
    feld->setEnabled(false);
    return feld;
}

} // namespace

void TBildvorschau::SetzeBild(const QPixmap &bild)
{
    FBild = bild;
    update();
}

void TBildvorschau::paintEvent(QPaintEvent *)
{
    if (FBild.isNull())
        return;
    QPainter maler(this);
    maler.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the picture inside the widget and centres it. Example: a 200x100 picture in a 120x140
    // widget becomes 120x60, drawn at (0,40).
    const QSize groesse = FBild.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect ziel(QPoint((width() - groesse.width()) / 2, (height() - groesse.height()) / 2), groesse);
    maler.drawPixmap(ziel, FBild);
}

// FLaderaum binds to *umgebung.Anwendungsobjekt(), so the caller must ensure that object exists.
// Execute checks this before constructing.
TSetting::TSetting(TUSBDevice &AUSBDevice, QStringList &Gruppenliste, std::function<void()> Design,
                   TKachelUmgebung &umgebung, QWidget *parent)
    : TGTForm<QDialog>(parent)
    , Editbezeichnung(new QLineEdit)
    , Editbezeichnung2(new QLineEdit)
    , ComboBoxgruppe(new QComboBox)
    , ComboBoxbatteriegruppe(new QComboBox)
    , previewimage(new TBildvorschau)
    , BilderListBox(new QListWidget)
    , kommentarmemo(new QPlainTextEdit)
    , Editseriennummer(new QLineEdit)
    , Edittyp(FesterWert())
    , Editnenndaten(FesterWert())
    , Editsoftwareversion(FesterWert())
    , Editletzteaktiveverbindung(FesterWert())
    , Designer(new QPushButton)
    , SpeedButton1(new QToolButton)
    , Ampeltestmenue(new QMenu(this))
    , Button2(new QPushButton)
    , Button1(new QPushButton)
    , FGeraet(&AUSBDevice)
    , FGruppenliste(Gruppenliste)
    , FDesign(std::move(Design))
    , FUmgebung(umgebung)
    , FLaderaum(*umgebung.Anwendungsobjekt())
{
    setObjectName(QStringLiteral("Setting"));
    // The labels are created here but get their texts only in UebersetzeTexte.
    for (QLabel **label : {&Label1, &Label2, &Label12, &Label3, &Label13, &Label4, &Label10, &Label6, &Label5, &Label7,
                           &Label8, &Label9, &Label11})
        *label = new QLabel;

    // The picture: its preview beside the list of pictures of the type.
    auto *Panel1 = new QFrame;
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->addWidget(previewimage);
    previewimage->setMinimumSize(120, 140);
    auto *bild = new QHBoxLayout;
    bild->addWidget(Panel1, 1);
    bild->addWidget(BilderListBox, 1);

    auto *veraenderlich = new QFormLayout;
    veraenderlich->addRow(Label2, Editbezeichnung);
    veraenderlich->addRow(Label12, Editbezeichnung2);
    veraenderlich->addRow(Label3, ComboBoxgruppe);
    veraenderlich->addRow(Label13, ComboBoxbatteriegruppe);
    veraenderlich->addRow(Label4, bild);
    veraenderlich->addRow(Label10, kommentarmemo);
    veraenderlich->addRow(Label6, Editseriennummer);
    // The height is four text lines plus 10 pixels.
    kommentarmemo->setFixedHeight(kommentarmemo->fontMetrics().lineSpacing() * 4 + 10);

    auto *linie = new QFrame;
    linie->setFrameShape(QFrame::HLine);
    linie->setFrameShadow(QFrame::Sunken);
    auto *trenner = new QHBoxLayout;
    trenner->addWidget(Label5);
    trenner->addWidget(linie, 1);

    auto *fest = new QFormLayout;
    fest->addRow(Label7, Edittyp);
    fest->addRow(Label8, Editnenndaten);
    fest->addRow(Label9, Editsoftwareversion);
    fest->addRow(Label11, Editletzteaktiveverbindung);

    SpeedButton1->setMenu(Ampeltestmenue);
    SpeedButton1->setPopupMode(QToolButton::InstantPopup);
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/bilder/ampel.png")));
    SpeedButton1->setIconSize(QSize(16, 16));
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addWidget(Designer);
    knoepfe->addWidget(SpeedButton1);
    knoepfe->addStretch(1);
    knoepfe->addWidget(Button2);
    knoepfe->addWidget(Button1);
    // "Ok" is the default button, so Enter confirms the dialog.
    Button2->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(veraenderlich);
    layout->addLayout(trenner);
    layout->addLayout(fest);
    layout->addStretch(1);
    layout->addLayout(knoepfe);

    TUSBDevice &geraet = *FGeraet;
    const TUSBKind art = geraet.Art();
    FGezeigteSeriennummer = geraet.SerienNummer();
    // A serial longer than the type allows (kept from elsewhere) is shown
    // whole, so that an untouched field never reads as a new serial.
    Editseriennummer->setMaxLength(std::max<int>(GroessteSeriennummerLaenge(art), int(FGezeigteSeriennummer.size())));

    // "keine Gruppe" is a fixed text of the list, not translated.
    ComboBoxbatteriegruppe->addItem(QStringLiteral("keine Gruppe"));
    for (const QString &name : FLaderaum.Anwendungsoptionen.GruppenBeschreibungen)
        ComboBoxbatteriegruppe->addItem(name);
    // The battery group number is used as the combo row. Row 0 is "keine Gruppe", and row n is the
    // nth description. A stored value outside the rows shows row 0. FAlteBatteriegruppe keeps the
    // stored value, so "Ok" then sees a change and stores 0.
    FAlteBatteriegruppe = geraet.Batteriegruppe();
    const bool gueltig = FAlteBatteriegruppe >= 0 && FAlteBatteriegruppe < ComboBoxbatteriegruppe->count();
    ComboBoxbatteriegruppe->setCurrentIndex(gueltig ? FAlteBatteriegruppe : 0);

    // Typed text is not added to the combo's items. A new group reaches FGruppenliste only in
    // UebernimmBenutzerdaten.
    ComboBoxgruppe->setEditable(true);
    ComboBoxgruppe->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxgruppe->addItems(FGruppenliste);
    ComboBoxgruppe->setCurrentText(geraet.UserGruppe());

    Editbezeichnung->setText(geraet.UserBezeichnung());
    Editbezeichnung2->setText(geraet.UserBezeichnung2());
    kommentarmemo->setPlainText(geraet.UserKommentar());
    Editseriennummer->setText(FGezeigteSeriennummer);
    Edittyp->setText(geraet.Bezeichnung());
    Editnenndaten->setText(QString::number(geraet.NennSpannung()) + QStringLiteral("V/")
                           + QString::number(geraet.NennStrom()) + QLatin1Char('A'));
    Editsoftwareversion->setText(geraet.SoftwareversionAsString());
    const TDateTime kontakt = geraet.ZeitpunktLetzteAktiveVerbindung();
    // A zero timestamp means there has been no active connection, and the field stays empty.
    Editletzteaktiveverbindung->setText(kontakt == 0 ? QString() : DatumUndZeitText(kontakt));

    FBilderordner = BildOrdner(FLaderaum.ProgrammOrdner(), art, geraet.Compactart());
    FuelleBilderliste();
    // The row-change signal is connected only after the current picture is chosen.
    // WaehleAktuellesBild calls ZeigeBild itself, so the preview is painted once.
    WaehleAktuellesBild();
    connect(BilderListBox, &QListWidget::currentRowChanged, this, &TSetting::ZeigeBild);

    // The menu receives a getter rather than the device, so whatever it reads is the current
    // FGeraet, which is null after LadegeraetEntfernt.
    FAmpeltests = FuelleAmpeltestMenue(Ampeltestmenue, FUmgebung, [this] { return FGeraet; });

    Designer->setEnabled(bool(FDesign));
    connect(Designer, &QPushButton::clicked, this, [this] {
        // Both the callback and the device are checked again at click time.
        if (FDesign && FGeraet)
            FDesign();
    });
    connect(Button2, &QPushButton::clicked, this, &TSetting::Button2Click);
    // Cancel goes through the reject override, so it does nothing while a serial is being written.
    connect(Button1, &QPushButton::clicked, this, &TSetting::reject);

    resize(449, 621);
    // The texts are set last, because the labels, list row 0 and the lamp-test actions must exist
    // first.
    UebersetzeTexte();
}

bool TSetting::Execute(TUSBDevice &AUSBDevice, QStringList &Gruppenliste, std::function<void()> Design,
                       TKachelUmgebung &umgebung, TdeviceFrame *kachel, QWidget *parent)
{
    // Without an application object the constructor would bind a null reference, so no dialog is
    // built and the call returns false.
    if (!umgebung.Anwendungsobjekt())
        return false;
    TSetting dialog(AUSBDevice, Gruppenliste, std::move(Design), umgebung, parent);
    // The connection is bound to the local dialog and ends with it.
    if (kachel)
        connect(kachel, &TdeviceFrame::Abgekoppelt, &dialog, &TSetting::LadegeraetEntfernt);
    // The dialog is accepted only through Abschliessen, so true means the user data was stored.
    return dialog.exec() == QDialog::Accepted;
}

void TSetting::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Eigenschaften"));
    Label1->setText(Uebersetze("Bitte editieren Sie die Eigenschaften des Ladegeraetes"));
    Label2->setText(Uebersetze("Bezeichnung :"));
    Label12->setText(Uebersetze("Bezeichnung 2 :"));
    Label3->setText(Uebersetze("Gruppe :"));
    Label13->setText(Uebersetze("Batteriegruppe :"));
    Label4->setText(Uebersetze("Bild :"));
    Label10->setText(Uebersetze("Kommentar :"));
    Label6->setText(Uebersetze("Seriennummer :"));
    Label5->setText(Uebersetze("Unveraenderliche Daten"));
    Label7->setText(Uebersetze("Typ :"));
    Label8->setText(Uebersetze("Nenndaten :"));
    Label9->setText(Uebersetze("Softwareversion :"));
    Label11->setText(Uebersetze("Letzte aktive Verbindung :"));
    Designer->setText(Uebersetze("Designer"));
    SpeedButton1->setToolTip(Uebersetze("Ampeltest"));
    Button2->setText(Uebersetze("Ok"));
    Button1->setText(Uebersetze("Abbruch"));
    // Row 0 is the "no picture" entry. It is null only before FuelleBilderliste has run.
    if (QListWidgetItem *keinBild = BilderListBox->item(0))
        keinBild->setText(Uebersetze("Kein Bild anzeigen"));
    UebersetzeAmpeltestMenue(FAmpeltests);
}

void TSetting::FuelleBilderliste()
{
    BilderListBox->clear();
    // Row 0 is always the "no picture" entry, so file names start at row 1.
    BilderListBox->addItem(Uebersetze("Kein Bild anzeigen"));
    // Only the small size is listed; the size is the designer's choice.
    const QDir ordner(FBilderordner);
    // The names are sorted by name and matched only against the small-size suffix.
    const QStringList namen =
        ordner.entryList({QStringLiteral("*") + QLatin1String(BildKlein)}, QDir::Files, QDir::Name);
    for (const QString &name : namen)
        BilderListBox->addItem(name);
}

void TSetting::WaehleAktuellesBild()
{
    // The selection starts at "no picture" and stays there when the stored picture is not listed.
    BilderListBox->setCurrentRow(0);
    const QString name = QFileInfo(FGeraet->UserBild()).fileName();
    if (name.isEmpty()) {
        ZeigeBild(0);
        return;
    }
    // The stored picture may be in any size, so its name is converted to the small size before it
    // is compared with the list.
    const QString klein = BildInGroesse(name, QLatin1String(BildKlein));
    for (int zeile = 1; zeile < BilderListBox->count(); ++zeile)
        if (BilderListBox->item(zeile)->text() == klein) {
            BilderListBox->setCurrentRow(zeile);
            break;
        }
    ZeigeBild(BilderListBox->currentRow());
}

void TSetting::ZeigeBild(int zeile)
{
    // A missing file, "Kein Bild anzeigen" and a file that is no picture all
    // leave the preview empty.
    const QString pfad = zeile > 0 ? FBilderordner + BilderListBox->item(zeile)->text() : QString();
    // The existence check runs first, so the picture store is never asked for a missing file.
    previewimage->SetzeBild(pfad.isEmpty() || !QFileInfo::exists(pfad) ? QPixmap() : FUmgebung.Bilder().Bild(pfad));
}

void TSetting::reject()
{
    // Escape and "Abbruch" are ignored while busy.
    if (FBeschaeftigt)
        return;
    TGTForm<QDialog>::reject();
}

void TSetting::closeEvent(QCloseEvent *e)
{
    // The window's close button is refused in the same case.
    if (FBeschaeftigt) {
        e->ignore();
        return;
    }
    TGTForm<QDialog>::closeEvent(e);
}

void TSetting::SetzeBeschaeftigt(bool beschaeftigt)
{
    FBeschaeftigt = beschaeftigt;
    for (QWidget *w : std::initializer_list<QWidget *>{Editbezeichnung, Editbezeichnung2, ComboBoxgruppe,
                                                       ComboBoxbatteriegruppe, BilderListBox, kommentarmemo,
                                                       Editseriennummer, SpeedButton1, Button2, Button1})
        w->setEnabled(!beschaeftigt);
    // Designer is handled separately because it also needs a design callback.
    Designer->setEnabled(!beschaeftigt && FDesign);
    if (beschaeftigt)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TSetting::LadegeraetEntfernt()
{
    // FGeraet is cleared first, so a serial callback arriving later finds null and stops. done()
    // closes the dialog directly, and clearing busy beforehand resets the cursor and controls.
    FGeraet = nullptr;
    SetzeBeschaeftigt(false);
    done(QDialog::Rejected);
}

void TSetting::Button2Click()
{
    // Clicks do nothing while a write runs or after the charger has gone.
    if (FBeschaeftigt || !FGeraet)
        return;
    TUSBDevice &geraet = *FGeraet;
    const QString neu = Editseriennummer->text();
    // A serial equal to the one shown at opening, or to the device's current one, is not written.
    if (neu == FGezeigteSeriennummer || neu == geraet.SerienNummer()) {
        UebernimmBenutzerdaten();
        Abschliessen();
        return;
    }
    const TUSBKind art = geraet.Art();
    // An invalid serial is reported but not written. The other user data is still stored and the
    // dialog is accepted.
    if (!IstGueltigeSeriennummer(neu, art)) {
        FUmgebung.Fehlermeldung(
            Uebersetze("Die neue Seriennummer ist ungueltig: erlaubt sind hoechstens %1 Zeichen ohne Leerzeichen, "
                       "Umlaute und Steuerzeichen. Die neue Seriennummer wird nicht geschrieben.")
                .arg(GroessteSeriennummerLaenge(art)));
        UebernimmBenutzerdaten();
        Abschliessen();
        return;
    }
    // An HFX stores the serial padded to twelve: that is the one it will have.
    if (FLaderaum.SeriennummerVergeben(neu, &geraet)
        || (art == TVolmarHFX && FLaderaum.SeriennummerVergeben(HFXSeriennummer(neu), &geraet))) {
        FUmgebung.Fehlermeldung(Uebersetze("Die neue Seriennummer existiert bereits im System. Die neue Seriennummer "
                                           "wird nicht geschrieben."));
        UebernimmBenutzerdaten();
        Abschliessen();
        return;
    }

    SetzeBeschaeftigt(true);
    // The callback may arrive after the dialog is gone. The QPointer then reads null and nothing
    // runs.
    QPointer<TSetting> wache(this);
    if (art == TVolmarHFX) {
        // The HFX path reports the serial actually stored, or nullopt. It is never followed by the
        // restart question.
        FLaderaum.StarteHFXSeriennummer(geraet, neu, [wache](std::optional<QString> gespeichert) {
            if (wache)
                wache->NachProgrammierung(gespeichert, false);
        });
        return;
    }
    // Other types report only a yes or no, so a confirmed write is taken to have stored `neu`, and
    // the restart question follows.
    FLaderaum.StarteSeriennummer(geraet, neu, [wache, neu](bool bestaetigt) {
        if (wache)
            wache->NachProgrammierung(bestaetigt ? std::optional<QString>(neu) : std::nullopt, true);
    });
}

void TSetting::NachProgrammierung(std::optional<QString> neu, bool neustartFragen)
{
    // Busy is cleared first. If the charger was removed meanwhile, LadegeraetEntfernt has already
    // closed the dialog, so this only returns.
    SetzeBeschaeftigt(false);
    if (!FGeraet)
        return;
    UebernimmBenutzerdaten();
    // Without an answer the charger keeps its serial, without a message.
    if (neu && *neu != FGeraet->SerienNummer()) {
        // The duplicate check is repeated here, since another charger may have taken the serial
        // while the write ran.
        if (!FLaderaum.SetzeSeriennummer(*FGeraet, *neu)) {
            FUmgebung.Fehlermeldung(Uebersetze("Die neue Seriennummer existiert bereits im System. Die neue "
                                               "Seriennummer wird nicht geschrieben."));
        } else if (neustartFragen
                   && FUmgebung.Frage(QApplication::applicationName(),
                                      Uebersetze("Damit die neue Seriennummer uebernommen wird, muss die USB "
                                                 "Verbindung getrennt werden.")
                                          + QLatin1Char('\n')
                                          + Uebersetze("Soll Corvane die Reinitialisierung der USB Verbindung "
                                                       "veranlassen ?"))) {
            FLaderaum.Nerim().RestartNerim();
        }
    }
    // The dialog is always accepted, even when the serial was not taken over.
    Abschliessen();
}

void TSetting::UebernimmBenutzerdaten()
{
    // Callers ensure FGeraet is non-null before this runs.
    TUSBDevice &geraet = *FGeraet;
    // A ready charger keeps its place in its queue unless its group changes.
    const int batteriegruppe = ComboBoxbatteriegruppe->currentIndex();
    // A changed group takes the charger out of its ready queue. Abschliessen puts it back if its
    // light is green.
    if (batteriegruppe != FAlteBatteriegruppe) {
        FLaderaum.RemoveChargerFromRanqueueList(geraet);
        geraet.SetzeBatteriegruppe(batteriegruppe);
    }

    geraet.SetzeUserBezeichnung(Editbezeichnung->text());
    geraet.SetzeUserBezeichnung2(Editbezeichnung2->text());
    const QString gruppe = ComboBoxgruppe->currentText();
    geraet.SetzeUserGruppe(gruppe);
    geraet.SetzeUserKommentar(kommentarmemo->toPlainText());

    const QListWidgetItem *bild = BilderListBox->currentItem();
    // Only a selected current row changes the picture; otherwise the stored picture is kept.
    if (bild && bild->isSelected()) {
        const int zeile = BilderListBox->row(bild);
        QString pfad;
        // Row 0 clears the picture. Any other row keeps the size suffix of the old picture.
        // Example: if the old picture was in a larger size, the chosen small name is converted to
        // that size.
        if (zeile > 0) {
            pfad = FBilderordner + bild->text();
            const QString alteGroesse = BildgroesseAusPfad(geraet.UserBild());
            if (!alteGroesse.isEmpty())
                pfad = BildInGroesse(pfad, alteGroesse);
        }
        // The group tile's picture is the designer's to set.
        geraet.SetzeUserBild(pfad);
    }

    // This appends to the caller's list through the reference, at its end.
    if (!gruppe.isEmpty() && !FGruppenliste.contains(gruppe))
        FGruppenliste.append(gruppe);
}

void TSetting::Abschliessen()
{
    // The Ranqueue page is rebuilt before the charger is re-queued.
    FUmgebung.ShowBatteryGroups();
    // The charger is re-queued only when its battery group changed and its light is green.
    if (FGeraet && FGeraet->Batteriegruppe() != FAlteBatteriegruppe && FGeraet->Ampelgreen())
        FLaderaum.AddCharger2RanqueueList(*FGeraet);
    accept();
}

} // namespace corvane

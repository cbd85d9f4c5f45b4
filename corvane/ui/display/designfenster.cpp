/*
 * Implements the tile designer: a scrollable grid surface that holds the charger panel, its
 * picture and thirteen value labels, all placed with one arrangement tool. The constructor builds
 * the controls from the Werte table and restores the grid option and window geometry. It then
 * applies the given layout (or the type's initial one), the Sperren restrictions, the label
 * enabling and the frame mode. Edits stay in the widgets until Uebernimm turns positions back into
 * panel-relative values. Only a picture taken over from another design reaches the device earlier.
 * LadegeraetEntfernt clears the device pointer so later steps skip it.
 */
#include "display/designfenster.h"

#include "charger/ladegeraetbilder.h"
#include "charger/usbdevice.h"
#include "display/ampeltestmenue.h"
#include "display/bildspeicher.h"
#include "display/choosedesignform.h"
#include "display/devicefram.h"
#include "display/farben.h"
#include "display/kachelumgebung.h"
#include "display/schrift.h"
#include "settings/benutzerwerte.h"
#include "util/uebersetzung.h"
#include "widgets/anordner.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

using TEintrag = TAnzeigeInformationen TAngezeigteWerte::*;
using W = TAngezeigteWerte;

// The thirteen values: layout entry, preview label, check box.
struct TWert {
    // A member pointer that selects the record entry this row edits; Index compares against it to
    // find the row.
    TEintrag Eintrag;
    // LabelName and CheckBoxName become the widgets' object names; the two texts are translation
    // keys passed through Uebersetze in UebersetzeTexte.
    const char *LabelName;
    const char *LabelText;
    const char *CheckBoxName;
    const char *CheckBoxText;
};

// The order here fixes each value's index in Labels and CheckBoxes and its check box cell (row i %
// 5, column i / 5). For example, Ladezeit at index 12 lands in row 2, column 2.
constexpr TWert Werte[Tdesigner::AnzahlWerte] = {
    {&W::Name, "Labelname", N_("Bezeichnung"), "CheckBoxname", N_("Bezeichnung")},
    {&W::Name2, "Labelname2", N_("Bezeichnung 2"), "CheckBoxname2", N_("Bezeichnung 2")},
    {&W::Gruppe, "Labelgruppe", N_("Gruppe"), "CheckBoxGruppe", N_("Gruppe")},
    {&W::Seriennummer, "LabelSeriennummer", N_("Seriennummer"), "CheckBoxsnr", N_("Seriennummer")},
    {&W::Softwareversion, "LabelSoftwareversion", N_("Softwareversion"), "CheckBoxsoftware", N_("Softwareversion")},
    {&W::Nenndaten, "LabelNenndaten", N_("Nenndaten"), "CheckBoxnenndaten", N_("Nenndaten")},
    {&W::Zustand, "LabelZustand", N_("Zustand"), "CheckBoxzustand", N_("Zustand")},
    {&W::Spannung, "LabelSpannung", N_("Spannung"), "CheckBoxspannung", N_("Spannnung")},
    {&W::Strom, "LabelStrom", N_("Strom"), "CheckBoxstrom", N_("Strom")},
    {&W::Temperatur, "LabelTemperatur", N_("Temperatur"), "CheckBoxtemperatur", N_("Temperatur")},
    {&W::LetzterKontakt, "LabelletzterKontakt", N_("LetzterKontakt"), "CheckBoxverbindung", N_("Letzter Kontakt")},
    {&W::Betriebszeit, "LabelBetriebszeit", N_("Betriebszeit"), "CheckBoxbetriebszeit", N_("Betriebszeit")},
    {&W::Ladezeit, "LabelLadezeit", N_("Ladezeit"), "CheckBoxladezeit", N_("Ladezeit")},
};

// Values a type does not deliver; a row with `UnterVersion` holds only for
// software versions below it.
struct TSperre {
    TUSBKind Art;
    int UnterVersion;
    // Fixed at seven slots; shorter rows leave the remaining slots as null member pointers, which
    // WendeTypAn skips.
    std::array<TEintrag, 7> Eintraege;
};

// Every row matching the device kind applies, so one kind can have several rows. A TVolmarHF with
// version 150 loses the values of both rows; with version 201 or higher it loses only the first
// three.
constexpr TSperre Sperren[] = {
    {TVolmarHF, 0, {&W::Zustand, &W::Betriebszeit, &W::Ladezeit}},
    {TVolmarHF, 201, {&W::Spannung, &W::Strom, &W::Temperatur}},
    {TFunkModul,
     0,
     {&W::Nenndaten, &W::Zustand, &W::Spannung, &W::Strom, &W::Temperatur, &W::Betriebszeit, &W::Ladezeit}},
    {TKelvor, 0, {&W::Zustand, &W::Spannung, &W::Strom, &W::Temperatur, &W::Ladezeit, &W::Nenndaten}},
    {TVolmarHFX, 0, {&W::Betriebszeit}},
};

// Grid step in pixels, used for snapping, for the drawn grid and for the margin PasseFlaecheAn
// leaves past the content.
constexpr int Rasterweite = 20;
// The panel's frame width in frame mode; ZeigeModus uses 0 in full-picture mode.
constexpr int Rahmenbreite = 10;
// Minimum size of the preview surface; PasseFlaecheAn never shrinks it below this.
constexpr QSize Flaeche(1000, 1000);
const QString Formularname = QStringLiteral("designer");
// Keys in the "designer" settings store, read in the constructor and written in the destructor.
const QString RasterSchluessel = QStringLiteral("AmRasterausrichten1.Checked");
const QString GeometrieSchluessel = QStringLiteral("Geometrie");

// Linear search of Werte. Returns -1 for an entry not among the thirteen, which Label and CheckBox
// turn into null.
int Index(TEintrag eintrag)
{
    for (int i = 0; i < Tdesigner::AnzahlWerte; ++i)
        if (Werte[i].Eintrag == eintrag)
            return i;
    return -1;
}

// The font text of a preview label: its font and its colour when enabled.
QString SchriftText(const QLabel *label)
{
    // Reads the Active colour group so the label's own colour is saved, not the Disabled grey that
    // Vergraue sets for switched-off labels.
    return FontToString(AlsTSchrift(label->font(), label->palette().color(QPalette::Active, QPalette::WindowText)));
}

// A font text on a preview label; a label switched off stays grey.
void Vergraue(QLabel *label)
{
    // Only the Disabled group changes, so a label disabled by AktualisiereLabels shows grey while
    // its chosen colour stays in the Active group.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(palette);
}

void SetzeSchrift(QLabel *label, const QString &text)
{
    WendeSchriftAn(label, text);
    // Runs after WendeSchriftAn so the grey disabled colour is set again on whatever palette the
    // font text leaves.
    Vergraue(label);
    // A label's size always follows its text and font; only its position is chosen by the user.
    label->adjustSize();
}

} // namespace

void TRasterflaeche::paintEvent(QPaintEvent *)
{
    QPainter maler(this);
    maler.fillRect(rect(), palette().color(QPalette::Window));
    QPen fein(QColor(240, 240, 240), 1, Qt::DotLine);
    QPen grob(QColor(221, 221, 221), 1, Qt::DotLine);
    // Lines every 10 pixels; those on multiples of 20 use the darker pen, so x = 0, 20, 40 are
    // darker and x = 10, 30 lighter.
    for (int x = 0; x < width(); x += Rasterweite / 2) {
        maler.setPen(x % Rasterweite == 0 ? grob : fein);
        maler.drawLine(x, 0, x, height());
    }
    for (int y = 0; y < height(); y += Rasterweite / 2) {
        maler.setPen(y % Rasterweite == 0 ? grob : fein);
        maler.drawLine(0, y, width(), y);
    }
}

Tdesigner::Tdesigner(const TAngezeigteWerte &AngezeigteWerte, const QString &Bild, TUSBDevice &AUSBDevice,
                     std::function<void()> SetSettings, bool ISgruppe, TKachelUmgebung &umgebung, QWidget *parent)
    : TGTForm<QDialog>(parent)
    , ScrollBox1(new QScrollArea)
    , PaintBox1(new TRasterflaeche)
    , Ladegeraetepanel(new TLadegeraetepanel(PaintBox1))
    , ladegeraeteimage(new QLabel(PaintBox1))
    , RadioButtonsmall(new QRadioButton)
    , RadioButtonmedium(new QRadioButton)
    , RadioButtonlarge(new QRadioButton)
    , RadioButtonrahmen(new QRadioButton)
    , RadioButtonvollbild(new QRadioButton)
    , CheckBoxapplytoall(new QCheckBox)
    , CheckBoxkarteikarte(new QCheckBox)
    , Designuebernehmen(new QToolButton)
    , SpeedButton1(new QToolButton)
    , Button1(new QPushButton)
    , Buttonok(new QPushButton)
    , Buttoncancel(new QPushButton)
    , PopupMenu1(new QMenu(this))
    , Ampeltestmenue(new QMenu(this))
    , SizeCtrl1(new TAnordner(this))
    , FWerteBox(new QGroupBox)
    , FGroesseBox(new QGroupBox)
    , FGeraet(&AUSBDevice)
    , FSetSettings(std::move(SetSettings))
    , FISgruppe(ISgruppe)
    , FUmgebung(umgebung)
    , FAngezeigtesBild(Bild)
{
    setObjectName(Formularname);
    // Returns nullopt when the platform dialog is cancelled, so Schriftart leaves the label
    // unchanged.
    Schriftdialog = [this](const QFont &aktuell) -> std::optional<QFont> {
        bool ok = false;
        const QFont schrift = QFontDialog::getFont(&ok, aktuell, this);
        return ok ? std::optional<QFont>(schrift) : std::nullopt;
    };

    // The preview: panel, picture and labels side by side on the grid.
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setFocusPolicy(Qt::ClickFocus);
    PaintBox1->resize(Flaeche);
    ScrollBox1->setWidget(PaintBox1);
    // Not resizable: the surface keeps its own size (at least Flaeche) and scrolls, while
    // PasseFlaecheAn grows it to fit the content.
    ScrollBox1->setWidgetResizable(false);
    Ladegeraetepanel->setObjectName(QStringLiteral("Ladegeraetepanel"));
    Ladegeraetepanel->move(0, 0);
    ladegeraeteimage->setObjectName(QStringLiteral("ladegeraeteimage"));
    ladegeraeteimage->setScaledContents(true);
    // The labels are children of the surface like the panel and the picture. Every check box click
    // re-evaluates the enabled state of all labels.
    for (int i = 0; i < AnzahlWerte; ++i) {
        QLabel *label = new QLabel(PaintBox1);
        label->setObjectName(QLatin1String(Werte[i].LabelName));
        label->setFont(StandardSchrift());
        Vergraue(label);
        Labels[size_t(i)] = label;
        auto *box = new QCheckBox;
        box->setObjectName(QLatin1String(Werte[i].CheckBoxName));
        connect(box, &QCheckBox::clicked, this, &Tdesigner::AktualisiereLabels);
        CheckBoxes[size_t(i)] = box;
    }
    // lower puts the panel beneath the picture and labels so they stay visible on top of it; the
    // event filter lets eventFilter carry them along when the panel moves.
    Ladegeraetepanel->lower();
    Ladegeraetepanel->installEventFilter(this);

    // Below: what is shown, the picture size, the state display, the options.
    auto *werteLayout = new QGridLayout(FWerteBox);
    for (int i = 0; i < AnzahlWerte; ++i)
        werteLayout->addWidget(CheckBoxes[size_t(i)], i % 5, i / 5);
    auto *groesseLayout = new QVBoxLayout(FGroesseBox);
    for (QRadioButton *knopf : {RadioButtonsmall, RadioButtonmedium, RadioButtonlarge}) {
        groesseLayout->addWidget(knopf);
        connect(knopf, &QRadioButton::clicked, this, &Tdesigner::BildgroesseGeaendert);
    }
    // Defaults only; the record applied later in the constructor overrides them.
    RadioButtonsmall->setChecked(true);
    auto *modusBox = new QGroupBox;
    auto *modusLayout = new QVBoxLayout(modusBox);
    for (QRadioButton *knopf : {RadioButtonrahmen, RadioButtonvollbild}) {
        modusLayout->addWidget(knopf);
        connect(knopf, &QRadioButton::clicked, this, &Tdesigner::ZeigeModus);
    }
    RadioButtonrahmen->setChecked(true);

    Designuebernehmen->setIcon(QIcon(QStringLiteral(":/bilder/designkopie.png")));
    Designuebernehmen->setObjectName(QStringLiteral("Designuebernehmen"));
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/bilder/ampel.png")));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setMenu(Ampeltestmenue);
    SpeedButton1->setPopupMode(QToolButton::InstantPopup);
    for (QToolButton *knopf : {Designuebernehmen, SpeedButton1})
        knopf->setIconSize(QSize(16, 16));

    auto *rechts = new QVBoxLayout;
    rechts->addWidget(modusBox);
    rechts->addWidget(CheckBoxapplytoall);
    rechts->addWidget(CheckBoxkarteikarte);
    rechts->addStretch(1);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addWidget(Designuebernehmen);
    knoepfe->addWidget(SpeedButton1);
    knoepfe->addStretch(1);
    knoepfe->addWidget(Button1);
    knoepfe->addWidget(Buttonok);
    knoepfe->addWidget(Buttoncancel);
    rechts->addLayout(knoepfe);

    auto *untererRand = new QWidget;
    untererRand->setObjectName(QStringLiteral("untererRand"));
    auto *untenLayout = new QHBoxLayout(untererRand);
    untenLayout->setContentsMargins(0, 0, 0, 0);
    untenLayout->addWidget(FWerteBox);
    untenLayout->addWidget(FGroesseBox, 0, Qt::AlignTop);
    untenLayout->addLayout(rechts, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(untererRand);

    // Menus.
    Linksausrichten1 = PopupMenu1->addAction(QString(), this,
                                             [this] { SizeCtrl1->Ausrichten(TAnordner::TAusrichtung::Links); });
    Obenausrichten1 = PopupMenu1->addAction(QString(), this,
                                            [this] { SizeCtrl1->Ausrichten(TAnordner::TAusrichtung::Oben); });
    PopupMenu1->addSeparator();
    Schriftart1 = PopupMenu1->addAction(QString(), this, [this] {
        if (auto *label = qobject_cast<QLabel *>(FKontextControl); label && label != ladegeraeteimage)
            Schriftart(label);
    });
    PopupMenu1->addSeparator();
    AmRasterausrichten1 = PopupMenu1->addAction(QString(), this, &Tdesigner::SetzeRaster);
    AmRasterausrichten1->setCheckable(true);
    // The lambda reads FGeraet at call time, so it yields null once LadegeraetEntfernt has cleared
    // it.
    FAmpeltests = FuelleAmpeltestMenue(Ampeltestmenue, FUmgebung, [this] { return FGeraet; });

    connect(Designuebernehmen, &QToolButton::clicked, this, &Tdesigner::DesignUebernehmen);
    connect(Button1, &QPushButton::clicked, this, &Tdesigner::Eigenschaften);
    // "Eigenschaften" is offered only when a properties callback was passed.
    Button1->setEnabled(bool(FSetSettings));
    connect(Buttonok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Buttoncancel, &QPushButton::clicked, this, &QDialog::reject);
    Buttonok->setDefault(true);

    // The arrangement tool: moves only, until the panel or the picture is
    // the first of the selection; labels size themselves to their text.
    SizeCtrl1->SetzeMindestgroesse(QSize(10, 5));
    SizeCtrl1->SetzeEinrasten(true);
    SizeCtrl1->Aktiviere(PaintBox1);
    SizeCtrl1->OnKontextmenue = [this](QWidget *control, const QPoint &globalPos) {
        Kontextmenue(control)->popup(globalPos);
    };
    connect(SizeCtrl1, &TAnordner::AuswahlGeaendert, this, [this] {
        const QList<QWidget *> auswahl = SizeCtrl1->Auswahl();
        // Mouse resizing is allowed only when the first selected control is the panel or the
        // picture; labels can then only be moved.
        SizeCtrl1->SetzeMausGroessenaenderung(!auswahl.isEmpty()
                                              && (auswahl.first() == Ladegeraetepanel
                                                  || auswahl.first() == ladegeraeteimage));
    });
    connect(SizeCtrl1, &TAnordner::GroesseGeaendert, this, [this](QWidget *control) {
        // A label the tool resized snaps back to its text size, and any size change may grow the
        // surface.
        if (control != Ladegeraetepanel && control != ladegeraeteimage)
            control->adjustSize();
        PasseFlaecheAn();
    });
    connect(SizeCtrl1, &TAnordner::Verschoben, this, &Tdesigner::PasseFlaecheAn);

    // What the record and the charger say.
    const auto speicher = TBenutzerwerte::Speicher(Formularname);
    // Grid snapping defaults to on when nothing is stored.
    AmRasterausrichten1->setChecked(speicher->value(RasterSchluessel, true).toBool());
    resize(664, 586);
    // restoreGeometry fails on an empty stored value, leaving the default size set just above.
    restoreGeometry(speicher->value(GeometrieSchluessel).toByteArray());

    // The size radio buttons follow the size encoded in the picture path; a path without one
    // leaves Small checked.
    WaehleGroesse(BildgroesseAusPfad(Bild));
    RadioButtonrahmen->setChecked(AngezeigteWerte.ShowAsRahmen);
    RadioButtonvollbild->setChecked(!AngezeigteWerte.ShowAsRahmen);
    // The picture in the chosen size. A picture of a name without a size
    // (not one of ours) is shown as it is: rewriting its path here would
    // lose it on "Ok" although no size was chosen.
    if (Bild.isEmpty() || !BildgroesseAusPfad(Bild).isEmpty())
        BildgroesseGeaendert();
    else if (QFileInfo::exists(Bild))
        LadeBild(Bild);
    // A record whose positions were never set gets the type's initial layout, but ShowAsRahmen is
    // still taken from the given record below.
    WendeAn(AngezeigteWerte.PositionenEingestellt ? AngezeigteWerte : InitialeAnzeigewerte(FGeraet->Art()));
    RadioButtonrahmen->setChecked(AngezeigteWerte.ShowAsRahmen);
    RadioButtonvollbild->setChecked(!AngezeigteWerte.ShowAsRahmen);
    // WendeTypAn comes after WendeAn so restricted boxes end up unchecked even if the record had
    // them visible. AktualisiereLabels follows so the labels match the final check marks.
    WendeTypAn();
    SetzeRaster();
    AktualisiereLabels();
    ZeigeModus();
    UebersetzeTexte();
}

Tdesigner::~Tdesigner()
{
    const auto speicher = TBenutzerwerte::Speicher(Formularname);
    speicher->setValue(RasterSchluessel, AmRasterausrichten1->isChecked());
    speicher->setValue(GeometrieSchluessel, saveGeometry());
}

bool Tdesigner::Execute(TAngezeigteWerte &AngezeigteWerte, bool &Aplly2All, const QString &Bild,
                        TUSBDevice &AUSBDevice, std::function<void()> SetSettings, bool &AlleKarteikarten,
                        bool ISgruppe, TKachelUmgebung &umgebung, TdeviceFrame *kachel, QWidget *parent)
{
    Tdesigner dialog(AngezeigteWerte, Bild, AUSBDevice, std::move(SetSettings), ISgruppe, umgebung, parent);
    // Abgekoppelt triggers LadegeraetEntfernt, which rejects the dialog. The FGeraet test below
    // refuses a result whenever the device pointer is gone.
    if (kachel)
        connect(kachel, &TdeviceFrame::Abgekoppelt, &dialog, &Tdesigner::LadegeraetEntfernt);
    if (dialog.exec() != QDialog::Accepted || !dialog.FGeraet)
        return false;
    // Aplly2All and AlleKarteikarten are assigned only on this accepted path; on false they keep
    // the caller's values.
    dialog.Uebernimm(AngezeigteWerte, Aplly2All, AlleKarteikarten);
    return true;
}

void Tdesigner::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Bitte stellen Sie ein wie das Ladegeraet angezeigt werden soll"));
    for (int i = 0; i < AnzahlWerte; ++i) {
        Labels[size_t(i)]->setText(Uebersetze(Werte[i].LabelText));
        // Resized after each text, since the labels keep their own size and a longer translation
        // would otherwise be clipped.
        Labels[size_t(i)]->adjustSize();
        CheckBoxes[size_t(i)]->setText(Uebersetze(Werte[i].CheckBoxText));
    }
    FWerteBox->setTitle(Uebersetze("Folgende Eigenschaften des Ladegeraetes anzeigen"));
    FGroesseBox->setTitle(Uebersetze("Bildgroesse"));
    // The three size names are set untranslated.
    RadioButtonsmall->setText(QStringLiteral("Small"));
    RadioButtonmedium->setText(QStringLiteral("Medium"));
    RadioButtonlarge->setText(QStringLiteral("Large"));
    RadioButtonrahmen->setText(Uebersetze("Ladezustand als Rahmen anzeigen"));
    RadioButtonvollbild->setText(Uebersetze("Ladezustand als Vollbild anzeigen"));
    CheckBoxapplytoall->setText(Uebersetze("Design fuer alle Ladegeraete uebernehmen"));
    CheckBoxkarteikarte->setText(Uebersetze("Design fuer alle Karteikarten uebernehmen"));
    Designuebernehmen->setToolTip(Uebersetze("Design vom anderen Ladegeraet uebernehmen"));
    SpeedButton1->setToolTip(Uebersetze("Ampeltest"));
    Button1->setText(Uebersetze("Eigenschaften"));
    Buttonok->setText(Uebersetze("Ok"));
    Buttoncancel->setText(Uebersetze("Abbruch"));
    Linksausrichten1->setText(Uebersetze("Links ausrichten"));
    Obenausrichten1->setText(Uebersetze("Oben ausrichten"));
    Schriftart1->setText(Uebersetze("Schriftart"));
    AmRasterausrichten1->setText(Uebersetze("Am Raster ausrichten"));
    UebersetzeAmpeltestMenue(FAmpeltests);
}

QLabel *Tdesigner::Label(TAnzeigeInformationen TAngezeigteWerte::*eintrag) const
{
    const int i = Index(eintrag);
    return i < 0 ? nullptr : Labels[size_t(i)];
}

QCheckBox *Tdesigner::CheckBox(TAnzeigeInformationen TAngezeigteWerte::*eintrag) const
{
    const int i = Index(eintrag);
    return i < 0 ? nullptr : CheckBoxes[size_t(i)];
}

void Tdesigner::WendeAn(const TAngezeigteWerte &werte)
{
    // Record positions are relative to the panel, so the panel's current position is added. For
    // example, a panel at (40,20) and an entry with Left 5, Top 8 put the label at (45,28).
    const QPoint ursprung = Ladegeraetepanel->pos();
    // A height below 1 means no size was stored; the panel and picture then keep their current
    // geometry (the picture its file size from LadeBild).
    if (werte.Panel.Height >= 1)
        Ladegeraetepanel->resize(werte.Panel.Width, werte.Panel.Height);
    if (werte.Image.Height >= 1)
        ladegeraeteimage->setGeometry(
            QRect(ursprung + QPoint(werte.Image.Left, werte.Image.Top), QSize(werte.Image.Width, werte.Image.Height)));
    for (int i = 0; i < AnzahlWerte; ++i) {
        const TAnzeigeInformationen &eintrag = werte.*Werte[i].Eintrag;
        QLabel *label = Labels[size_t(i)];
        label->move(ursprung + QPoint(eintrag.Left, eintrag.Top));
        // A font text that cannot be read is applied as far as it can be;
        // an empty one leaves the font.
        if (!eintrag.Schriftart.isEmpty())
            SetzeSchrift(label, eintrag.Schriftart);
        // Sets only the check mark; the labels' enabled state follows later through
        // AktualisiereLabels.
        CheckBoxes[size_t(i)]->setChecked(eintrag.Visible);
    }
    PasseFlaecheAn();
}

void Tdesigner::WendeTypAn()
{
    if (!FGeraet)
        return;
    const TUSBKind art = FGeraet->Art();
    const int version = FGeraet->SoftwareversionInt();
    for (const TSperre &sperre : Sperren) {
        // Skips rows of other kinds, and versioned rows once the software version reaches the
        // row's bound. Rows with 0 apply to every version.
        if (sperre.Art != art || (sperre.UnterVersion != 0 && version >= sperre.UnterVersion))
            continue;
        // Disabled as well as unchecked, so the user cannot switch them back on; no code here
        // enables a box again.
        for (const TEintrag eintrag : sperre.Eintraege)
            if (QCheckBox *box = eintrag ? CheckBox(eintrag) : nullptr) {
                box->setChecked(false);
                box->setEnabled(false);
            }
    }
}

void Tdesigner::AktualisiereLabels()
{
    for (int i = 0; i < AnzahlWerte; ++i)
        Labels[size_t(i)]->setEnabled(CheckBoxes[size_t(i)]->isChecked());
}

void Tdesigner::ZeigeModus()
{
    // Frame mode gives a silver panel with a 10-pixel yellow frame; full-picture mode gives a
    // yellow panel whose silver frame has width 0.
    const QColor silber = QColor(192, 192, 192);
    const QColor gelb = QColor(255, 255, 0);
    const bool rahmen = RadioButtonrahmen->isChecked();
    Ladegeraetepanel->SetzeFarbe(rahmen ? silber : gelb);
    Ladegeraetepanel->SetzeRahmenbreite(rahmen ? Rahmenbreite : 0);
    Ladegeraetepanel->SetzeRahmenfarbe(rahmen ? gelb : silber);
}

// Falls back to BildKlein when neither Large nor Medium is checked.
QString Tdesigner::GewaehlteGroesse() const
{
    if (RadioButtonlarge->isChecked())
        return QLatin1String(BildGross);
    if (RadioButtonmedium->isChecked())
        return QLatin1String(BildMittel);
    return QLatin1String(BildKlein);
}

void Tdesigner::WaehleGroesse(const QString &groesse)
{
    // An unknown size string leaves the radio buttons as they are.
    if (groesse == QLatin1String(BildGross))
        RadioButtonlarge->setChecked(true);
    else if (groesse == QLatin1String(BildMittel))
        RadioButtonmedium->setChecked(true);
    else if (groesse == QLatin1String(BildKlein))
        RadioButtonsmall->setChecked(true);
}

void Tdesigner::BildgroesseGeaendert()
{
    // The new path is taken even when there is no such file; the preview
    // then keeps the picture it had.
    const QString neu = BildInGroesse(FAngezeigtesBild, GewaehlteGroesse());
    if (QFileInfo::exists(neu))
        LadeBild(neu);
    FAngezeigtesBild = neu;
}

bool Tdesigner::LadeBild(const QString &pfad)
{
    // Uses the shared picture store, so a file decoded for the tiles is reused and a file changed
    // on disk is read again.
    const QPixmap bild = FUmgebung.Bilder().Bild(pfad);
    if (bild.isNull())
        return false;
    // The picture sizes itself to the file, as the record's size is the
    // picture's size until the user changes it.
    ladegeraeteimage->setPixmap(bild);
    ladegeraeteimage->resize(bild.size());
    PasseFlaecheAn();
    return true;
}

void Tdesigner::SetzeRaster()
{
    // Step 1 without the check mark lets controls move pixel by pixel.
    SizeCtrl1->SetzeRaster(AmRasterausrichten1->isChecked() ? Rasterweite : 1);
}

QMenu *Tdesigner::Kontextmenue(QWidget *control)
{
    // Remembered for the Schriftart1 action, which runs after the menu has closed.
    FKontextControl = control;
    // Aligning needs at least two selected controls.
    const bool mehrere = SizeCtrl1->Auswahl().size() > 1;
    Linksausrichten1->setEnabled(mehrere);
    Obenausrichten1->setEnabled(mehrere);
    // Fonts apply only to the thirteen value labels; the picture label is excluded here and again
    // inside the action.
    Schriftart1->setEnabled(std::find(Labels.begin(), Labels.end(), control) != Labels.end());
    return PopupMenu1;
}

void Tdesigner::Schriftart(QLabel *label)
{
    const std::optional<QFont> schrift = Schriftdialog ? Schriftdialog(label->font()) : std::nullopt;
    if (!schrift)
        return;
    // Out of the selection while it changes size, then back in.
    SizeCtrl1->AlleAbwaehlen();
    label->setFont(*schrift);
    label->adjustSize();
    SizeCtrl1->Waehle(label, false);
    PasseFlaecheAn();
}

void Tdesigner::Eigenschaften()
{
    if (!FSetSettings || !FGeraet)
        return;
    FSetSettings();
    // Checked again because the callback may clear FGeraet through LadegeraetEntfernt while it
    // runs.
    if (!FGeraet)
        return;
    const QString bild = FGeraet->UserBild();
    // Picks up a picture changed in the properties dialog; a missing file leaves both the preview
    // and the path as they were.
    if (QFileInfo::exists(bild)) {
        LadeBild(bild);
        FAngezeigtesBild = bild;
    }
}

void Tdesigner::DesignUebernehmen()
{
    // Without an application object or a device no chooser is shown.
    TLaderaum *laderaum = FUmgebung.Anwendungsobjekt();
    if (!laderaum || !FGeraet)
        return;
    TAngezeigteWerte werte;
    QString bild;
    QString gruppenbild;
    // FGeraet is tested again because the nested dialog's event loop can deliver Abgekoppelt.
    if (!Tchoosedesign::Execute(*laderaum, werte, bild, gruppenbild, this) || !FGeraet)
        return;
    WendeAn(werte);
    RadioButtonrahmen->setChecked(werte.ShowAsRahmen);
    RadioButtonvollbild->setChecked(!werte.ShowAsRahmen);
    ZeigeModus();
    // Another type's design must not switch on what this charger lacks.
    WendeTypAn();
    AktualisiereLabels();
    // bild stays empty when the chooser's check box was off or the other charger had no picture;
    // only the layout is then taken over.
    if (bild.isEmpty())
        return;
    // Taken over at once, even if the designer is cancelled.
    FGeraet->SetzeUserBild(bild);
    FGeraet->SetzeUserbildGruppe(gruppenbild);
    if (QFileInfo::exists(bild)) {
        FAngezeigtesBild = bild;
        WaehleGroesse(BildgroesseAusPfad(bild));
        LadeBild(bild);
    }
}

void Tdesigner::PasseFlaecheAn()
{
    // The preview's own controls only: the arrangement tool's handles follow them.
    QRect belegt = Ladegeraetepanel->geometry() | ladegeraeteimage->geometry();
    for (const QLabel *label : Labels)
        belegt |= label->geometry();
    // The needed size is the content's bottom-right corner plus two grid steps, at least Flaeche.
    // For example, content reaching x=1100, y=300 gives 1140×1000.
    const QSize noetig = QSize(belegt.right() + Rasterweite * 2, belegt.bottom() + Rasterweite * 2).expandedTo(Flaeche);
    if (noetig != PaintBox1->size())
        PaintBox1->resize(noetig);
}

bool Tdesigner::eventFilter(QObject *objekt, QEvent *e)
{
    // The picture and the labels belong to the panel: when it moves alone,
    // they move with it.
    if (objekt == Ladegeraetepanel && e->type() == QEvent::Move) {
        const auto *bewegung = static_cast<QMoveEvent *>(e);
        // For example, a panel moved from (0,0) to (20,40) shifts each unselected picture or label
        // by (20,40).
        const QPoint versatz = bewegung->pos() - bewegung->oldPos();
        const QList<QWidget *> auswahl = SizeCtrl1->Auswahl();
        QList<QWidget *> inhalt{ladegeraeteimage};
        for (QLabel *label : Labels)
            inhalt.append(label);
        for (QWidget *w : std::as_const(inhalt))
            if (!auswahl.contains(w))
                w->move(w->pos() + versatz);
    }
    return TGTForm<QDialog>::eventFilter(objekt, e);
}

void Tdesigner::LadegeraetEntfernt()
{
    // Cleared before done so that Execute, Eigenschaften and DesignUebernehmen see null and leave
    // the device alone.
    FGeraet = nullptr;
    done(QDialog::Rejected);
}

void Tdesigner::Uebernimm(TAngezeigteWerte &AngezeigteWerte, bool &Aplly2All, bool &AlleKarteikarten)
{
    AlleKarteikarten = CheckBoxkarteikarte->isChecked();
    Aplly2All = CheckBoxapplytoall->isChecked();
    if (FGeraet) {
        // A group tile sets the group picture, and with "alle Karteikarten" also the single
        // picture; a single tile mirrors this. Without a device only the layout is written.
        if (FISgruppe) {
            FGeraet->SetzeUserbildGruppe(FAngezeigtesBild);
            if (AlleKarteikarten)
                FGeraet->SetzeUserBild(FAngezeigtesBild);
        } else {
            if (AlleKarteikarten)
                FGeraet->SetzeUserbildGruppe(FAngezeigtesBild);
            FGeraet->SetzeUserBild(FAngezeigtesBild);
        }
    }

    TAngezeigteWerte &w = AngezeigteWerte;
    w.PositionenEingestellt = true;
    const QPoint ursprung = Ladegeraetepanel->pos();
    // The panel is the origin, so it is stored at 0,0 and everything else relative to it; this is
    // the inverse of WendeAn.
    w.Panel.Left = 0;
    w.Panel.Top = 0;
    w.Panel.Height = Ladegeraetepanel->height();
    w.Panel.Width = Ladegeraetepanel->width();
    const QRect bild = ladegeraeteimage->geometry().translated(-ursprung);
    w.Image.Left = bild.left();
    w.Image.Top = bild.top();
    w.Image.Height = bild.height();
    w.Image.Width = bild.width();
    for (int i = 0; i < AnzahlWerte; ++i) {
        TAnzeigeInformationen &eintrag = w.*Werte[i].Eintrag;
        const QLabel *label = Labels[size_t(i)];
        eintrag.Left = label->x() - ursprung.x();
        eintrag.Top = label->y() - ursprung.y();
        eintrag.Visible = CheckBoxes[size_t(i)]->isChecked();
        // SchriftText stores the Active colour, so switched-off labels do not save their grey.
        eintrag.Schriftart = SchriftText(label);
    }
    // Taken from the radio buttons even when the picture path carries no size.
    w.Bildgroesse = GewaehlteGroesse();
    w.ShowAsRahmen = RadioButtonrahmen->isChecked();
}

} // namespace corvane

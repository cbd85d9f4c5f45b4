/*
 * The options dialog. The constructor builds four tab pages, keeping every control as a member,
 * wires them and sets their texts last. Execute makes a dialog on the stack, and Fuelle copies a
 * TAnwendungsOptionen into the controls and remembers its address. exec() then runs it. accept()
 * checks the metrics address, writes the controls back into that same object through Uebernimm and
 * stores the metrics settings separately through TBenutzerwerte. TPfadLabel shows a path elided in
 * the middle. File picking and text input go through the function members FDateiauswahl and
 * FEingabe.
 */
#include "admin/options.h"

#include "admin/farbbutton.h"
#include "admin/gtlanguageframe.h"
#include "admin/seitenbild.h"
#include "admin/texteingabe.h"
#include "settings/benutzerwerte.h"
#include "util/uebersetzung.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Starts at the current path. QFileDialog returns an empty string on cancel, which Button1Click
// treats as keeping the old path.
QString DateiWaehlen(QWidget *eltern, const QString &bisher)
{
#ifdef Q_OS_WIN
    const QString filter = QStringLiteral("*.exe");
#else
    const QString filter; // programs carry no extension here
#endif
    return QFileDialog::getOpenFileName(eltern, QString(), bisher, filter);
}

// An edit that shows "*" for every character.
QLineEdit *VerdecktesFeld(const char *name, QLabel *beschriftung)
{
    auto *feld = new QLineEdit;
    feld->setObjectName(QLatin1String(name));
    feld->setEchoMode(QLineEdit::Password);
    feld->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Lets the label's keyboard shortcut, if its text carries one, move focus to the field.
    beschriftung->setBuddy(feld);
    return feld;
}

// A value outside the range shows as the nearer limit.
QSpinBox *Zahlenfeld(const char *name, int von, int bis, QLabel *beschriftung)
{
    auto *feld = new QSpinBox;
    feld->setObjectName(QLatin1String(name));
    feld->setRange(von, bis);
    beschriftung->setBuddy(feld);
    return feld;
}

// The picture at the left, the page's controls at the right.
QWidget *Seite(TSeitenbild::TMotiv motiv, QLayout *inhalt)
{
    auto *seite = new QWidget;
    auto *zeile = new QHBoxLayout(seite);
    // The picture keeps its own width; the controls column receives stretch 1 and takes all spare
    // width.
    zeile->addWidget(new TSeitenbild(motiv, seite));
    auto *rechts = new QWidget(seite);
    // The widget adopts the layout, and the layout's widgets are reparented to it, so the page
    // owns everything built by the Baue methods.
    rechts->setLayout(inhalt);
    zeile->addWidget(rechts, 1);
    return seite;
}

} // namespace

TPfadLabel::TPfadLabel(QWidget *eltern)
    : QFrame(eltern)
{
    // Expanding horizontally but fixed vertically, so the row height always follows sizeHint.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TPfadLabel::SetzePfad(const QString &pfad)
{
    // The full path goes to the tooltip because paintEvent may shorten it.
    FPfad = pfad;
    setToolTip(pfad);
    update();
}

// One text line plus 8 pixels for frame and padding; the 280 and 120 widths are preferred and
// minimum.
QSize TPfadLabel::sizeHint() const { return {280, fontMetrics().height() + 8}; }

QSize TPfadLabel::minimumSizeHint() const { return {120, fontMetrics().height() + 8}; }

void TPfadLabel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter maler(this);
    // A 4-pixel inset on both sides keeps the text off the sunken frame.
    const QRect feld = contentsRect().adjusted(4, 0, -4, 0);
    // ElideMiddle keeps the start of the path and the file name, replacing the middle with an
    // ellipsis when the path is wider than the field.
    maler.drawText(feld, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(FPfad, Qt::ElideMiddle, feld.width()));
}

Toptionsfenster::Toptionsfenster(QWidget *eltern)
    : TGTForm<QDialog>(eltern)
    , FDateiauswahl(DateiWaehlen)
    , FEingabe(TextEingeben)
{
    setObjectName(QStringLiteral("optionsfenster"));
    // The tab order is fixed: Standard 0, USB 1, Ranqueue 2, Ueberwachung 3. UebersetzeTexte sets
    // tab texts by these indices, and accept() jumps to index 3.
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BaueStandard(), QString());
    PageControl1->addTab(BaueUSB(), QString());
    PageControl1->addTab(BaueRanqueue(), QString());
    PageControl1->addTab(BaueUeberwachung(), QString());
    PageControl1->setCurrentIndex(0);

    // The same button box that Dialogknoepfe builds, made here with the dialog as parent.
    Knoepfe = new QDialogButtonBox(this);
    ButtonOk = Knoepfe->addButton(QString(), QDialogButtonBox::AcceptRole);
    ButtonAbbruch = Knoepfe->addButton(QString(), QDialogButtonBox::RejectRole);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonAbbruch->setObjectName(QStringLiteral("ButtonAbbruch"));
    ButtonOk->setDefault(true);
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &Toptionsfenster::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &Toptionsfenster::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(Knoepfe);
    // A fixed dialog border: the dialog takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs the check on every edit in either field, so OK follows the two fields as the user
    // types.
    connect(EditPasswort, &QLineEdit::textChanged, this, &Toptionsfenster::PasswortPruefen);
    connect(EditPasswortKopie, &QLineEdit::textChanged, this, &Toptionsfenster::PasswortPruefen);
    // Only the Ja button drives the minutes field. Checking Nein unchecks Ja in the exclusive
    // group, so its toggled(false) disables the field.
    connect(RadioButtonJa, &QRadioButton::toggled, SpinEditMinuten, &QWidget::setEnabled);
    // Using the USB program disables the address list.
    connect(CheckBoxUSB, &QCheckBox::toggled, this, [this](bool an) { ListBoxueberwacht->setEnabled(!an); });
    connect(Button1, &QPushButton::clicked, this, &Toptionsfenster::Button1Click);
    connect(Eintraghinzufuegen, &QAction::triggered, this, &Toptionsfenster::EintragHinzufuegen);
    connect(Eintragloeschen, &QAction::triggered, this, &Toptionsfenster::EintragLoeschen);
    connect(ListBoxueberwacht, &QWidget::customContextMenuRequested, this, [this](const QPoint &stelle) {
        // popup(), not exec(): no nested event loop inside the dialog's.
        PopupMenuAdressen->popup(ListBoxueberwacht->viewport()->mapToGlobal(stelle));
    });
    // The filter adds Insert and Delete as keys for the list.
    ListBoxueberwacht->installEventFilter(this);

    // Must come after all Baue methods, since it sets text on every control they create.
    UebersetzeTexte();
}

QWidget *Toptionsfenster::BaueStandard()
{
    // The controls are created without a parent; the layouts reparent them when the page widget
    // adopts the layout in Seite.
    GroupBoxMeridex = new QGroupBox;
    LabelPfad = new QLabel;
    Label2 = new TPfadLabel;
    Label2->setObjectName(QStringLiteral("Label2"));
    Button1 = new QPushButton;
    Button1->setObjectName(QStringLiteral("Button1"));
    LabelParameter = new QLabel;
    EditParameter = VerdecktesFeld("EditParameter", LabelParameter);
    LabelNichtAngemeldet = new QLabel;
    RadioButtonNichtstarten = new QRadioButton;
    RadioButtonReadonly = new QRadioButton;
    RadioButtonOhneParameter = new QRadioButton;
    RadioButtonMitParameter = new QRadioButton;
    // A QButtonGroup is exclusive by default, so at most one start mode is checked.
    auto *startart = new QButtonGroup(this);
    for (QRadioButton *knopf :
         {RadioButtonNichtstarten, RadioButtonReadonly, RadioButtonOhneParameter, RadioButtonMitParameter})
        startart->addButton(knopf);

    auto *meridex = new QGridLayout(GroupBoxMeridex);
    meridex->addWidget(LabelPfad, 0, 0, 1, 3);
    meridex->addWidget(Label2, 1, 0, 1, 2);
    meridex->addWidget(Button1, 1, 2);
    meridex->addWidget(LabelParameter, 2, 0);
    meridex->addWidget(EditParameter, 2, 1, 1, 2);
    meridex->addWidget(LabelNichtAngemeldet, 3, 0, 1, 3);
    auto *starts = new QGridLayout;
    starts->addWidget(RadioButtonNichtstarten, 0, 0);
    starts->addWidget(RadioButtonReadonly, 0, 1);
    starts->addWidget(RadioButtonOhneParameter, 1, 0);
    starts->addWidget(RadioButtonMitParameter, 1, 1);
    meridex->addLayout(starts, 4, 0, 1, 3);
    // The middle column stretches: the path label and the parameter field take spare width, while
    // the choose button keeps its size.
    meridex->setColumnStretch(1, 1);

    GroupBoxAnmeldung = new QGroupBox;
    LabelPasswort = new QLabel;
    EditPasswort = VerdecktesFeld("EditPasswort", LabelPasswort);
    LabelPasswortKopie = new QLabel;
    EditPasswortKopie = VerdecktesFeld("EditPasswortKopie", LabelPasswortKopie);
    LabelAbmeldungAktivieren = new QLabel;
    RadioButtonJa = new QRadioButton;
    RadioButtonNein = new QRadioButton;
    auto *abmeldung = new QButtonGroup(this);
    abmeldung->addButton(RadioButtonJa);
    abmeldung->addButton(RadioButtonNein);
    LabelAbmeldungNach = new QLabel;
    // With a range of 1 to 999, a stored value of 0 shows as 1 and is saved back as 1 by
    // Uebernimm.
    SpinEditMinuten = Zahlenfeld("SpinEditMinuten", 1, 999, LabelAbmeldungNach);
    LabelMinuten = new QLabel;

    auto *anmeldung = new QGridLayout(GroupBoxAnmeldung);
    anmeldung->addWidget(LabelPasswort, 0, 0);
    anmeldung->addWidget(EditPasswort, 0, 1, 1, 2);
    anmeldung->addWidget(LabelPasswortKopie, 1, 0);
    anmeldung->addWidget(EditPasswortKopie, 1, 1, 1, 2);
    anmeldung->addWidget(LabelAbmeldungAktivieren, 2, 0);
    auto *janein = new QHBoxLayout;
    janein->addWidget(RadioButtonJa);
    janein->addWidget(RadioButtonNein);
    janein->addStretch();
    anmeldung->addLayout(janein, 2, 1, 1, 2);
    anmeldung->addWidget(LabelAbmeldungNach, 3, 0);
    anmeldung->addWidget(SpinEditMinuten, 3, 1);
    anmeldung->addWidget(LabelMinuten, 3, 2);
    anmeldung->setColumnStretch(2, 1);

    CheckBoxUpdate = new QCheckBox;
    CheckBoxUpdate->setObjectName(QStringLiteral("CheckBoxUpdate"));
    LabelIntervall = new QLabel;
    SpinEditIntervall = Zahlenfeld("SpinEditIntervall", 500, 500000, LabelIntervall);
    LabelMs = new QLabel;
    LabelSprache = new QLabel;
    // Built with the default list; Fuelle switches it to installed languages only before selecting
    // the stored code.
    GTfraLanguage1 = new TGTfraLanguage;
    LabelSprache->setBuddy(GTfraLanguage1);

    auto *weitere = new QGridLayout;
    weitere->addWidget(CheckBoxUpdate, 0, 0, 1, 3);
    weitere->addWidget(LabelIntervall, 1, 0);
    weitere->addWidget(SpinEditIntervall, 1, 1);
    weitere->addWidget(LabelMs, 1, 2);
    weitere->addWidget(LabelSprache, 2, 0);
    weitere->addWidget(GTfraLanguage1, 2, 1, 1, 2);
    weitere->setColumnStretch(2, 1);

    auto *inhalt = new QVBoxLayout;
    inhalt->setContentsMargins(0, 0, 0, 0);
    inhalt->addWidget(GroupBoxMeridex);
    inhalt->addWidget(GroupBoxAnmeldung);
    inhalt->addLayout(weitere);
    inhalt->addStretch();
    return Seite(TSeitenbild::TMotiv::Zahnrad, inhalt);
}

QWidget *Toptionsfenster::BaueUeberwachung()
{
    CheckBoxMetriken = new QCheckBox;
    CheckBoxMetriken->setObjectName(QStringLiteral("CheckBoxMetriken"));
    LabelMetrikAdresse = new QLabel;
    EditMetrikAdresse = new QLineEdit;
    EditMetrikAdresse->setObjectName(QStringLiteral("EditMetrikAdresse"));
    LabelMetrikAdresse->setBuddy(EditMetrikAdresse);
    LabelMetrikPort = new QLabel;
    SpinEditMetrikPort = new QSpinBox;
    SpinEditMetrikPort->setObjectName(QStringLiteral("SpinEditMetrikPort"));
    // The range fits quint16, so the cast in accept() cannot overflow.
    SpinEditMetrikPort->setRange(1, 65535);
    LabelMetrikPort->setBuddy(SpinEditMetrikPort);
    LabelMetrikHinweis = new QLabel;
    LabelMetrikHinweis->setWordWrap(true);
    LabelMetrikStand = new QLabel;
    LabelMetrikStand->setWordWrap(true);

    auto *raster = new QGridLayout;
    raster->addWidget(LabelMetrikAdresse, 0, 0);
    raster->addWidget(EditMetrikAdresse, 0, 1);
    raster->addWidget(LabelMetrikPort, 1, 0);
    raster->addWidget(SpinEditMetrikPort, 1, 1, Qt::AlignLeft);
    auto *inhalt = new QVBoxLayout;
    inhalt->setContentsMargins(0, 0, 0, 0);
    inhalt->addWidget(CheckBoxMetriken);
    inhalt->addLayout(raster);
    inhalt->addWidget(LabelMetrikHinweis);
    inhalt->addWidget(LabelMetrikStand);
    inhalt->addStretch(1);
    // Both fields follow the checkbox, but only on a real state change. Fuelle therefore also sets
    // their enabled state directly.
    connect(CheckBoxMetriken, &QCheckBox::toggled, EditMetrikAdresse, &QWidget::setEnabled);
    connect(CheckBoxMetriken, &QCheckBox::toggled, SpinEditMetrikPort, &QWidget::setEnabled);
    return Seite(TSeitenbild::TMotiv::Zahnrad, inhalt);
}

// The status label is shared: accept() writes its address error into the same label.
void Toptionsfenster::SetzeMetrikStand(const QString &stand) { LabelMetrikStand->setText(stand); }

QWidget *Toptionsfenster::BaueUSB()
{
    CheckBoxUSB = new QCheckBox;
    CheckBoxUSB->setObjectName(QStringLiteral("CheckBoxUSB"));
    LabelAdressen = new QLabel;
    LabelAdressen->setWordWrap(true);
    ListBoxueberwacht = new QListWidget;
    ListBoxueberwacht->setObjectName(QStringLiteral("ListBoxueberwacht"));
    // CustomContextMenu makes the list emit customContextMenuRequested, which the constructor
    // answers with PopupMenuAdressen.
    ListBoxueberwacht->setContextMenuPolicy(Qt::CustomContextMenu);
    LabelAdressen->setBuddy(ListBoxueberwacht);
    // The menu is parented to the dialog, so it is deleted with it. Its two actions get their
    // texts in UebersetzeTexte.
    PopupMenuAdressen = new QMenu(this);
    PopupMenuAdressen->setObjectName(QStringLiteral("PopupMenuAdressen"));
    Eintraghinzufuegen = PopupMenuAdressen->addAction(QString());
    Eintragloeschen = PopupMenuAdressen->addAction(QString());

    auto *inhalt = new QVBoxLayout;
    inhalt->setContentsMargins(0, 0, 0, 0);
    inhalt->addWidget(CheckBoxUSB);
    inhalt->addWidget(LabelAdressen);
    inhalt->addWidget(ListBoxueberwacht, 1);
    return Seite(TSeitenbild::TMotiv::USB, inhalt);
}

QWidget *Toptionsfenster::BaueRanqueue()
{
    LabelGruppen = new QLabel;
    auto *gruppen = new QGridLayout;
    gruppen->addWidget(LabelGruppen, 0, 0, 1, 4);
    // Row 0 holds the heading across all four columns. Group g gets row g + 1 and object names
    // numbered from 1, so g = 0 gives row 1 and "Editgroup1".
    for (int g = 0; g < AnzahlBatteriegruppen; ++g) {
        LabelGroup[g] = new QLabel;
        Editgroup[g] = new QLineEdit;
        Editgroup[g]->setObjectName(QStringLiteral("Editgroup%1").arg(g + 1));
        LabelGroup[g]->setBuddy(Editgroup[g]);
        LabelFarbe[g] = new QLabel;
        ColorGroup[g] = new TFarbButton;
        ColorGroup[g]->setObjectName(QStringLiteral("ColorGroup%1").arg(g + 1));
        LabelFarbe[g]->setBuddy(ColorGroup[g]);
        gruppen->addWidget(LabelGroup[g], g + 1, 0);
        gruppen->addWidget(Editgroup[g], g + 1, 1);
        gruppen->addWidget(LabelFarbe[g], g + 1, 2);
        gruppen->addWidget(ColorGroup[g], g + 1, 3);
    }
    gruppen->setColumnStretch(1, 1);
    // An empty stretching row after the last group keeps the groups packed at the top.
    gruppen->setRowStretch(AnzahlBatteriegruppen + 1, 1);
    gruppen->setContentsMargins(0, 0, 0, 0);
    return Seite(TSeitenbild::TMotiv::Batterien, gruppen);
}

// Runs from the constructor and, through TGTForm, on every LanguageChange. Every key is the German
// text.
void Toptionsfenster::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Optionen"));
    PageControl1->setTabText(0, Uebersetze("Standard"));
    PageControl1->setTabText(1, Uebersetze("USB"));
    PageControl1->setTabText(2, Uebersetze("Ranqueue"));
    PageControl1->setTabText(3, Uebersetze("Ueberwachung"));
    CheckBoxMetriken->setText(Uebersetze("Messwerte fuer die Ueberwachung des Standorts anbieten (/metrics)"));
    LabelMetrikAdresse->setText(Uebersetze("Adresse:"));
    LabelMetrikPort->setText(Uebersetze("Port:"));
    LabelMetrikHinweis->setText(Uebersetze("127.0.0.1 erreicht nur dieser Rechner. Eine andere Adresse macht die "
                                           "Messwerte im Netz sichtbar; sie sind nur lesbar und enthalten weder "
                                           "Passwoerter noch Mailadressen."));

    GroupBoxMeridex->setTitle(Uebersetze("Meridex"));
    LabelPfad->setText(Uebersetze("Pfad zum Meridex (2.17 oder hoeher erforderlich):"));
    Button1->setText(Uebersetze("Pfad waehlen"));
    LabelParameter->setText(Uebersetze("Parameter"));
    EditParameter->setToolTip(Uebersetze("z.B.: NS unterdrueckt den Startbildschirm der Meridex Software"));
    LabelNichtAngemeldet->setText(Uebersetze("Meridex im nicht angemeldeten Zustand:"));
    RadioButtonNichtstarten->setText(Uebersetze("Nicht starten"));
    RadioButtonReadonly->setText(Uebersetze("Read-Only starten"));
    RadioButtonOhneParameter->setText(Uebersetze("Ohne Parameter starten"));
    RadioButtonMitParameter->setText(Uebersetze("Mit Parameter starten"));

    GroupBoxAnmeldung->setTitle(Uebersetze("Anmeldung"));
    LabelPasswort->setText(Uebersetze("Passwort:"));
    LabelPasswortKopie->setText(Uebersetze("Passwort wiederholen:"));
    LabelAbmeldungAktivieren->setText(Uebersetze("Automatische Abmeldung aktivieren"));
    RadioButtonJa->setText(Uebersetze("Ja"));
    RadioButtonNein->setText(Uebersetze("Nein"));
    LabelAbmeldungNach->setText(Uebersetze("Automatische Abmeldung nach"));
    LabelMinuten->setText(Uebersetze("Minuten"));
    CheckBoxUpdate->setText(Uebersetze("Im Internet nach Updates suchen"));
    LabelIntervall->setText(Uebersetze("Intervall Ladegeraeteanfrage"));
    LabelMs->setText(Uebersetze("ms"));
    LabelSprache->setText(Uebersetze("Sprache"));

    CheckBoxUSB->setText(Uebersetze("USB Programm des Herstellers benutzen"));
    LabelAdressen->setText(
        Uebersetze("Adressen der ueberwachten Adapter (rechte Maustaste zum Loeschen oder Hinzufuegen)"));
    Eintraghinzufuegen->setText(Uebersetze("Eintrag hinzufuegen"));
    Eintragloeschen->setText(Uebersetze("Eintrag loeschen"));

    LabelGruppen->setText(Uebersetze("Bitte editieren Sie die Gruppeneinstellungen"));
    for (int g = 0; g < AnzahlBatteriegruppen; ++g) {
        // The key keeps its "%1" through translation and is numbered afterwards: g = 0 shows group
        // 1.
        LabelGroup[g]->setText(Uebersetze("Gruppe %1:").arg(g + 1));
        LabelFarbe[g]->setText(Uebersetze("Farbe:"));
    }

    ButtonOk->setText(Uebersetze("Ok"));
    ButtonAbbruch->setText(Uebersetze("Abbruch"));
}

// Hands the same chooser to every group's colour button.
void Toptionsfenster::SetzeFarbauswahl(const TFarbauswahl &auswahl)
{
    for (TFarbButton *knopf : ColorGroup)
        knopf->SetzeFarbauswahl(auswahl);
}

bool Toptionsfenster::Execute(TAnwendungsOptionen &Einstellungen, QWidget *eltern)
{
    // The dialog lives only during this call. The remembered settings address therefore stays
    // valid for as long as accept() can use it.
    Toptionsfenster fenster(eltern);
    fenster.Fuelle(Einstellungen);
    // True only for Accepted; only then have the settings been written back.
    return fenster.exec() == QDialog::Accepted;
}

void Toptionsfenster::Fuelle(TAnwendungsOptionen &Einstellungen)
{
    // The metrics settings come from TBenutzerwerte, not from the passed options, and accept()
    // saves them there.
    const TMetrikEinstellungen metriken = TBenutzerwerte::Metriken();
    CheckBoxMetriken->setChecked(metriken.Aktiv);
    EditMetrikAdresse->setText(metriken.Adresse);
    SpinEditMetrikPort->setValue(metriken.Port);
    // Set directly because setChecked(false) on an unchecked box emits no toggled, so the
    // connections from BaueUeberwachung would leave both fields enabled.
    EditMetrikAdresse->setEnabled(metriken.Aktiv);
    SpinEditMetrikPort->setEnabled(metriken.Aktiv);

    // accept() writes back to this address. Without a prior Fuelle it stays null and only the
    // metrics are saved.
    FEinstellungen = &Einstellungen;
    PageControl1->setCurrentIndex(0);

    GTfraLanguage1->SetInstalledOnly(true);
    // A code the list does not know selects nothing, and Uebernimm then keeps the stored code.
    GTfraLanguage1->WaehleSprache(Einstellungen.Sprache);

    for (int g = 0; g < AnzahlBatteriegruppen; ++g) {
        Editgroup[g]->setText(Einstellungen.GruppenBeschreibungen[g]);
        ColorGroup[g]->SetzeFarbe(Einstellungen.GruppenFarben[g]);
    }
    SpinEditIntervall->setValue(Einstellungen.Timeout); // clamps to 500 ... 500000

    // FDateiname is the path that gets saved; Label2 only displays it.
    FDateiname = Einstellungen.MeridexDateiPfad;
    Label2->SetzePfad(FDateiname);
    EditParameter->setText(Einstellungen.MeridexParameter);

    EditPasswort->setText(Einstellungen.Passwort);
    EditPasswortKopie->setText(Einstellungen.Passwort);
    // Called directly because setText with an unchanged empty text emits no textChanged. With an
    // empty stored password, OK therefore starts disabled.
    PasswortPruefen();

    RadioButtonJa->setChecked(Einstellungen.AutomatischeAbmeldungErlaubt);
    RadioButtonNein->setChecked(!Einstellungen.AutomatischeAbmeldungErlaubt);
    // Set directly for the same reason: when the stored flag is false, RadioButtonJa stays
    // unchecked and emits no toggled.
    SpinEditMinuten->setEnabled(RadioButtonJa->isChecked());
    SpinEditMinuten->setValue(Einstellungen.ZeitAutomatischeAbmeldung); // below 1 shows 1
    CheckBoxUpdate->setChecked(Einstellungen.UpdateCheckAllowed);

    // In the exclusive group, each setChecked(true) unchecks the others, and setChecked(false) on
    // an unchecked button does nothing. If the stored read-only and with-parameter flags were both
    // true, the with-parameter button would end up checked.
    RadioButtonNichtstarten->setChecked(Einstellungen.MeridexNichtstarten);
    RadioButtonReadonly->setChecked(Einstellungen.MeridexReadonly);
    RadioButtonOhneParameter->setChecked(Einstellungen.MeridexOhneParameter);
    RadioButtonMitParameter->setChecked(Einstellungen.MeridexMitParameter);

    const bool usbErlaubt = TBenutzerwerte::USBDurchNerimerlaubt();
    CheckBoxUSB->setVisible(usbErlaubt);
    // When the USB program is not allowed, the checkbox is hidden and the flag is cleared in the
    // caller's options at once, before any accept.
    if (!usbErlaubt)
        Einstellungen.USBDurchNerim = false;
    CheckBoxUSB->setChecked(Einstellungen.USBDurchNerim);
    // Set directly because the checkbox's toggled fires only on a change.
    ListBoxueberwacht->setEnabled(!CheckBoxUSB->isChecked());

    ListBoxueberwacht->clear();
    ListBoxueberwacht->addItems(Einstellungen.USBDeviceListe);

    // With no stored start mode, the dialog falls back to not starting.
    if (!RadioButtonNichtstarten->isChecked() && !RadioButtonReadonly->isChecked() &&
        !RadioButtonOhneParameter->isChecked() && !RadioButtonMitParameter->isChecked())
        RadioButtonNichtstarten->setChecked(true);
}

void Toptionsfenster::PasswortPruefen()
{
    // OK is enabled only for a non-empty password typed identically twice. For example, "abc" and
    // "abd" keep it disabled, as do two empty fields.
    ButtonOk->setEnabled(!EditPasswort->text().isEmpty() && EditPasswort->text() == EditPasswortKopie->text());
}

void Toptionsfenster::Button1Click()
{
    // Starts the picker from the current path; an empty result means cancelled and leaves path and
    // label unchanged.
    const QString datei = FDateiauswahl(this, FDateiname);
    if (datei.isEmpty())
        return;
    FDateiname = datei;
    Label2->SetzePfad(datei);
}

void Toptionsfenster::EintragHinzufuegen()
{
    QString adresse;
    // The address is added as typed, without checks; case-insensitive duplicates are dropped only
    // when Uebernimm saves the list.
    if (FEingabe(this, Uebersetze("Adresse"), Uebersetze("Bitte geben Sie den Hostnamen oder die Adresse des Adapters an."),
                 adresse))
        ListBoxueberwacht->addItem(adresse);
}

void Toptionsfenster::EintragLoeschen()
{
    const int zeile = ListBoxueberwacht->currentRow();
    // currentRow is -1 with no current item. A current item that is not selected is left in place.
    if (zeile >= 0 && ListBoxueberwacht->currentItem()->isSelected())
        delete ListBoxueberwacht->takeItem(zeile);
}

bool Toptionsfenster::eventFilter(QObject *objekt, QEvent *e)
{
    // Insert and Delete on the list run the same actions as the context menu. Returning true keeps
    // the list from handling those keys itself.
    if (objekt == ListBoxueberwacht && e->type() == QEvent::KeyPress) {
        const int taste = static_cast<QKeyEvent *>(e)->key();
        if (taste == Qt::Key_Insert) {
            EintragHinzufuegen();
            return true;
        }
        if (taste == Qt::Key_Delete) {
            EintragLoeschen();
            return true;
        }
    }
    return TGTForm<QDialog>::eventFilter(objekt, e);
}

void Toptionsfenster::accept()
{
    TMetrikEinstellungen metriken;
    metriken.Aktiv = CheckBoxMetriken->isChecked();
    metriken.Adresse = EditMetrikAdresse->text().trimmed();
    metriken.Port = quint16(SpinEditMetrikPort->value());
    // QHostAddress is null for anything that is not a literal IP address, such as an empty field
    // or a host name. The check applies only when metrics are enabled, so an inactive setting
    // saves its address as typed.
    if (metriken.Aktiv && QHostAddress(metriken.Adresse).isNull()) {
        // Said on the page itself: no second modal box above the dialog.
        PageControl1->setCurrentIndex(3);
        LabelMetrikStand->setText(Uebersetze("Die Adresse fuer die Messwerte muss eine IP-Adresse sein, zum "
                                             "Beispiel 127.0.0.1."));
        EditMetrikAdresse->setFocus();
        // Returning without the base accept() keeps the dialog open with nothing written.
        return;
    }
    if (FEinstellungen)
        Uebernimm(*FEinstellungen);
    // The metrics are saved after the options are written back, and both happen before the dialog
    // closes.
    TBenutzerwerte::SetzeMetriken(metriken);
    TGTForm<QDialog>::accept();
}

void Toptionsfenster::Uebernimm(TAnwendungsOptionen &Einstellungen) const
{
    for (int g = 0; g < AnzahlBatteriegruppen; ++g) {
        Einstellungen.GruppenBeschreibungen[g] = Editgroup[g]->text();
        Einstellungen.GruppenFarben[g] = ColorGroup[g]->Farbe();
    }
    // A stored code the list does not know selects nothing; it stays.
    const QString sprache = GTfraLanguage1->GewaehlterCode();
    if (!sprache.isEmpty())
        Einstellungen.Sprache = sprache;
    // Already clamped to 500 to 500000 by the spin box.
    Einstellungen.Timeout = SpinEditIntervall->value();

    Einstellungen.MeridexNichtstarten = RadioButtonNichtstarten->isChecked();
    Einstellungen.MeridexReadonly = RadioButtonReadonly->isChecked();
    Einstellungen.MeridexOhneParameter = RadioButtonOhneParameter->isChecked();
    Einstellungen.MeridexMitParameter = RadioButtonMitParameter->isChecked();
    Einstellungen.MeridexDateiPfad = FDateiname;
    Einstellungen.MeridexParameter = EditParameter->text();

    // When the fields differ, the stored password stays as it was.
    if (EditPasswort->text() == EditPasswortKopie->text())
        Einstellungen.Passwort = EditPasswort->text();
    Einstellungen.AutomatischeAbmeldungErlaubt = RadioButtonJa->isChecked();
    Einstellungen.ZeitAutomatischeAbmeldung = SpinEditMinuten->value();
    Einstellungen.UpdateCheckAllowed = CheckBoxUpdate->isChecked();
    Einstellungen.USBDurchNerim = CheckBoxUSB->isChecked();

    // Addresses in list order; a later one that differs only in case is dropped.
    Einstellungen.USBDeviceListe.clear();
    // Example: the entries "hostA", "HOSTA", "hostB" are saved as "hostA", "hostB".
    for (int i = 0; i < ListBoxueberwacht->count(); ++i) {
        const QString adresse = ListBoxueberwacht->item(i)->text();
        if (!Einstellungen.USBDeviceListe.contains(adresse, Qt::CaseInsensitive))
            Einstellungen.USBDeviceListe << adresse;
    }
}

} // namespace corvane

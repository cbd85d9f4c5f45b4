/*
 * Runs the main window around FLaderaum, which holds settings, chargers and services. The
 * constructor wires dialogs as function members and builds pages, status bar, menus and timers.
 * The heavy start, ErzeugeVariablen, runs from Starttimer 250 ms after the first show. Device
 * reports then arrive as DATA_UPDATE events, and Zeichne drains FLaderaum's change queue into
 * tiles in slices of about 15 ms, continuing through a zero timer, with Zeichentakt spacing out
 * passes. Login enables the admin menus and tile menus, and Logouttimer checks for an automatic
 * logout. Closing calls Schliessen once, and the destructor saves before the tiles are released.
 */
#include "shell/mainformcorvane.h"

#include "admin/clsabout.h"
#include "admin/options.h"
#include "charger/usbdevice.h"
#include "discovery/ladegeraeteverwaltung.h"
#include "discovery/startnerim.h"
#include "discovery/usbverwalter.h"
#include "display/designuebertragung.h"
#include "display/devicefram.h"
#include "display/farben.h"
#include "display/frameverwalter.h"
#include "display/ranqueueseite.h"
#include "display/scrollbox.h"
#include "display/seiten.h"
#include "ereignisse.h"
#include "history/verlaufsfenster.h"
#include "live/meridexstart.h"
#include "metrics/metrikserver.h"
#include "notify/emailbenachrichtigung.h"
#include "settings/benutzerwerte.h"
#include "shell/dlgpassword.h"
#include "update/updateablauf.h"
#include "shell/messung.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

// Category for warnings from this window, such as a failed tile update.
Q_LOGGING_CATEGORY(lcFenster, "corvane.shell")

namespace {

// One drain shows at most this much before it lets the window paint and
// answer; the rest follows in the next turn of the event loop.
constexpr qint64 ScheibeMs = 15;

// Appended to the window title by Titel.
const char *const Artikelnummer = "40718263";

// A modal box that stays on top and is raised and activated before it runs, so it shows above
// other windows; returns the button clicked.
QMessageBox::StandardButton FrageOben(QWidget *eltern, const QString &titel, const QString &text,
                                      QMessageBox::Icon symbol, QMessageBox::StandardButtons knoepfe)
{
    QMessageBox box(symbol, titel, text, knoepfe, eltern);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

Tmainformcorvane::Tmainformcorvane()
    : Tmainformcorvane(TOptionen{})
{
}

// When FOptionen.Argumente is empty, the process arguments are used, both for the "Test" switch
// and for FAnmeldung.
Tmainformcorvane::Tmainformcorvane(TOptionen optionen)
    : FOptionen(std::move(optionen))
    , FTestSchalter(ParameterVorhanden(FOptionen.Argumente.isEmpty() ? QCoreApplication::arguments()
                                                                     : FOptionen.Argumente,
                                       QStringLiteral("Test"), false, true))
    , FLaderaum(std::make_unique<TLaderaum>(this, std::move(FOptionen.Einrichtung)))
    , FAnmeldung(FLaderaum->Uhr(),
                 FOptionen.Argumente.isEmpty() ? QCoreApplication::arguments() : FOptionen.Argumente)
    , FAbstellplatz(new QWidget(this))
    , FPageControl1(new QTabWidget)
    , FScrollBox1(new TScrollBox)
{
    setObjectName(QStringLiteral("mainformcorvane"));
    setWindowIcon(QIcon(QStringLiteral(":/bilder/corvane.png")));
    // Parsed while the window comes up, not in the staged start's turn.
    FLaderaum->Einstellungen().LiesVoraus();
    FAbstellplatz->hide();

    // The rest of the class asks for input only through these function members; the defaults below
    // open real modal dialogs parented to this window.
    PasswortAbfrage = [this](QString &passwort) { return TPasswordDlg::Execute(passwort, this); };
    JaNeinFrage = [this](const QString &titel, const QString &text) {
        return FrageOben(this, titel, text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    Hinweis = [this](const QString &titel, const QString &text) {
        FrageOben(this, titel, text, QMessageBox::Information, QMessageBox::Ok);
    };
    Fehlerhinweis = [this](const QString &titel, const QString &text) {
        // Not kept on top, but parented to DialogEltern, so the error appears over whichever
        // window is active.
        QMessageBox(QMessageBox::Critical, titel, text, QMessageBox::Ok, DialogEltern()).exec();
    };
    const QString filter = QStringLiteral("*.settings");
    SpeichernUnterDialog = [this, filter] {
        QFileDialog dialog(this, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("settings"));
        // Returns an empty string on cancel, which the menu handlers at 1327 and 1334 treat as
        // nothing chosen.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    OeffnenDialog = [this, filter] {
        QFileDialog dialog(this, QString(), QString(), filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    Neustart = [] { return TEinstellungsdatei::StarteNeustart(); };
    // The dialog edits the options record in place; true only when confirmed.
    OptionenDialog = [this](TAnwendungsOptionen &optionen) {
        Toptionsfenster dialog(this);
        dialog.Fuelle(optionen);
        dialog.SetzeMetrikStand(MetrikStand());
        return dialog.exec() == QDialog::Accepted;
    };

    // The stored language, applied before any text is shown.
    FLaderaum->Anwendungsoptionen.Sprache = TBenutzerwerte::Sprache();
    Spracheeinstellen(FLaderaum->Anwendungsoptionen.Sprache);

    // Pages: the overview, the battery groups (tab hidden until a group is in use).
    FPageControl1->setTabPosition(QTabWidget::South);
    FPageControl1->setDocumentMode(true);
    auto *tabSheet1 = new QWidget;
    auto *layout = new QVBoxLayout(tabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FScrollBox1);
    FPageControl1->addTab(tabSheet1, QString());
    FRanqueueSeite = new TRanqueueSeite(*FLaderaum);
    FPageControl1->addTab(FRanqueueSeite, QString());
    FPageControl1->setCurrentIndex(0);
    // The Ranqueue tab stays hidden until ShowBatteryGroups reports that it is needed.
    FPageControl1->setTabVisible(1, false);
    setCentralWidget(FPageControl1);
    // Both managers get FAbstellplatz, a hidden child widget of the window.
    FSeiten = std::make_unique<TSeitenverwaltung>(*FPageControl1, *FAbstellplatz);
    FFrameverwalter = std::make_unique<TFrameVerwalter>(*this, *FAbstellplatz);

    // Status bar: the two login pictures and the download progress.
    Imageabmelden = new QLabel;
    Imageabmelden->setPixmap(QPixmap(QStringLiteral(":/bilder/angemeldet.png")));
    Imageanmelden = new QLabel;
    Imageanmelden->setPixmap(QPixmap(QStringLiteral(":/bilder/abgemeldet.png")));
    // Each picture gets the event filter, so its double-click is handled at 996; SetzeAngemeldet
    // makes exactly one of the two visible.
    for (QLabel *bild : {Imageabmelden, Imageanmelden}) {
        bild->setFixedSize(20, 16);
        bild->setAlignment(Qt::AlignCenter);
        bild->installEventFilter(this);
        statusBar()->addWidget(bild);
    }
    ProgressBar = new QProgressBar;
    ProgressBar->setFixedWidth(150);
    ProgressBar->setMaximum(100);
    ProgressBar->hide();
    statusBar()->addWidget(ProgressBar);
    ProgressBarAbbrechen = new QToolButton;
    ProgressBarAbbrechen->hide();
    statusBar()->addWidget(ProgressBarAbbrechen);
    FUpdate = new TUpdateAblauf(this, ProgressBar, ProgressBarAbbrechen);
    // A verified installer was started: it replaces this program, which closes.
    connect(FUpdate, &TUpdateAblauf::InstallerGestartet, this, &QWidget::close);
    // Image errors show for 15 s in the status bar.
    FBilder.OnFehler = [this](const QString &meldung) { statusBar()->showMessage(meldung, 15000); };

    ErzeugeMenues();
    ErzeugeAnordnung();

    // Single shot, started once by showEvent, so the start runs after the window has appeared.
    Starttimer.setInterval(250);
    Starttimer.setSingleShot(true);
    connect(&Starttimer, &QTimer::timeout, this, [this] {
        Starttimer.stop();
        ErzeugeVariablen();
    });
    // Repeats every 20 s while someone is logged in; each tick asks FAnmeldung whether a logout is
    // due.
    Logouttimer.setInterval(20000);
    connect(&Logouttimer, &QTimer::timeout, this, &Tmainformcorvane::LogouttimerTimer);
    // Single shot. With ZeichenabstandMs at 0 it is never started (1057), and only the slicing
    // limits the passes.
    Zeichentakt.setInterval(FOptionen.ZeichenabstandMs);
    Zeichentakt.setSingleShot(true);
    connect(&Zeichentakt, &QTimer::timeout, this, &Tmainformcorvane::ZeichentaktTimer);

    FLaderaum->Einstellungen().SetzeOberflaeche(this);
    // When the queue's head changes, the Ranqueue page shows the current battery again.
    FLaderaum->Ranqueue().OnKopfGeaendert = [this](int) { FRanqueueSeite->showActualBattery(); };
    FVerwaltung = new TFormladegeraeteverwaltung(*this, this);
    ErzeugeDienste();

    // Activity for the automatic logout: key presses and mouse moves of every window.
    qApp->installEventFilter(this);

    resize(1024, 768);
    UebersetzeTexte();
    // Runs the full logout path, so menus, pictures, timer and title start out consistent.
    SetzeAngemeldet(false);
    TMessung::FallsVerlangt(*this);
}

Tmainformcorvane::~Tmainformcorvane()
{
    // Filter and timers go first, so no event or timeout reaches the window while it is torn down.
    qApp->removeEventFilter(this);
    Starttimer.stop();
    Logouttimer.stop();
    Zeichentakt.stop();
    // The current language is kept in the user store for the next start.
    TBenutzerwerte::SetzeSprache(FLaderaum->Anwendungsoptionen.Sprache);
    // Saves (with the tiles' positions, so the tiles are still there), writes
    // the marker and releases every charger; then the tiles let go of them.
    FLaderaum->Einstellungen().SetzeOberflaeche(this);
    FLaderaum.reset();
    FFrameverwalter.reset();
}

void Tmainformcorvane::ErzeugeMenues()
{
    Datei1 = menuBar()->addMenu(QString());
    Anmelden1 = Datei1->addAction(QString(), this, &Tmainformcorvane::ImageanmeldenDblClick);
    Abmelden1 = Datei1->addAction(QString(), this, &Tmainformcorvane::ImageabmeldenDblClick);
    Datei1->addSeparator();
    Konfigurationspeichernunter1 =
        Datei1->addAction(QString(), this, &Tmainformcorvane::Konfigurationspeichernunter1Click);
    GespeicherteKonfigurationladen1 =
        Datei1->addAction(QString(), this, &Tmainformcorvane::GespeicherteKonfigurationladen1Click);
    Datei1->addSeparator();
    Beenden1 = Datei1->addAction(QString(), this, &QWidget::close);

    Ansicht1 = menuBar()->addMenu(QString());
    Optionen1 = Ansicht1->addAction(QString(), this, &Tmainformcorvane::Optionen1Click);
    Ladegeraeteverwaltung1 = Ansicht1->addAction(QString(), this, &Tmainformcorvane::VerwalteLadegeraete);

    Hilfe1 = menuBar()->addMenu(QString());
    NachUpdatessuchen1 = Hilfe1->addAction(QString(), this, [this] { FUpdate->check4Updates(false); });
    Info1 = Hilfe1->addAction(QString(), this, &Tmainformcorvane::Info1Click);

    // Each action's object name is set to its member's name.
    const std::pair<QAction *, const char *> namen[] = {
        {Anmelden1, "Anmelden1"},
        {Abmelden1, "Abmelden1"},
        {Konfigurationspeichernunter1, "Konfigurationspeichernunter1"},
        {GespeicherteKonfigurationladen1, "GespeicherteKonfigurationladen1"},
        {Beenden1, "Beenden1"},
        {Ladegeraeteverwaltung1, "Ladegeraeteverwaltung1"},
        {Optionen1, "Optionen1"},
        {NachUpdatessuchen1, "NachUpdatessuchen1"},
        {Info1, "Info1"},
    };
    for (const auto &[aktion, name] : namen)
        aktion->setObjectName(QLatin1String(name));
}

void Tmainformcorvane::UebersetzeTexte()
{
    Datei1->setTitle(Uebersetze("Datei"));
    Anmelden1->setText(Uebersetze("Anmelden"));
    Abmelden1->setText(Uebersetze("Abmelden"));
    Konfigurationspeichernunter1->setText(Uebersetze("Konfiguration speichern unter"));
    GespeicherteKonfigurationladen1->setText(Uebersetze("Gespeicherte Konfiguration laden"));
    Beenden1->setText(Uebersetze("Beenden"));
    Ansicht1->setTitle(Uebersetze("Ansicht"));
    Ladegeraeteverwaltung1->setText(Uebersetze("Ladegeraeteverwaltung"));
    Optionen1->setText(Uebersetze("Optionen"));
    Info1->setText(Uebersetze("Info"));
    NachUpdatessuchen1->setText(Uebersetze("Nach Updates suchen"));
    ProgressBarAbbrechen->setText(Uebersetze("Abbrechen"));
    Hilfe1->setTitle(QStringLiteral("?"));
    FPageControl1->setTabText(0, Uebersetze("Gesamtansicht"));
    FPageControl1->setTabText(1, Uebersetze("Ranqueue"));
    Imageabmelden->setToolTip(Uebersetze("Angemeldet. Doppelclick zum Abmelden"));
    Imageanmelden->setToolTip(Uebersetze("Abgemeldet. Doppelclick zum Anmelden"));
    UebersetzeAnordnung();
    UebersetzeDienste();
    Titel();
}

void Tmainformcorvane::Titel()
{
    // Corvane, the version, Artikelnummer and the login state, separated by single spaces.
    setWindowTitle(Uebersetze("Corvane") + QLatin1Char(' ') + VersionAlsText() + QLatin1Char(' ')
                   + QLatin1String(Artikelnummer) + QLatin1Char(' ')
                   + (Angemeldet() ? Uebersetze("[Angemeldet]") : Uebersetze("[Abgemeldet]")));
}

// ---- start and end -------------------------------------------------------

void Tmainformcorvane::showEvent(QShowEvent *e)
{
    TGTForm<QMainWindow>::showEvent(e);
    // Only the first show schedules the start; later shows do nothing, and a window already closed
    // never starts.
    if (!FStartGeplant && !FGeschlossen) {
        FStartGeplant = true;
        Starttimer.start();
    }
}

void Tmainformcorvane::ErzeugeVariablen()
{
    // Guards against a second start and against starting after close.
    if (FGestartet || FGeschlossen)
        return;
    FGestartet = true;
    // The chargers load here; their tiles follow in the next turn through PlaneFortsetzung.
    FLaderaum->ErzeugeVariablen();
    // The chargers just loaded have queued themselves; their tiles come in
    // the next turn, so that the loop answers between the load and them.
    PlaneFortsetzung();
    FMeridex = std::make_unique<TMeridexStart>(FLaderaum->Liveserver());
    ErzeugeGruppen();
    // Page colours by index, once the group pages exist; a failure is ignored.
    for (int seite = 0; seite < FSeiten->AnzahlSeiten(); ++seite)
        if (TScrollBox *box = FSeiten->ScrollBox(seite))
            box->SetzeFarbe(FLaderaum->Einstellungen().Seitenfarbe(seite));
    // The Ranqueue tab is checked only when at least one charger exists.
    if (!FLaderaum->USBDeviceVerwalter().USBListe().empty())
        ShowBatteryGroups();
    FUpdate->AutomatischeSuche(FLaderaum->Anwendungsoptionen.UpdateCheckAllowed);
    // On a first start the window logs in by itself and opens the options dialog.
    if (FLaderaum->ErsterStart()) {
        SetzeAngemeldet(true);
        Optionen1Click();
    }
}

void Tmainformcorvane::closeEvent(QCloseEvent *e)
{
    // Schliessen runs only once, however often close is requested; the event is always accepted.
    if (!FGeschlossen) {
        FGeschlossen = true;
        Starttimer.stop();
        FLaderaum->Schliessen();
    }
    e->accept();
}

// ---- login ---------------------------------------------------------------

void Tmainformcorvane::SetzeAngemeldet(bool Value)
{
    // Uses the state FAnmeldung reports after the change, not the requested value.
    const bool angemeldet = FAnmeldung.Setze(Value);
    if (angemeldet)
        Logouttimer.start();
    else
        Logouttimer.stop();
    for (QAction *aktion :
         {NachUpdatessuchen1, Ladegeraeteverwaltung1, Optionen1, Konfigurationspeichernunter1,
          GespeicherteKonfigurationladen1})
        aktion->setEnabled(angemeldet);
    AnordnungNachAnmeldung(angemeldet);
    Emaileinstellungen1->menuAction()->setEnabled(angemeldet);
    // Tiles on the overview and group copies both switch their admin menus.
    for (TdeviceFrame *kachel : FFrameverwalter->FrameList)
        kachel->SetzeAdminmenues(angemeldet);
    for (TdeviceFrame *kachel : FFrameverwalter->GruppenList)
        kachel->SetzeAdminmenues(angemeldet);
    Imageabmelden->setVisible(angemeldet);
    Imageanmelden->setVisible(!angemeldet);
    Anmelden1->setVisible(!angemeldet);
    Abmelden1->setVisible(angemeldet);
    Titel();
    // Every change, including the initial logout, is passed to the mail part.
    FLaderaum->Mail().SendeAnmeldeEmail(angemeldet);
}

void Tmainformcorvane::ImageanmeldenDblClick()
{
    QString passwort;
    if (!PasswortAbfrage(passwort))
        return;
    // A cancelled prompt changes nothing, but a wrong password logs out through
    // SetzeAngemeldet(false).
    SetzeAngemeldet(passwort == FLaderaum->Anwendungsoptionen.Passwort);
}

void Tmainformcorvane::ImageabmeldenDblClick() { SetzeAngemeldet(false); }

void Tmainformcorvane::LogouttimerTimer()
{
    const TAnwendungsOptionen &optionen = FLaderaum->Anwendungsoptionen;
    // Checks for an automatic logout only while logged in, using the options' switch and time.
    if (Angemeldet()
        && FAnmeldung.AbmeldungFaellig(optionen.AutomatischeAbmeldungErlaubt, optionen.ZeitAutomatischeAbmeldung))
        SetzeAngemeldet(false);
}

bool Tmainformcorvane::eventFilter(QObject *objekt, QEvent *e)
{
    // Key presses and mouse moves anywhere count as activity and are still delivered.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseMove)
        FAnmeldung.Aktivitaet();
    // Double-clicks on the login pictures are consumed; all other events go on to the base class.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (objekt == Imageanmelden) {
            ImageanmeldenDblClick();
            return true;
        }
        if (objekt == Imageabmelden) {
            ImageabmeldenDblClick();
            return true;
        }
    }
    return TGTForm<QMainWindow>::eventFilter(objekt, e);
}

// ---- device events ---------------------------------------------------------

bool Tmainformcorvane::event(QEvent *e)
{
    // DATA_UPDATE triggers a drain. USBANZAHL_CHANGED refreshes the management window if it is
    // open, or opens it, but only while logged in. USBANZAHL_UPDATE is consumed unhandled. All
    // three return true.
    if (e->type() == DATA_UPDATE) {
        DATA_UPDATE_();
        return true;
    }
    if (e->type() == USBANZAHL_CHANGED) {
        if (Angemeldet()) {
            if (FVerwaltung->isVisible())
                FVerwaltung->BildeNeuListe();
            else
                VerwalteLadegeraete();
        }
        return true;
    }
    if (e->type() == USBANZAHL_UPDATE)
        return true;
    return TGTForm<QMainWindow>::event(e);
}

void Tmainformcorvane::DATA_UPDATE_()
{
    // Reports before the start or after close are ignored.
    if (!FGestartet || FGeschlossen)
        return;
    // The timer is restarted whenever a report arrives and finds it stopped.
    if (!FLaderaum->Nerim().nerimtimer().isActive())
        FLaderaum->Nerim().nerimtimer().start();
    // A hundred chargers report about as many times a second: one pass and
    // one repaint per interval instead of one per report. Meanwhile the
    // reports stay in the change queue, which announces no more of them.
    if (FFortsetzung || Zeichentakt.isActive())
        return;
    Zeichne();
}

void Tmainformcorvane::ZeichentaktTimer()
{
    if (!FGestartet || FGeschlossen || FFortsetzung)
        return;
    Zeichne();
}

void Tmainformcorvane::Zeichne()
{
    // New changes are added behind the ones left from an earlier slice.
    FAusstehend += FLaderaum->HoleAenderungen();
    if (FAusstehend.isEmpty())
        return;
    // Started at the start of a pass, so the next regular pass begins no earlier than the interval
    // after this one began.
    if (FOptionen.ZeichenabstandMs > 0)
        Zeichentakt.start();
    QElapsedTimer uhr;
    uhr.start();
    while (!FAusstehend.isEmpty()) {
        TUSBDevice *geraet = FAusstehend.takeFirst();
        // A failing tile is logged and skipped, so the remaining devices are still shown.
        try {
            // The first time a device is shown, the group pages are rebuilt.
            if (!geraet->InGruppeAngezeigt()) {
                ErzeugeGruppen();
                geraet->SetzeInGruppeAngezeigt(true);
            }
            SetDeviceState(geraet);
        } catch (const std::exception &fehler) {
            qCWarning(lcFenster) << "update of a tile failed:" << fehler.what();
        }
        // Checked after each device, so a slice can run past 15 ms by one device's update. With
        // 100 pending and 15 ms reached after 40, the other 60 wait for the continuation.
        if (!FAusstehend.isEmpty() && uhr.elapsed() >= ScheibeMs) {
            PlaneFortsetzung();
            break;
        }
    }
}

void Tmainformcorvane::PlaneFortsetzung()
{
    // Through a timer, not a posted event: the loop delivers every event
    // posted while it delivers posted events, so input, paint and timers
    // would wait for the whole queue.
    if (FFortsetzung)
        return;
    // While set, DATA_UPDATE_ and ZeichentaktTimer return at once, so only the continuation drains
    // the queue; it clears the flag before draining.
    FFortsetzung = true;
    QTimer::singleShot(0, this, [this] {
        FFortsetzung = false;
        if (FGestartet && !FGeschlossen)
            Zeichne();
    });
}

void Tmainformcorvane::SetDeviceState(TUSBDevice *AUSBDevice)
{
    // A device that already has a tile only updates it.
    if (TdeviceFrame *kachel = FFrameverwalter->GetFrame(AUSBDevice)) {
        kachel->SetzeUSBDevice(AUSBDevice);
        return;
    }
    // Another object already shows this serial: it keeps its tiles.
    if (FFrameverwalter->ExistiertUSBDevice(AUSBDevice))
        return;
    // A new tile goes onto the overview at the device's stored position, visible only when the
    // device is in the user list.
    TdeviceFrame *kachel = FFrameverwalter->CreateFrame(AUSBDevice, Angemeldet());
    const bool sichtbar = AUSBDevice->InUserListe();
    kachel->setParent(FScrollBox1->Inhalt());
    const TAnzeigeInformationen position = AUSBDevice->AngezeigteWerte().Fensterposition;
    kachel->move(position.Left, position.Top);
    kachel->setVisible(sichtbar);
    // Groups are rebuilt before the tile receives its device.
    ErzeugeGruppen();
    kachel->SetzeUSBDevice(AUSBDevice);
}

void Tmainformcorvane::KillDeviceFrame(TdeviceFrame *Frame2Kill)
{
    if (!Frame2Kill)
        return;
    TUSBDevice *geraet = Frame2Kill->USBDevice();
    // The tile goes first. The device is then dropped from the pending and in-deletion sets, so no
    // later pass touches it, and only then is it deleted.
    FFrameverwalter->Entferne(Frame2Kill);
    FAusstehend.removeAll(geraet);
    FInLoeschung.remove(geraet);
    FLaderaum->LoescheLadegeraet(geraet);
    DeleteEmptyTabs();
    if (FVerwaltung->isVisible())
        FVerwaltung->BildeListen();
}

void Tmainformcorvane::LoescheOhneKachel(TUSBDevice *geraet)
{
    // A device already being deleted is ignored. A device with a tile takes the tile path, so the
    // tile goes with it.
    if (!geraet || FInLoeschung.contains(geraet))
        return;
    if (TdeviceFrame *kachel = FFrameverwalter->GetFrame(geraet)) {
        LoescheLadegeraet(kachel);
        return;
    }
    FInLoeschung.insert(geraet);
    // The wait cursor stays until the deletion completes. Then the same cleanup as in
    // KillDeviceFrame runs, minus the tile.
    MitSanduhr([this, geraet](const std::function<void()> &fertig) {
        FLaderaum->StarteLoeschung(*geraet, [this, geraet, fertig] {
            fertig();
            FInLoeschung.remove(geraet);
            FAusstehend.removeAll(geraet);
            FLaderaum->LoescheLadegeraet(geraet);
            if (FVerwaltung->isVisible())
                FVerwaltung->BildeListen();
        });
    });
}

void Tmainformcorvane::LoescheLadegeraet(TdeviceFrame *kachel)
{
    TUSBDevice *geraet = kachel ? kachel->USBDevice() : nullptr;
    if (!geraet || FInLoeschung.contains(geraet))
        return;
    FInLoeschung.insert(geraet);
    MitSanduhr([this, geraet](const std::function<void()> &fertig) {
        FLaderaum->StarteLoeschung(*geraet, [this, geraet, fertig] {
            fertig();
            // The frame is looked up again on completion; KillDeviceFrame ignores null.
            KillDeviceFrame(FFrameverwalter->GetFrame(geraet));
        });
    });
}

void Tmainformcorvane::Uebernehme(TUSBDevice *geraet)
{
    if (!geraet)
        return;
    // Marks the device as taken over and shows its tile and group copy if they exist.
    geraet->SetzeInUserListe(true);
    if (TdeviceFrame *kachel = FFrameverwalter->GetFrame(geraet)) {
        kachel->show();
        if (kachel->Gruppenkopie)
            kachel->Gruppenkopie->show();
    }
}

void Tmainformcorvane::VerwalteLadegeraete()
{
    FVerwaltung->show();
    FVerwaltung->raise();
    FVerwaltung->activateWindow();
}

// ---- single-charger actions -------------------------------------------------

void Tmainformcorvane::MitSanduhr(const std::function<void(const std::function<void()> &fertig)> &starte)
{
    // Each start adds an override cursor and fertig removes one, so with overlapping jobs the wait
    // cursor stays until the last one finishes. fertig must run exactly once per start.
    ++FLaufendeAuftraege;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    starte([this] {
        --FLaufendeAuftraege;
        QApplication::restoreOverrideCursor();
    });
}

void Tmainformcorvane::Ampeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe)
{
    MitSanduhr([this, &geraet, farbe](const std::function<void()> &fertig) {
        FLaderaum->StarteAmpeltest(geraet, farbe, fertig);
    });
}

void Tmainformcorvane::Testbetrieb(TUSBDevice &geraet, bool elektroan)
{
    MitSanduhr([this, &geraet, elektroan](const std::function<void()> &fertig) {
        FLaderaum->StarteTest(geraet, elektroan, fertig);
    });
}

void Tmainformcorvane::StelleVerbindungzumMeridexHer(TUSBDevice &geraet)
{
    // Does nothing before ErzeugeVariablen has created FMeridex.
    if (FMeridex)
        FMeridex->StelleVerbindungzumMeridexHer(geraet, FLaderaum->Anwendungsoptionen, Angemeldet());
}

void Tmainformcorvane::ZeigeVerlauf(TUSBDevice &geraet)
{
    corvane::ZeigeVerlauf(this, *FLaderaum, geraet.SerienNummer());
}

// ---- pages and groups -------------------------------------------------------

void Tmainformcorvane::BildeGruppenliste(QStringList &Aliste) const
{
    // Without a device manager the list is emptied.
    if (FLaderaum->HatVerwalter())
        TSeitenverwaltung::BildeGruppenliste(FLaderaum->USBDeviceVerwalter().USBListe(), Aliste);
    else
        Aliste.clear();
}

void Tmainformcorvane::ErzeugeGruppen()
{
    QStringList gruppen;
    BildeGruppenliste(gruppen);
    FSeiten->ErzeugeGruppen(gruppen, FFrameverwalter->GruppenList);
}

void Tmainformcorvane::DeleteEmptyTabs() { FSeiten->DeleteEmptyTabs(); }

QStringList Tmainformcorvane::Gruppenliste() const
{
    QStringList gruppen;
    BildeGruppenliste(gruppen);
    return gruppen;
}

// ---- the tiles' dialogs -------------------------------------------------------

void Tmainformcorvane::LadegeraetGeaendert(TUSBDevice &geraet)
{
    SetDeviceState(&geraet);
    if (FVerwaltung->isVisible())
        FVerwaltung->BildeListen();
}

void Tmainformcorvane::Apply2All(const TAngezeigteWerte &AngezeigteWerte, TUSBDevice &AUSBDevice, bool Trotzdem)
{
    if (!FLaderaum->HatVerwalter())
        return;
    const QList<TUSBDevice *> geaendert =
        corvane::Apply2All(AngezeigteWerte, AUSBDevice, Trotzdem, FPageControl1->currentIndex() == 0,
                           FLaderaum->USBDeviceVerwalter().USBListe());
    for (TUSBDevice *geraet : geaendert)
        if (TdeviceFrame *kachel = FFrameverwalter->GetFrame(geraet))
            kachel->SetzeUSBDevice(geraet);
}

QWidget *Tmainformcorvane::DialogEltern()
{
    // Over the management dialog when the dialog was opened from there.
    QWidget *aktiv = QApplication::activeWindow();
    // Falls back to this window when no window is active.
    return aktiv ? aktiv : this;
}

void Tmainformcorvane::ShowBatteryGroups()
{
    FPageControl1->setTabVisible(1, FRanqueueSeite->ShowBatteryGroups());
}

QList<quint32> Tmainformcorvane::Seitenfarben() const
{
    QList<quint32> farben;
    for (int seite = 0; seite < FSeiten->AnzahlSeiten(); ++seite) {
        const TScrollBox *box = FSeiten->ScrollBox(seite);
        // A page without a scroll box yields clWeiss, so index i of the list still belongs to page
        // i.
        farben.append(box ? box->Farbe() : clWeiss);
    }
    return farben;
}

void Tmainformcorvane::SetzeUebersichtsfarbe(quint32 farbe) { FScrollBox1->SetzeFarbe(farbe); }

void Tmainformcorvane::FensterpositionenUebernehmen()
{
    // Copies each tile's current x and y into its device; does nothing once the tile manager is
    // gone.
    if (!FFrameverwalter)
        return;
    for (TdeviceFrame *kachel : FFrameverwalter->FrameList)
        if (TUSBDevice *geraet = kachel->USBDevice())
            geraet->SetzeFensterposition(false, kachel->x(), kachel->y());
}

// ---- administration -----------------------------------------------------------

void Tmainformcorvane::Optionen1Click()
{
    const bool bestaetigt = OptionenDialog(FLaderaum->Anwendungsoptionen);
    // FLaderaum learns the outcome either way; only a confirmed dialog refreshes the Ranqueue tab.
    FLaderaum->OptionendialogBeendet(bestaetigt);
    if (bestaetigt)
        ShowBatteryGroups();
    Titel();
}

QString Tmainformcorvane::MetrikStand() const
{
    const TMetrikServer *server = FLaderaum->Metriken();
    // Three outcomes: no server, a server listening at its address, or a server that could not
    // listen, with its error.
    if (!server)
        return Uebersetze("Die Messwerte werden nicht angeboten.");
    if (server->Lauscht())
        return Uebersetze("Die Messwerte stehen unter dieser Adresse bereit:") + QLatin1Char(' ')
               + QStringLiteral("http://") + server->Anschrift() + QStringLiteral("/metrics");
    return Uebersetze("Die Messwerte koennen nicht angeboten werden:") + QLatin1Char(' ') + server->Fehler();
}

void Tmainformcorvane::Info1Click() { TAboutBox::ShowAbout(FLaderaum->Einstellungen().Settingsdatei(), this); }

// ---- configuration menus ------------------------------------------------------

void Tmainformcorvane::Konfigurationspeichernunter1Click()
{
    const QString ziel = SpeichernUnterDialog();
    if (!ziel.isEmpty())
        FLaderaum->Einstellungen().Konfigurationspeichernunter(ziel);
}

void Tmainformcorvane::GespeicherteKonfigurationladen1Click()
{
    const QString quelle = OeffnenDialog();
    if (quelle.isEmpty())
        return;
    // A failed copy still restarts: the program then reads the old file.
    FLaderaum->Einstellungen().GespeicherteKonfigurationUebernehmen(quelle);
    Hinweis(QApplication::applicationName(),
            Uebersetze("Corvane wird neu gestartet. Der Neustart kann bis zu fuenf Sekunden dauern"));
    // The restart is requested first, then this instance closes.
    Neustart();
    close();
}

} // namespace corvane

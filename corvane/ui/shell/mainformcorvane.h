#pragma once

#include "admin/gtform.h"
#include "anmeldung.h"
#include "display/bildspeicher.h"
#include "display/kachelumgebung.h"
#include "laderaum.h"
#include "notify/formemailsettings.h"
#include "settings/einstellungsdatei.h"
#include "widgets/anordner.h"

#include <QApplication>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace corvane {

class TFormladegeraeteverwaltung;
class TFrameVerwalter;
class TMeridexStart;
class TRanqueueSeite;
class TScrollBox;
class TSeitenverwaltung;
class TUpdateAblauf;
class TUSBDevice;
class TdeviceFrame;
class Thidform;

// The main window: a view over the application object. It shows every
// charger as a tile on the overview and on its group's page, the Ranqueue
// page, and the administrator's login; it starts the charger machinery 250 ms
// after it is shown and ends it in order when it closes and is destroyed.
// Main thread.
class Tmainformcorvane final : public TGTForm<QMainWindow>,
                               public TKachelUmgebung,
                               public TEinstellungsOberflaeche {
    Q_OBJECT
public:
    struct TOptionen {
        TLaderaum::TEinrichtung Einrichtung;
        // The command line: access codes and the switch "Test"; empty: the process's.
        QStringList Argumente;
        // Tiles are brought up to date at most this often (ms); 0: at every DATA_UPDATE.
        int ZeichenabstandMs = 200;
    };

    explicit Tmainformcorvane(TOptionen optionen);
    Tmainformcorvane();
    // The destroy steps: language stored, settings saved with the tiles'
    // positions, shutdown marker, chargers released with their bridges.
    ~Tmainformcorvane() override;

    // The staged start, run once by Starttimer.
    void ErzeugeVariablen();
    bool Gestartet() const { return FGestartet; }

    TLaderaum &Laderaum() { return *FLaderaum; }
    TFrameVerwalter &Frameverwalter() { return *FFrameverwalter; }
    TSeitenverwaltung &Seiten() { return *FSeiten; }
    TRanqueueSeite &RanqueueSeite() { return *FRanqueueSeite; }
    TFormladegeraeteverwaltung &Verwaltung() { return *FVerwaltung; }
    QTabWidget &PageControl1() { return *FPageControl1; }
    TScrollBox &ScrollBox1() { return *FScrollBox1; }
    QTimer Starttimer;
    QTimer Logouttimer;
    // Runs for ZeichenabstandMs after each pass over the change queue;
    // changes that come meanwhile wait for its end (ZeichentaktTimer).
    QTimer Zeichentakt;

    // Login
    bool Angemeldet() const override { return FAnmeldung.Angemeldet(); }
    void SetzeAngemeldet(bool Value);
    void ImageanmeldenDblClick();
    void ImageabmeldenDblClick();
    void LogouttimerTimer();
    TAnmeldung &Anmeldung() { return FAnmeldung; }

    // Device events
    void ZeichentaktTimer();
    void SetDeviceState(TUSBDevice *AUSBDevice);
    void KillDeviceFrame(TdeviceFrame *Frame2Kill);
    void VerwalteLadegeraete();

    // Pages and groups
    void BildeGruppenliste(QStringList &Aliste) const;
    void ErzeugeGruppen() override;
    void DeleteEmptyTabs() override;
    void ShowBatteryGroups() override;

    // Arrangement mode: a logged-in administrator moves and aligns the tiles
    // of the active page with cyResizer1 (grid 8, no resizing by mouse).
    // "Fensterdesign anpassen" switches it; it follows the page shown and is
    // off after every login change.
    void Verschiebenaktivieren1Click(); // the item has toggled its check mark
    void PageControl1Change();
    // The control a mouse action on `control` handles: the tile around it.
    QWidget *cyResizer1GetHandlingMouseInformation(QWidget *control) const;
    TAnordner &cyResizer1() { return FcyResizer1; }
    // Page menu and the tiles' "Ansicht": colours the page box on which
    // PopupMenu1 was opened last, also when called from a tile of another
    // page; nothing while there is no such box.
    void Hintergrundfarbe1Click();
    // "Am Raster ausrichten" has toggled: snapping follows, stored per user.
    void AusrichtenClick();
    void Ausrichten1Click(TAnordner::TAusrichtung ausrichtung);
    // The page box on which PopupMenu1 was opened last (null: none, or gone).
    TScrollBox *PopupZiel() const;

    // "Optionen": the dialog, then save and apply (language in every case).
    void Optionen1Click();
    void Info1Click();
    // What the metrics endpoint does now, for the options dialog.
    QString MetrikStand() const;
    // "Nach Updates suchen" and the automatic check at start.
    TUpdateAblauf &Update() { return *FUpdate; }

    // Configuration menus
    void Konfigurationspeichernunter1Click();
    void GespeicherteKonfigurationladen1Click();

    // Dialogs and outside effects that tests replace.
    std::function<bool(QString &Passwort)> PasswortAbfrage;
    std::function<bool(const QString &titel, const QString &text)> JaNeinFrage;
    std::function<void(const QString &titel, const QString &text)> Hinweis;
    std::function<QString()> SpeichernUnterDialog; // empty: cancelled
    std::function<QString()> OeffnenDialog;        // empty: cancelled
    std::function<bool()> Neustart;                // starts the restart helper
    std::function<bool(TAnwendungsOptionen &)> OptionenDialog;
    std::function<bool(QColor &farbe)> FarbDialog; // preset with `farbe`; true and the choice when confirmed

    // TKachelUmgebung
    bool TestSchalter() const override { return FTestSchalter; }
    TLadegeraetBenachrichtigung *Post() override { return FLaderaum.get(); }
    TBildspeicher &Bilder() override { return FBilder; }
    bool Frage(const QString &titel, const QString &text) override { return JaNeinFrage(titel, text); }
    void Ampeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe) override;
    void Testbetrieb(TUSBDevice &geraet, bool elektroan) override;
    void LoescheLadegeraet(TdeviceFrame *kachel) override;
    void StelleVerbindungzumMeridexHer(TUSBDevice &geraet) override;
    void ZeigeVerlauf(TUSBDevice &geraet) override;
    QMenu *AnsichtMenue() override { return PopupMenu1; }
    // What the tiles' properties dialog and designer need.
    TLaderaum *Anwendungsobjekt() override { return FLaderaum.get(); }
    QStringList Gruppenliste() const override;
    void DoSaveLadegerateEinstllungen() override { FLaderaum->SpeichereEinstellungen(); }
    void LadegeraetGeaendert(TUSBDevice &geraet) override;
    // The design to the chargers of the group; their tiles show it at once.
    void Apply2All(const TAngezeigteWerte &AngezeigteWerte, TUSBDevice &AUSBDevice, bool Trotzdem) override;
    void Fehlermeldung(const QString &text) override { Fehlerhinweis(QApplication::applicationName(), text); }
    QWidget *DialogEltern() override;
    // An error box; tests replace it.
    std::function<void(const QString &titel, const QString &text)> Fehlerhinweis;

    // Deletes a charger that has no tile yet (management dialog).
    void LoescheOhneKachel(TUSBDevice *geraet);
    // Adopted in the management dialog: both tiles show.
    void Uebernehme(TUSBDevice *geraet);

    // The menu entries, by the names of the design (tests click them).
    QAction *Anmelden1;
    QAction *Abmelden1;
    QAction *Konfigurationspeichernunter1;
    QAction *GespeicherteKonfigurationladen1;
    QAction *Beenden1;
    QAction *Ladegeraeteverwaltung1;
    QAction *Optionen1;
    QAction *NachUpdatessuchen1;
    QAction *Info1;
    QToolButton *ProgressBarAbbrechen;
    QMenu *Datei1;
    QMenu *Ansicht1;
    QMenu *Hilfe1;
    QAction *Verschiebenaktivieren1;
    // The page boxes' menu, also the tiles' "Ansicht" submenu.
    QMenu *PopupMenu1;
    QAction *Hintergrundfarbe1;
    QAction *Ausrichten;
    QMenu *Ausrichten1;
    // Linksbndig1, RechtsbndigRechtsbndigRechtsbndig1, Oben1, Unten1,
    // Vertikalzentrieren1, Horizontalzentrieren1.
    std::array<QAction *, 6> Ausrichtungen{};
    QLabel *Imageabmelden;
    QLabel *Imageanmelden;
    QProgressBar *ProgressBar;

    // Mail dialogs and the service terminal (mainformdienste.cpp). Each mail
    // dialog, when confirmed, saves the settings and applies them. The
    // "Mailserver" entry carries the design's handler name.
    void Emaileinstellungen1Click();
    void Ereignisse1Click();
    // Shows the service terminal; its menu entry exists only with the switch "Test".
    void HidTerminal1Click();
    Thidform &Hidform() { return *FHidform; }
    std::function<bool(TAnwendungsOptionen &)> MailserverDialog;
    std::function<bool(TAnwendungsOptionen &)> EreignisseDialog;
    // The mail server dialog's test mail; empty: the dialog offers none.
    TEmailsettings::TTestmail Testmail;
    QMenu *Emaileinstellungen1;
    QAction *Mailserver1;
    QAction *Ereignisse1;
    QAction *HidTerminal1;

    // Jobs on a charger that are still running (the busy cursor shows).
    int LaufendeAuftraege() const { return FLaufendeAuftraege; }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *objekt, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void UebersetzeTexte() override;

    // TEinstellungsOberflaeche
    QList<quint32> Seitenfarben() const override;
    void SetzeUebersichtsfarbe(quint32 farbe) override;
    void FensterpositionenUebernehmen() override;

private:
    void ErzeugeMenues();
    void ErzeugeAnordnung();
    void UebersetzeAnordnung();
    void AnordnungNachAnmeldung(bool angemeldet);
    void VerbindeScrollBox(TScrollBox &box);
    // The service terminal (hidden), the mail dialogs and their menu entries.
    void ErzeugeDienste();
    void UebersetzeDienste();
    void DATA_UPDATE_();
    // One pass over the queued chargers, in time slices.
    void Zeichne();
    // Zeichne in the next turn of the event loop.
    void PlaneFortsetzung();
    void Titel();
    // Runs `arbeit` off the UI thread with the busy cursor; `fertig` after.
    void MitSanduhr(const std::function<void(const std::function<void()> &fertig)> &starte);

    TOptionen FOptionen;
    bool FTestSchalter = false;
    std::unique_ptr<TLaderaum> FLaderaum;
    TAnmeldung FAnmeldung;
    TBildspeicher FBilder;
    QWidget *FAbstellplatz;
    QTabWidget *FPageControl1;
    TScrollBox *FScrollBox1;
    TRanqueueSeite *FRanqueueSeite;
    std::unique_ptr<TSeitenverwaltung> FSeiten;
    std::unique_ptr<TFrameVerwalter> FFrameverwalter;
    std::unique_ptr<TMeridexStart> FMeridex;
    TAnordner FcyResizer1;
    QPointer<TScrollBox> FPopupZiel;
    TFormladegeraeteverwaltung *FVerwaltung = nullptr;
    TUpdateAblauf *FUpdate = nullptr;
    Thidform *FHidform = nullptr;

    QList<TUSBDevice *> FAusstehend; // drained, not yet shown (the drain yields after a slice)
    QSet<TUSBDevice *> FInLoeschung;
    bool FGestartet = false;
    bool FGeschlossen = false;
    bool FStartGeplant = false;
    bool FFortsetzung = false; // a pass ran out of its slice and goes on in the next turn
    int FLaufendeAuftraege = 0;
};

} // namespace corvane

#pragma once

#include "admin/gtform.h"
#include "anmeldung.h"
#include "display/bildspeicher.h"
#include "display/kachelumgebung.h"
#include "laderaum.h"
#include "settings/einstellungsdatei.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;

namespace corvane {

class TFormladegeraeteverwaltung;
class TFrameVerwalter;
class TMeridexStart;
class TRanqueueSeite;
class TScrollBox;
class TSeitenverwaltung;
class TUSBDevice;
class TdeviceFrame;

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
    void ErzeugeGruppen();
    void DeleteEmptyTabs();
    void ShowBatteryGroups();

    // "Optionen": the dialog, then save and apply (language in every case).
    void Optionen1Click();
    void Info1Click();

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

    // TKachelUmgebung
    bool TestSchalter() const override { return FTestSchalter; }
    TLadegeraetBenachrichtigung *Post() override { return FLaderaum.get(); }
    TBildspeicher &Bilder() override { return FBilder; }
    bool Frage(const QString &titel, const QString &text) override { return JaNeinFrage(titel, text); }
    void Ampeltest(TUSBDevice &geraet, TAmpeltestFarbe farbe) override;
    void Testbetrieb(TUSBDevice &geraet, bool elektroan) override;
    void LoescheLadegeraet(TdeviceFrame *kachel) override;
    void StelleVerbindungzumMeridexHer(TUSBDevice &geraet) override;
    QMenu *AnsichtMenue() override { return nullptr; }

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
    QAction *Info1;
    QMenu *Datei1;
    QMenu *Ansicht1;
    QMenu *Hilfe1;
    QLabel *Imageabmelden;
    QLabel *Imageanmelden;
    QProgressBar *ProgressBar;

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
    TFormladegeraeteverwaltung *FVerwaltung = nullptr;

    QList<TUSBDevice *> FAusstehend; // drained, not yet shown (the drain yields after a slice)
    QSet<TUSBDevice *> FInLoeschung;
    bool FGestartet = false;
    bool FGeschlossen = false;
    bool FStartGeplant = false;
    bool FFortsetzung = false; // a pass ran out of its slice and goes on in the next turn
    int FLaufendeAuftraege = 0;
};

} // namespace corvane

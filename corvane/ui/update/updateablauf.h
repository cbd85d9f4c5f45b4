#pragma once

#include "update/clsdownload.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QProgressBar;
class QTemporaryFile;
class QWidget;

namespace corvane {

// The update check of the main window (check4Updates): fetches the update
// description from the update server, offers a newer version, downloads the
// installer the user saves, starts it once it is verified and reports that,
// so that the window closes itself. Downloads run on the downloader's thread;
// the UI thread never waits for the server. One check at a time: a second
// one is refused while the first runs, its dialogs included.
//
// Everything here runs on the UI thread. The dialogs and the start of the
// installer go through TDialoge, which tests replace. The window owns one:
//
//     FUpdate = new TUpdateAblauf(this, ProgressBar, ProgressBarAbbrechen);
//     connect(FUpdate, &TUpdateAblauf::InstallerGestartet, this, &QWidget::close);
//     "Nach Updates suchen":  FUpdate->check4Updates(false);
//     at start:               FUpdate->AutomatischeSuche(Anwendungsoptionen.UpdateCheckAllowed);
class TUpdateAblauf : public QObject {
    Q_OBJECT
public:
    struct TDialoge {
        // Yes/No question; true for Yes.
        std::function<bool(const QString &titel, const QString &frage)> Frage;
        std::function<void(const QString &titel, const QString &text)> Hinweis;
        std::function<void(const QString &titel, const QString &text)> Warnung;
        // The save dialog preset with `name`; the chosen path, empty when cancelled.
        std::function<QString(const QString &name)> Speichern;
        // Starts the installer detached (argument list, no shell); false when it could not.
        std::function<bool(const QString &datei)> Starte;
    };

    // `hauptfenster` parents the dialogs and gives the information box its
    // title. `ProgressBar` (the status bar's) and `abbrechen` (a button beside
    // it) are shown only while an installer is downloaded; either may be null.
    TUpdateAblauf(QWidget *hauptfenster, QProgressBar *ProgressBar, QAbstractButton *abbrechen);
    ~TUpdateAblauf() override;

    TDialoge &Dialoge() { return FDialoge; }
    // Time limits and CA bundle of the downloads.
    TDownloadGrenzen &Grenzen() { return FGrenzen; }
    // The running program's version (VersionAlsZahl); tests set another.
    void SetzeEigeneVersion(int version) { FEigeneVersion = version; }

    // The check. `silent` (the automatic check) says nothing when there is no
    // newer version. Returns at once; false when a check is already running.
    bool check4Updates(bool silent);
    // The automatic check at start: runs check4Updates(true) when it is allowed
    // and the last check is more than a day old. True when it started one.
    bool AutomatischeSuche(bool UpdateCheckAllowed);
    bool Laeuft() const { return FPhase != TPhase::Ruhe; }
    // Ends a running download; the check then ends without a message.
    void Abbrechen();

signals:
    // The verified installer was started: the window closes itself.
    void InstallerGestartet();
    // Every check that was started ends with this, whatever its outcome.
    void Beendet();

private:
    enum class TPhase { Ruhe, Beschreibung, Installer };

    void DownloadFertig(const TDownloadErgebnis &ergebnis);
    void BeschreibungGeladen(const TDownloadErgebnis &ergebnis);
    void InstallerGeladen(const TDownloadErgebnis &ergebnis);
    void Starte(const QString &datei);
    void ZeigeFortschritt(qint64 bytes, qint64 laenge);
    void Anzeige(bool sichtbar);
    void Warteanzeige(bool an);
    void Ende();
    TDialoge Standarddialoge();
    bool eventFilter(QObject *objekt, QEvent *ereignis) override;

    QPointer<QWidget> FHauptfenster;
    QPointer<QProgressBar> FProgressBar;
    QPointer<QAbstractButton> FAbbrechen;
    TDialoge FDialoge;
    TDownloadGrenzen FGrenzen;
    TDownloadClass FDownload;
    std::unique_ptr<QTemporaryFile> FBeschreibung; // "~Updateinfo…" while the description is fetched
    QString FServer;                               // base URL, read at the start of a check
    TPhase FPhase = TPhase::Ruhe;
    bool FSilent = false;
    bool FWarteanzeige = false; // the busy cursor is set
    int FEigeneVersion;
};

} // namespace corvane

/*
 * Drives one update check as a small state machine. check4Updates downloads the description into a
 * temporary file. BeschreibungGeladen compares its version with FEigeneVersion, asks the user,
 * gets a save path and starts the installer download. InstallerGeladen checks the download's
 * verification, and Starte runs the installer. FPhase routes each Fertig from the single
 * downloader to the current step, and only Ende returns it to Ruhe, restoring the cursor, hiding
 * the bar and emitting Beendet. User interaction goes through the TDialoge callbacks, which
 * Standarddialoge fills with modal boxes and a file dialog.
 */
#include "update/updateablauf.h"

#include "settings/benutzerwerte.h"
#include "update/updatejob.h"
#include "update/updatelog.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <limits>

namespace corvane {

namespace {

// The description is a few lines; anything much larger is not one.
constexpr qint64 HoechstgroesseBeschreibung = 64 * 1024;

// Title of the question and warning boxes, and of the information box when the main window is
// gone.
QString Anwendungstitel() { return QApplication::applicationDisplayName(); }

// Topmost and in front, as the window may be behind others at start.
QMessageBox::StandardButton ZeigeBox(QWidget *eltern, QMessageBox::Icon symbol, const QString &titel,
                                     const QString &text, QMessageBox::StandardButtons knoepfe)
{
    // Local box run with exec: the call blocks in a nested event loop until a button is pressed,
    // and exec's int is the StandardButton chosen.
    QMessageBox box(symbol, titel, text, knoepfe, eltern);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

// Parented to the main window, so it is destroyed with it. Both downloader signals are connected
// once for all checks. The cancel button gets an event filter so its text follows language
// changes, and bar and button start hidden.
TUpdateAblauf::TUpdateAblauf(QWidget *hauptfenster, QProgressBar *ProgressBar, QAbstractButton *abbrechen)
    : QObject(hauptfenster)
    , FHauptfenster(hauptfenster)
    , FProgressBar(ProgressBar)
    , FAbbrechen(abbrechen)
    , FDialoge(Standarddialoge())
    , FEigeneVersion(VersionAlsZahl())
{
    connect(&FDownload, &TDownloadClass::Fertig, this, &TUpdateAblauf::DownloadFertig);
    connect(&FDownload, &TDownloadClass::Fortschritt, this, &TUpdateAblauf::ZeigeFortschritt);
    if (FAbbrechen) {
        connect(FAbbrechen, &QAbstractButton::clicked, this, &TUpdateAblauf::Abbrechen);
        FAbbrechen->setText(Uebersetze("Abbrechen"));
        FAbbrechen->installEventFilter(this);
    }
    Anzeige(false);
}

TUpdateAblauf::~TUpdateAblauf()
{
    // The busy cursor is an application-wide override; destroyed while the description loads, it
    // would otherwise stay set.
    Warteanzeige(false);
}

TUpdateAblauf::TDialoge TUpdateAblauf::Standarddialoge()
{
    TDialoge d;
    // The lambdas capture this and read FHauptfenster only when called, so a main window destroyed
    // in between leaves the boxes without a parent.
    d.Frage = [this](const QString &titel, const QString &frage) {
        return ZeigeBox(FHauptfenster, QMessageBox::Question, titel, frage, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    d.Hinweis = [this](const QString &titel, const QString &text) {
        ZeigeBox(FHauptfenster, QMessageBox::Information, titel, text, QMessageBox::Ok);
    };
    d.Warnung = [this](const QString &titel, const QString &text) {
        ZeigeBox(FHauptfenster, QMessageBox::Warning, titel, text, QMessageBox::Ok);
    };
    d.Speichern = [this](const QString &name) {
        // Proposed path is the name in the user's download folder; an empty return means the user
        // cancelled.
        QFileDialog dialog(FHauptfenster, Uebersetze("Update speichern"),
                           QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(name));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    d.Starte = [](const QString &datei) { return QProcess::startDetached(datei, {}); };
    return d;
}

bool TUpdateAblauf::check4Updates(bool silent)
{
    if (Laeuft()) {
        qCInfo(lcUpdate) << "an update check is running already; this one is refused";
        return false;
    }
    // Written first, so that a failing check is not repeated at every start.
    TBenutzerwerte::SetzeLetzteUpdatesuche(ZeitAusQDateTime(QDateTime::currentDateTime()));
    // FSilent and FServer hold for the whole check, so a settings change during it affects only
    // the next one.
    FSilent = silent;
    FPhase = TPhase::Beschreibung;
    FServer = TBenutzerwerte::UpdateServer();

    const QUrl url = UpdateUrl(FServer, QString::fromLatin1(UpdateJobDatei));
    FBeschreibung = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("~UpdateinfoXXXXXX")));
    // No URL or no temporary file: the check ends through BeschreibungGeladen with an empty
    // result, as a failed download would.
    if (url.isEmpty() || !FBeschreibung->open()) {
        qCWarning(lcUpdate) << "no update check: server" << FServer << "or temporary file"
                            << FBeschreibung->errorString();
        BeschreibungGeladen({});
        return true;
    }
    // Closed so only its name is used: the downloader writes to that path, and the QTemporaryFile
    // still removes the file when FBeschreibung is reset.
    FBeschreibung->close();
    TDownloadAuftrag auftrag;
    auftrag.Url = url.toString(QUrl::FullyEncoded);
    auftrag.ZielDatei = FBeschreibung->fileName();
    // The same cap limits the read in BeschreibungGeladen, so a larger response is never taken as
    // a description.
    auftrag.Hoechstgroesse = HoechstgroesseBeschreibung;
    auftrag.Grenzen = FGrenzen;
    Warteanzeige(true);
    // A false return starts no download, so the empty result is handed on here and the phase
    // cannot stay at Beschreibung.
    if (!FDownload.DownloadfileFromInternet(auftrag))
        BeschreibungGeladen({});
    return true;
}

bool TUpdateAblauf::AutomatischeSuche(bool UpdateCheckAllowed)
{
    // UpdatesucheFaellig decides from the permission, the stored time and now; check4Updates then
    // stores the new time.
    if (!UpdatesucheFaellig(UpdateCheckAllowed, TBenutzerwerte::LetzteUpdatesuche(),
                            ZeitAusQDateTime(QDateTime::currentDateTime())))
        return false;
    return check4Updates(true);
}

void TUpdateAblauf::Abbrechen()
{
    FDownload.Abbrechen();
}

void TUpdateAblauf::DownloadFertig(const TDownloadErgebnis &ergebnis)
{
    // In Ruhe a late Fertig is dropped.
    if (FPhase == TPhase::Beschreibung)
        BeschreibungGeladen(ergebnis);
    else if (FPhase == TPhase::Installer)
        InstallerGeladen(ergebnis);
}

void TUpdateAblauf::BeschreibungGeladen(const TDownloadErgebnis &ergebnis)
{
    Warteanzeige(false);
    TUpdateJob job;
    if (ergebnis.Erfolg) {
        QFile datei(ergebnis.Datei);
        if (datei.open(QIODevice::ReadOnly))
            job = LiesUpdateJob(datei.read(HoechstgroesseBeschreibung));
    }
    FBeschreibung.reset();
    // Setting Version to 0 lets the comparison below treat the refused description as offering
    // nothing newer, given a non-negative own version.
    if (job.Version > FEigeneVersion && !IstGueltigerInstallername(job.Name)) {
        // The name becomes a URL path and the save dialog's proposal: one
        // that could reach another folder makes the description unusable.
        qCWarning(lcUpdate) << "update description refused: installer name" << job.Name;
        job.Version = 0;
    }
    // Equal versions count as current: own 305 and offered 305 end here, with the information box
    // only when not silent.
    if (FEigeneVersion >= job.Version) {
        if (!FSilent)
            FDialoge.Hinweis(FHauptfenster ? FHauptfenster->windowTitle() : Anwendungstitel(),
                             Uebersetze("Ihre Version ist aktuell."));
        Ende();
        return;
    }

    QString frage = Uebersetze(
        "Im Internet ist die Version V%s verfuegbar. Moechten sie diese herunterladen und installieren ?");
    frage.replace(QLatin1String("%s"), VersionFuerFrage(job.Version));
    if (!FDialoge.Frage(Anwendungstitel(), frage)) {
        Ende();
        return;
    }
    const QString ziel = FDialoge.Speichern(job.Name);
    if (ziel.isEmpty()) {
        Ende();
        return;
    }
    TDownloadAuftrag auftrag;
    auftrag.Url = UpdateUrl(FServer, job.Name).toString(QUrl::FullyEncoded);
    auftrag.ZielDatei = ziel;
    auftrag.Sha256 = job.Sha256;
    auftrag.Grenzen = FGrenzen;
    // Switched before the download starts, so its progress reaches the bar and its Fertig goes to
    // InstallerGeladen.
    FPhase = TPhase::Installer;
    Anzeige(true);
    if (!FDownload.DownloadfileFromInternet(auftrag))
        InstallerGeladen({});
}

void TUpdateAblauf::InstallerGeladen(const TDownloadErgebnis &ergebnis)
{
    Anzeige(false);
    // A failed or cancelled download ends without a message.
    if (!ergebnis.Erfolg) {
        Ende();
        return;
    }
    if (!ergebnis.Bestaetigt()) {
        // Two reasons: a checksum that did not match, or neither a checksum nor an encrypted
        // connection; either way the file stays where the user saved it.
        const QString grund =
            ergebnis.Pruefung == TPruefung::Fehlgeschlagen
                ? Uebersetze("Die heruntergeladene Datei stimmt nicht mit der Pruefsumme des Update-Servers "
                             "ueberein.")
                : Uebersetze("Ihre Echtheit ist nicht geprueft: der Update-Server nennt keine Pruefsumme, und "
                             "die Verbindung war nicht verschluesselt.");
        FDialoge.Warnung(Anwendungstitel(), Uebersetze("Das Update wurde nicht gestartet.") + QLatin1Char('\n')
                                                + grund + QLatin1Char('\n')
                                                + Uebersetze("Die Datei liegt unter %1.").arg(
                                                    QDir::toNativeSeparators(ergebnis.Datei)));
        Ende();
        return;
    }
    Starte(ergebnis.Datei);
}

void TUpdateAblauf::Starte(const QString &datei)
{
#ifndef Q_OS_WIN
    // Adds the owner's execute bit, so the saved file can be started directly.
    QFile::setPermissions(datei, QFile::permissions(datei) | QFile::ExeOwner);
#endif
    if (!FDialoge.Starte(datei)) {
        qCWarning(lcUpdate) << "could not start" << datei;
        FDialoge.Warnung(Anwendungstitel(), Uebersetze("Das Installationsprogramm %1 konnte nicht gestartet werden.")
                                                .arg(QDir::toNativeSeparators(datei)));
        Ende();
        return;
    }
    qCInfo(lcUpdate) << "installer started:" << datei;
    // Ende first, so Beendet arrives and the phase is Ruhe before the window closes on
    // InstallerGestartet.
    Ende();
    emit InstallerGestartet();
}

void TUpdateAblauf::ZeigeFortschritt(qint64 bytes, qint64 laenge)
{
    // Only the installer download is shown; an unknown or zero length leaves the bar unchanged.
    if (FPhase != TPhase::Installer || !FProgressBar || laenge <= 0)
        return;
    // A bar counts in int: very large files are shown in KiB.
    const int teiler = laenge > std::numeric_limits<int>::max() ? 1024 : 1;
    FProgressBar->setMaximum(int(laenge / teiler));
    FProgressBar->setValue(int(bytes / teiler));
}

void TUpdateAblauf::Anzeige(bool sichtbar)
{
    if (FProgressBar) {
        // Reset on every show and hide, so a new download never starts from the previous bar's
        // value.
        FProgressBar->setMaximum(100);
        FProgressBar->setValue(0);
        FProgressBar->setVisible(sichtbar);
    }
    if (FAbbrechen)
        FAbbrechen->setVisible(sichtbar);
}

void TUpdateAblauf::Warteanzeige(bool an)
{
    // setOverrideCursor stacks, so the flag keeps exactly one set paired with one restore.
    if (an == FWarteanzeige)
        return;
    FWarteanzeige = an;
    if (an)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TUpdateAblauf::Ende()
{
    Warteanzeige(false);
    Anzeige(false);
    FBeschreibung.reset();
    FPhase = TPhase::Ruhe;
    emit Beendet();
}

bool TUpdateAblauf::eventFilter(QObject *objekt, QEvent *ereignis)
{
    if (objekt == FAbbrechen && ereignis->type() == QEvent::LanguageChange)
        FAbbrechen->setText(Uebersetze("Abbrechen"));
    return QObject::eventFilter(objekt, ereignis);
}

} // namespace corvane

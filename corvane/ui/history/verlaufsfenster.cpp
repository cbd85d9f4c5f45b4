/*
 * Shows one charger's history for a chosen period: a plot, tables of charge cycles and events, a
 * band legend, a status line and export to CSV. Choosing a period or pressing the show button
 * calls Lade, which reads the history on a background thread and hands the result to Uebernehme on
 * the UI thread. A running number lets only the newest request count. Export also runs on a
 * background thread and covers the period last loaded. ZeigeVerlauf keeps one window per serial
 * number under a given parent and raises it if it is already open.
 */
#include "history/verlaufsfenster.h"

#include "charger/usbdevice.h"
#include "history/verlaufsdiagramm.h"
#include "history/verlaufsexport.h"
#include "history/verlaufsschreiber.h"
#include "laderaum.h"
#include "settings/einstellungsdatei.h"
#include "util/uebersetzung.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Milliseconds in one day.
constexpr qint64 TagMs = 86'400'000;

struct TZeitraum {
    const char *Name;
    qint64 Dauer; // 0: the user's own period
};
// The last entry, with duration 0, is the custom period; editing either date switches to it.
constexpr TZeitraum Zeitraeume[] = {
    {N_("Letzte 24 Stunden"), TagMs},   {N_("Letzte 7 Tage"), 7 * TagMs},
    {N_("Letzte 30 Tage"), 30 * TagMs}, {N_("Letztes Jahr"), 365 * TagMs},
    {N_("Benutzerdefiniert"), 0},
};

// Runs `arbeit` on a thread of its own and `fertig` with its result on the
// UI thread, unless `ziel` is gone by then.
template <typename T>
void ImHintergrund(QObject *ziel, std::function<T()> arbeit, std::function<void(const T &)> fertig)
{
    // The guard is checked only before fertig; arbeit runs to the end even if ziel is gone by
    // then.
    QPointer<QObject> wache(ziel);
    QThread *faden = QThread::create([wache, arbeit = std::move(arbeit), fertig = std::move(fertig)] {
        T ergebnis = arbeit();
        // Queued to qApp, which lives on the UI thread, so fertig runs there; the result is moved
        // into the call.
        QMetaObject::invokeMethod(
            qApp,
            [wache, fertig, ergebnis = std::move(ergebnis)] {
                if (wache)
                    fertig(ergebnis);
            },
            Qt::QueuedConnection);
    });
    // The thread deletes itself once arbeit has run and the result has been posted.
    QObject::connect(faden, &QThread::finished, faden, &QObject::deleteLater);
    faden->start();
}

// Read-only tables that select whole rows, over a model owned by the window.
QTableView *Tabelle(QAbstractItemModel *modell, QWidget *eltern)
{
    auto *tabelle = new QTableView(eltern);
    tabelle->setModel(modell);
    tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelle->verticalHeader()->hide();
    tabelle->horizontalHeader()->setStretchLastSection(true);
    tabelle->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return tabelle;
}

} // namespace

TVerlaufsfenster::TVerlaufsfenster(const QString &datei, const QString &seriennummer, const QString &name,
                                   QWidget *eltern)
    : TGTForm<QDialog>(eltern)
    , FDatei(datei)
    , FSeriennummer(seriennummer)
    , FName(name)
{
    ComboBoxZeitraum = new QComboBox(this);
    // The items start empty; UebersetzeTexte gives them their text, here and on each change of
    // language.
    for (std::size_t i = 0; i < std::size(Zeitraeume); ++i)
        ComboBoxZeitraum->addItem(QString());
    DateTimeEditVon = new QDateTimeEdit(this);
    DateTimeEditBis = new QDateTimeEdit(this);
    for (QDateTimeEdit *feld : {DateTimeEditVon, DateTimeEditBis}) {
        feld->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        feld->setCalendarPopup(true);
    }
    ButtonAnzeigen = new QPushButton(this);
    Diagramm = new TVerlaufsdiagramm(this);
    Diagramm->setMinimumHeight(260);
    Reiter = new QTabWidget(this);
    TabelleZyklen = Tabelle(&FZyklen, Reiter);
    TabelleEreignisse = Tabelle(&FEreignisse, Reiter);
    Reiter->addTab(TabelleZyklen, QString());
    Reiter->addTab(TabelleEreignisse, QString());
    LabelStatus = new QLabel(this);
    ButtonExportieren = new QPushButton(this);
    ButtonSchliessen = new QPushButton(this);

    auto *zeitraum = new QHBoxLayout;
    zeitraum->addWidget(ComboBoxZeitraum);
    zeitraum->addWidget(DateTimeEditVon);
    zeitraum->addWidget(DateTimeEditBis);
    zeitraum->addWidget(ButtonAnzeigen);
    zeitraum->addStretch();

    auto *legende = new QHBoxLayout;
    // Groups whose band colour is invalid get no legend entry.
    for (int g = 0; g < AnzahlPhasengruppen; ++g) {
        const QColor farbe = TVerlaufsdiagramm::Bandfarbe(TPhasengruppe(g));
        if (!farbe.isValid())
            continue;
        QPixmap muster(12, 12);
        muster.fill(farbe);
        auto *feld = new QLabel(this);
        feld->setPixmap(muster);
        auto *text = new QLabel(this);
        // The group index kept on the label lets UebersetzeTexte find the phase name again.
        text->setProperty("gruppe", g);
        FLegende << text;
        legende->addWidget(feld);
        legende->addWidget(text);
        legende->addSpacing(8);
    }
    legende->addStretch();

    auto *unten = new QHBoxLayout;
    unten->addWidget(LabelStatus, 1);
    unten->addWidget(ButtonExportieren);
    unten->addWidget(ButtonSchliessen);

    auto *spalte = new QVBoxLayout(this);
    spalte->addLayout(zeitraum);
    spalte->addWidget(Diagramm, 3);
    spalte->addLayout(legende);
    spalte->addWidget(Reiter, 2);
    spalte->addLayout(unten);
    resize(960, 720);

    connect(ComboBoxZeitraum, &QComboBox::activated, this, &TVerlaufsfenster::ZeitraumGewaehlt);
    // Editing either date by hand marks the period as custom. ZeitraumGewaehlt blocks these
    // signals while it sets the dates itself.
    for (QDateTimeEdit *feld : {DateTimeEditVon, DateTimeEditBis})
        connect(feld, &QDateTimeEdit::dateTimeChanged, this,
                [this] { ComboBoxZeitraum->setCurrentIndex(int(std::size(Zeitraeume)) - 1); });
    connect(ButtonAnzeigen, &QPushButton::clicked, this, &TVerlaufsfenster::Anzeigen);
    connect(ButtonExportieren, &QPushButton::clicked, this, &TVerlaufsfenster::Exportieren);
    connect(ButtonSchliessen, &QPushButton::clicked, this, &QDialog::close);

    UebersetzeTexte();
    // The window starts by loading the first period.
    ZeitraumGewaehlt(0);
}

void TVerlaufsfenster::UebersetzeTexte()
{
    // Without a name, the title shows the serial number alone.
    const QString wer = FName.isEmpty() ? FSeriennummer : FName + QStringLiteral(" (") + FSeriennummer + ')';
    setWindowTitle(Uebersetze("Verlauf") + QStringLiteral(" - ") + wer);
    for (std::size_t i = 0; i < std::size(Zeitraeume); ++i)
        ComboBoxZeitraum->setItemText(int(i), Uebersetze(Zeitraeume[i].Name));
    ButtonAnzeigen->setText(Uebersetze("Anzeigen"));
    Reiter->setTabText(0, Uebersetze("Ladezyklen"));
    Reiter->setTabText(1, Uebersetze("Ereignisse"));
    ButtonExportieren->setText(Uebersetze("Exportieren"));
    ButtonSchliessen->setText(Uebersetze("Schliessen"));
    for (QLabel *text : std::as_const(FLegende))
        text->setText(Uebersetze(PhasengruppenName(TPhasengruppe(text->property("gruppe").toInt()))));
    Diagramm->UebersetzeTexte();
    FZyklen.Uebersetze();
    FEreignisse.Uebersetze();
    ZeigeStatus();
}

void TVerlaufsfenster::ZeitraumGewaehlt(int index)
{
    // The custom period has no duration, so choosing it loads nothing until the show button is
    // pressed.
    if (index < 0 || std::size_t(index) >= std::size(Zeitraeume) || Zeitraeume[index].Dauer == 0)
        return;
    const qint64 jetzt = QDateTime::currentMSecsSinceEpoch();
    const QSignalBlocker von(DateTimeEditVon), bis(DateTimeEditBis);
    DateTimeEditVon->setDateTime(QDateTime::fromMSecsSinceEpoch(jetzt - Zeitraeume[index].Dauer));
    DateTimeEditBis->setDateTime(QDateTime::fromMSecsSinceEpoch(jetzt));
    ComboBoxZeitraum->setCurrentIndex(index);
    Lade(jetzt - Zeitraeume[index].Dauer, jetzt + 1);
}

void TVerlaufsfenster::Anzeigen()
{
    const qint64 von = DateTimeEditVon->dateTime().toMSecsSinceEpoch();
    // The minute shown on the right counts whole.
    const qint64 bis = DateTimeEditBis->dateTime().toMSecsSinceEpoch() + 60'000;
    // Example: a start of 10:00 and an edited end of 09:30 give 09:31, which is replaced by 10:01,
    // so the span is always at least one minute.
    Lade(von, std::max(bis, von + 60'000));
}

void TVerlaufsfenster::Lade(qint64 von, qint64 bis)
{
    // Each load gets a new number, and Uebernehme drops any result whose number is no longer the
    // latest.
    const quint64 nummer = ++FLadenummer;
    FLaedt = true;
    // An earlier export message is cleared, so the status shows the loading text and then the new
    // counts.
    FExportStatus.clear();
    setCursor(Qt::BusyCursor);
    ZeigeStatus();
    // These copies mean the background thread does not read the window's members.
    const QString datei = FDatei;
    const QString serial = FSeriennummer;
    ImHintergrund<TVerlaufsdaten>(
        this, [=] { return LadeVerlauf(datei, serial, von, bis); },
        [this, nummer](const TVerlaufsdaten &daten) { Uebernehme(nummer, daten); });
}

void TVerlaufsfenster::Uebernehme(quint64 nummer, const TVerlaufsdaten &daten)
{
    if (nummer != FLadenummer)
        return; // a newer request is on its way
    FLaedt = false;
    unsetCursor();
    FDaten = daten;
    Diagramm->Setze(FDaten);
    FZyklen.Setze(FDaten);
    FEreignisse.Setze(FDaten);
    // Export is enabled only for data read without an error.
    ButtonExportieren->setEnabled(FDaten.Fehler.isEmpty());
    ZeigeStatus();
    emit Geladen();
}

void TVerlaufsfenster::ZeigeStatus()
{
    // Order of precedence: loading first, then a read error, then the last export message, then
    // the counts.
    if (FLaedt)
        LabelStatus->setText(Uebersetze("Der Verlauf wird gelesen ..."));
    else if (!FDaten.Fehler.isEmpty())
        LabelStatus->setText(FDaten.Fehler);
    else if (!FExportStatus.isEmpty())
        LabelStatus->setText(FExportStatus);
    else
        LabelStatus->setText(QStringLiteral("%1 %2, %3 %4, %5 %6")
                                 .arg(FDaten.Messwerte)
                                 .arg(Uebersetze("Messwerte"))
                                 .arg(FDaten.Zyklen.size())
                                 .arg(Uebersetze("Ladezyklen"))
                                 .arg(FDaten.Ereignisse.size())
                                 .arg(Uebersetze("Ereignisse")));
}

void TVerlaufsfenster::Exportieren()
{
    QString ziel;
    // When FrageExportdatei is set, it replaces the file dialog. An empty answer from either
    // cancels the export.
    if (FrageExportdatei)
        ziel = FrageExportdatei();
    else
        ziel = QFileDialog::getSaveFileName(this, Uebersetze("Verlauf exportieren"),
                                            QStringLiteral("Verlauf_%1.csv").arg(FSeriennummer),
                                            Uebersetze("CSV-Dateien (*.csv)"));
    if (ziel.isEmpty())
        return;
    TVerlaufsexport auftrag;
    auftrag.Datei = FDatei;
    auftrag.Seriennummer = FSeriennummer;
    // The period of the data last loaded, not the current values of the date fields.
    auftrag.Von = FDaten.Von;
    auftrag.Bis = FDaten.Bis;
    // The button stays disabled until the export's result arrives, so it cannot start a second
    // export in the meantime.
    ButtonExportieren->setEnabled(false);
    setCursor(Qt::BusyCursor);
    ImHintergrund<QString>(
        this,
        [auftrag, ziel] {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed export leaves an existing file unchanged.
            QSaveFile datei(ziel);
            QString fehler;
            if (!datei.open(QIODevice::WriteOnly))
                return datei.errorString();
            if (SchreibeVerlaufCsv(auftrag, datei, &fehler) != TExportergebnis::Ok)
                return fehler.isEmpty() ? Uebersetze("Der Verlauf konnte nicht gelesen werden.") : fehler;
            return datei.commit() ? QString() : datei.errorString();
        },
        [this, ziel](const QString &fehler) {
            // An empty error string means the export succeeded.
            unsetCursor();
            ButtonExportieren->setEnabled(true);
            FExportStatus = fehler.isEmpty() ? Uebersetze("Exportiert nach") + QLatin1Char(' ') + ziel
                                             : Uebersetze("Export fehlgeschlagen:") + QLatin1Char(' ') + fehler;
            ZeigeStatus();
            emit Exportiert(fehler.isEmpty());
        });
}

void ZeigeVerlauf(QWidget *eltern, TLaderaum &laderaum, const QString &seriennummer)
{
    // The object name identifies the window of one serial number among the parent's children.
    const QString name = QStringLiteral("Verlauf:") + seriennummer;
    // Without a parent there is nothing to search, so a new window opens every time.
    if (eltern) {
        if (auto *offen = eltern->findChild<TVerlaufsfenster *>(name, Qt::FindDirectChildrenOnly)) {
            offen->raise();
            offen->activateWindow();
            return;
        }
    }
    // An unknown serial number still opens a window, titled with the number alone.
    const TUSBDevice *geraet = laderaum.FindeLadegeraet(seriennummer);
    auto *fenster =
        new TVerlaufsfenster(TVerlaufsschreiber::StandardDatei(laderaum.Einstellungen().Settingsdatei()), seriennummer,
                             geraet ? geraet->UserBezeichnung() : QString(), eltern);
    fenster->setObjectName(name);
    // The window deletes itself when closed, which also removes it from the lookup above.
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->show();
}

} // namespace corvane

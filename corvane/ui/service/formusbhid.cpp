/*
 * Builds the HID terminal window and keeps it in step with the HID service. The constructor lays
 * out the charger and serial lists, the send line and the answer log, and restores the timestamp
 * option from the per-user store. It also registers an observer that reads the service's state and
 * hands a copy to the main thread by a queued call, guarded by a QPointer. ZeigeStand rebuilds
 * both lists and the status text from that copy. Senden logs the line and asks the service to send
 * it, and the answer returns the same queued way into ZeigeAntwort; every log line goes through
 * Protokolliere.
 */
#include "service/formusbhid.h"

#include "service/hiddienst.h"
#include "settings/benutzerwerte.h"
#include "util/uebersetzung.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

namespace corvane {

namespace {

const QString Gruppe = QStringLiteral("hidform");
const QString SchluesselZeitangaben = QStringLiteral("MitZeitangaben");
// Lines the answer list keeps; older ones scroll away for good.
constexpr int GroessteProtokollzeilen = 1000;

// The service's status texts, translated where the catalogue knows them.
QString Statustext(const QString &status)
{
    // Only these two texts are compared, against their untranslated UTF-8 form, so they match only
    // when the service reports exactly these strings; any other status passes through as it came.
    for (const char *text : {N_("Kein Gerät gefunden"), N_("Enumerated")})
        if (status == QString::fromUtf8(text))
            return Uebersetze(text);
    return status;
}

} // namespace

Thidform::Thidform(THidDienst *dienst, QWidget *eltern)
    : TGTForm<QMainWindow>(eltern, Qt::Window)
    , DevListBox(new QListWidget)
    , ListBoxpseudoseriennummer(new QListWidget)
    , sendenedit(new QLineEdit(QStringLiteral("?00200209")))
    , Empfangen(new QPlainTextEdit)
    , StatusBar1(new QLabel)
    , FDienst(dienst)
    , FGeraete(new QLabel)
    , FSeriennummern(new QLabel)
    , FSenden(new QLabel)
    , FEmpfangen(new QLabel)
{
    setObjectName(QStringLiteral("hidform"));
    DevListBox->setObjectName(QStringLiteral("DevListBox"));
    ListBoxpseudoseriennummer->setObjectName(QStringLiteral("ListBoxpseudoseriennummer"));
    // The serial list is display only: with no selection, clicks there choose nothing, and only
    // DevListBox picks the charger.
    ListBoxpseudoseriennummer->setSelectionMode(QAbstractItemView::NoSelection);
    sendenedit->setObjectName(QStringLiteral("sendenedit"));
    // Lets eventFilter see the line's focus-in, so the whole text can be selected on entry.
    sendenedit->installEventFilter(this);
    Empfangen->setObjectName(QStringLiteral("Empfangen"));
    Empfangen->setReadOnly(true);
    // Each appended line is one block, so the log keeps at most 1000 lines and drops the oldest
    // first.
    Empfangen->setMaximumBlockCount(GroessteProtokollzeilen);
    Empfangen->setContextMenuPolicy(Qt::CustomContextMenu);
    FGeraete->setBuddy(DevListBox);
    FSeriennummern->setBuddy(ListBoxpseudoseriennummer);
    FSenden->setBuddy(sendenedit);
    FEmpfangen->setBuddy(Empfangen);

    auto *inhalt = new QWidget;
    auto *raster = new QGridLayout(inhalt);
    raster->addWidget(FGeraete, 0, 0);
    raster->addWidget(FSeriennummern, 0, 1);
    raster->addWidget(DevListBox, 1, 0);
    raster->addWidget(ListBoxpseudoseriennummer, 1, 1);
    raster->addWidget(FSenden, 2, 0, 1, 2);
    raster->addWidget(sendenedit, 3, 0, 1, 2);
    raster->addWidget(FEmpfangen, 4, 0, 1, 2);
    raster->addWidget(Empfangen, 5, 0, 1, 2);
    // Extra height goes one share to the device lists and two shares to the answer log.
    raster->setRowStretch(1, 1);
    raster->setRowStretch(5, 2);
    setCentralWidget(inhalt);
    statusBar()->addWidget(StatusBar1, 1);

    Datei1 = menuBar()->addMenu(QString());
    Beenden1 = Datei1->addAction(QString(), this, &QWidget::close);
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    PopupMenu1 = new QMenu(this);
    MitZeitangaben1 = PopupMenu1->addAction(QString());
    MitZeitangaben1->setObjectName(QStringLiteral("MitZeitangaben1"));
    MitZeitangaben1->setCheckable(true);
    MitZeitangaben1->setChecked(TBenutzerwerte::HidTermSpeicher(Gruppe)->value(SchluesselZeitangaben, true).toBool());
    // The choice is written at once on each toggle, so it persists without any save step.
    connect(MitZeitangaben1, &QAction::toggled, this, [](bool an) {
        TBenutzerwerte::HidTermSpeicher(Gruppe)->setValue(SchluesselZeitangaben, an);
    });
    connect(Empfangen, &QWidget::customContextMenuRequested, this, [this](const QPoint &stelle) {
        // The signal's position is relative to the viewport, so it is mapped from there to global
        // coordinates.
        PopupMenu1->popup(Empfangen->viewport()->mapToGlobal(stelle));
    });

    connect(sendenedit, &QLineEdit::returnPressed, this, &Thidform::Senden);
    // The clicked row index becomes the current charger both locally and in the service. The next
    // ZeigeStand overwrites FStand with whatever index the service then reports.
    connect(DevListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *zeile) {
        if (!FDienst)
            return;
        FStand.AktuellesGeraet = DevListBox->row(zeile);
        FDienst->WaehleGeraet(FStand.AktuellesGeraet);
    });

    // Registered only when a service exists. The observer copies HidStand where it runs, then
    // queues a lambda on qApp that runs on the main thread. The QPointer turns null once the
    // window is destroyed, so a late report is dropped.
    if (FDienst) {
        const QPointer<Thidform> ziel(this);
        FDienst->SetzeBeobachter([ziel, dienst] {
            const THidStand stand = dienst->HidStand();
            QMetaObject::invokeMethod(
                qApp,
                [ziel, stand] {
                    if (ziel)
                        ziel->ZeigeStand(stand);
                },
                Qt::QueuedConnection);
        });
    }
    // Texts are set before the first state is shown. Without a service, an empty THidStand leaves
    // both lists empty.
    UebersetzeTexte();
    ZeigeStand(FDienst ? FDienst->HidStand() : THidStand{});
}

void Thidform::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("HID Terminal"));
    Datei1->setTitle(Uebersetze("Datei"));
    Beenden1->setText(Uebersetze("Beenden"));
    MitZeitangaben1->setText(Uebersetze("Mit Zeitangaben"));
    FGeraete->setText(Uebersetze("Geraete:"));
    FSeriennummern->setText(Uebersetze("Seriennummern:"));
    FSenden->setText(Uebersetze("Senden (Eingabetaste):"));
    FEmpfangen->setText(Uebersetze("Empfangen:"));
    DevListBox->setToolTip(Uebersetze("Klicken Sie ein Geraet an, um an dieses zu senden"));
    // Rebuilt from the stored status, so a language change also retranslates the status currently
    // shown.
    StatusBar1->setText(Statustext(FStand.Status));
}

void Thidform::ZeigeStand(const THidStand &stand)
{
    // Both lists are cleared and refilled from the copy, and the service's current index is
    // selected again; any earlier local click is replaced.
    FStand = stand;
    DevListBox->clear();
    DevListBox->addItems(stand.Beschreibungen);
    DevListBox->setCurrentRow(stand.AktuellesGeraet);
    ListBoxpseudoseriennummer->clear();
    ListBoxpseudoseriennummer->addItems(stand.Seriennummern);
    StatusBar1->setText(Statustext(stand.Status));
}

void Thidform::Senden()
{
    const QString text = sendenedit->text();
    // The sent line is logged first, even when it cannot be sent.
    Protokolliere(QStringLiteral("> ") + text);
    // A negative index means no charger has been chosen yet.
    if (!FDienst || FStand.AktuellesGeraet < 0) {
        Protokolliere(Uebersetze("Kein Geraet gewaehlt: klicken Sie ein Geraet in der Liste an."));
    } else {
        const QPointer<Thidform> ziel(this);
        // The answer callback may run on another thread; it is handed to the main thread the same
        // way as the observer's reports.
        FDienst->Sende(text, [ziel](const QString &antwort) {
            QMetaObject::invokeMethod(
                qApp,
                [ziel, antwort] {
                    if (ziel)
                        ziel->ZeigeAntwort(antwort);
                },
                Qt::QueuedConnection);
        });
    }
    // With focus kept and the text selected, the next typed command replaces the previous one.
    sendenedit->setFocus();
    sendenedit->selectAll();
}

void Thidform::ZeigeAntwort(const QString &antwort)
{
    // An empty answer is logged as "(keine Antwort)", so every sent line gets a reply line.
    Protokolliere(QStringLiteral("< ") + (antwort.isEmpty() ? Uebersetze("(keine Antwort)") : antwort));
}

void Thidform::Protokolliere(const QString &zeile)
{
    // With timestamps on, a line reads for example "14:03:07.125 > text"; the trailing space in
    // the format separates time and text.
    const QString zeit =
        MitZeitangaben1->isChecked() ? QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) : QString();
    Empfangen->appendPlainText(zeit + zeile);
}

bool Thidform::eventFilter(QObject *objekt, QEvent *e)
{
    // Entering the send line selects its whole text.
    if (objekt == sendenedit && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, sendenedit, &QLineEdit::selectAll);
    // The event is never consumed here; it always goes on to the base class.
    return TGTForm<QMainWindow>::eventFilter(objekt, e);
}

} // namespace corvane

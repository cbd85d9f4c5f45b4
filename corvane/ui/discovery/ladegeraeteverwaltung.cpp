/*
 * Builds the charger management window from the USB manager's records. It shows two report lists,
 * adopted chargers (InUserListe) above and the rest below, and one context menu shared by both. A
 * drag from the lower list carries its row's serial under a private MIME type. A drop on the upper
 * list calls Uebernehmen, which appends a row, hands the record to the main window and rebuilds
 * the lower list. Both lists are rebuilt on every show, and on retranslation while visible. Column
 * widths, splitter and geometry are saved on hide and restored at construction in the per-user
 * store. The menu's actions use AmpletestDevice and PopupFrame, which PopupMenue sets each time it
 * prepares the menu.
 */
#include "discovery/ladegeraeteverwaltung.h"

#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "display/ampeltestmenue.h"
#include "display/devicefram.h"
#include "display/frameverwalter.h"
#include "settings/benutzerwerte.h"
#include "shell/mainformcorvane.h"
#include "util/uebersetzung.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// One heading: its translation key and its designed width in pixels.
struct TSpalte {
    const char *Titel;
    int Breite;
};

// The upper list; the lower one has the same columns without "Nr.".
constexpr TSpalte Spalten[] = {
    {N_("Nr."), 40},     {N_("Seriennr."), 100}, {N_("Bezeichnung"), 200}, {N_("Typ"), 150},
    {N_("Spannung"), 60}, {N_("Strom"), 60},     {N_("Verbindungsstatus"), 110},
};

// Group in the per-user store holding this window's layout.
const QString Verwaltung = QStringLiteral("Verwaltung");

// The cells both lists share, starting with the serial. The upper list puts a running number in
// front, so the serial is column 1 there and column 0 below; PopupMenue and Uebernehmen rely on
// this.
QStringList Zeile(const TUSBDevice &geraet)
{
    return {geraet.SerienNummer(),
            geraet.UserBezeichnung(),
            geraet.Bezeichnung(),
            QString::number(geraet.NennSpannung()),
            QString::number(geraet.NennStrom()),
            geraet.DevicePresent() ? Uebersetze("Aktiv") : Uebersetze("Inaktiv")};
}

// `erste` skips leading entries of Spalten: 0 for the upper list, 1 for the lower, which has no
// "Nr.".
void SetzeSpalten(QTreeWidget *liste, int erste)
{
    QStringList titel;
    for (size_t i = size_t(erste); i < std::size(Spalten); ++i)
        titel << Uebersetze(Spalten[i].Titel);
    liste->setHeaderLabels(titel);
}

// The designed widths, widened where a heading would be cut.
void SetzeBreiten(QTreeWidget *liste, int erste)
{
    const QFontMetrics masse(liste->header()->font());
    for (size_t i = size_t(erste); i < std::size(Spalten); ++i) {
        // Table index and column differ by `erste`; with erste = 1, "Seriennr." (i = 1) lands in
        // column 0.
        const int spalte = int(i) - erste;
        // Heading width plus a 16-pixel margin. A heading measuring 90 needs 106, which beats the
        // designed 100.
        const int noetig = masse.horizontalAdvance(liste->headerItem()->text(spalte)) + 16;
        liste->setColumnWidth(spalte, std::max(Spalten[i].Breite, noetig));
    }
}

TLadegeraeteliste *NeueListe(int erste)
{
    // Created without a parent; the constructor gives it one by putting it into a layout.
    auto *liste = new TLadegeraeteliste;
    liste->setRootIsDecorated(false);
    // One row at a time, so a drag or the menu always concerns a single charger.
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the constructor's customContextMenuRequested connection show the shared menu.
    liste->setContextMenuPolicy(Qt::CustomContextMenu);
    liste->setColumnCount(int(std::size(Spalten)) - erste);
    SetzeSpalten(liste, erste);
    SetzeBreiten(liste, erste);
    return liste;
}

} // namespace

QMimeData *TLadegeraeteliste::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the lower list produces drag data, and nothing is dragged without a row.
    if (!IstQuelle || items.isEmpty())
        return nullptr;
    auto *daten = new QMimeData;
    // Only the first row's column 0, the serial in the lower list. dropEvent does not read this
    // payload; Uebernehmen takes the lower list's current row instead.
    daten->setData(QLatin1String(Mimetyp), items.first()->text(0).toUtf8());
    return daten;
}

QStringList TLadegeraeteliste::mimeTypes() const { return {QLatin1String(Mimetyp)}; }

void TLadegeraeteliste::dragEnterEvent(QDragEnterEvent *e)
{
    // Only a list with OnDrop (the upper one) accepts, and only this MIME type.
    if (OnDrop && e->mimeData()->hasFormat(QLatin1String(Mimetyp)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TLadegeraeteliste::dragMoveEvent(QDragMoveEvent *e)
{
    // The same test during the move keeps the drop allowed over the whole viewport.
    if (OnDrop && e->mimeData()->hasFormat(QLatin1String(Mimetyp)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TLadegeraeteliste::dropEvent(QDropEvent *e)
{
    if (!OnDrop || !e->mimeData()->hasFormat(QLatin1String(Mimetyp))) {
        e->ignore();
        return;
    }
    // The rows are rebuilt from the records; the item model's own move is not wanted.
    e->setDropAction(Qt::IgnoreAction);
    // Accepted with IgnoreAction, so the drag source removes nothing either.
    e->accept();
    if (OnDrop)
        OnDrop();
}

// Qt::Window gives the dialog its own top-level frame; setModal(false) keeps the main window
// usable.
TFormladegeraeteverwaltung::TFormladegeraeteverwaltung(Tmainformcorvane &hauptfenster, QWidget *parent)
    : TGTForm<QDialog>(parent, Qt::Window)
    , VorhandenListe(NeueListe(0))
    , NeuListe(NeueListe(1))
    , Splitter(new QSplitter(Qt::Vertical))
    , Schliessen(new QPushButton)
    , FHauptfenster(hauptfenster)
    , FVorhandenText(new QLabel)
    , FNeuText(new QLabel)
    , FMenue(new QMenu(this))
{
    setObjectName(QStringLiteral("Formladegeraeteverwaltung"));
    setModal(false);
    VorhandenListe->setObjectName(QStringLiteral("VorhandenListe"));
    NeuListe->setObjectName(QStringLiteral("NeuListe"));
    VorhandenListe->setAcceptDrops(true);
    // Item views receive drag events on their viewport, so the viewport must accept drops too.
    VorhandenListe->viewport()->setAcceptDrops(true);
    // A new row is always appended, so the drop position is not shown.
    VorhandenListe->setDropIndicatorShown(false);
    VorhandenListe->OnDrop = [this] { Uebernehmen(); };
    NeuListe->IstQuelle = true;
    NeuListe->setDragEnabled(true);
    // Drag-only: the lower list never takes drops itself.
    NeuListe->setDragDropMode(QAbstractItemView::DragOnly);

    auto *oben = new QWidget;
    auto *obenLayout = new QVBoxLayout(oben);
    obenLayout->addWidget(FVorhandenText);
    obenLayout->addWidget(VorhandenListe);
    auto *unten = new QWidget;
    // A white background sets the lower panel apart from the upper one.
    unten->setAutoFillBackground(true);
    QPalette weiss = unten->palette();
    weiss.setColor(QPalette::Window, Qt::white);
    unten->setPalette(weiss);
    auto *untenLayout = new QVBoxLayout(unten);
    FNeuText->setWordWrap(true);
    untenLayout->addWidget(FNeuText);
    untenLayout->addWidget(NeuListe);
    Splitter->addWidget(oben);
    Splitter->addWidget(unten);
    // Neither half can be collapsed to nothing.
    Splitter->setChildrenCollapsible(false);

    connect(Schliessen, &QPushButton::clicked, this, &QDialog::close);
    auto *knopfzeile = new QHBoxLayout;
    knopfzeile->addStretch();
    knopfzeile->addWidget(Schliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Splitter, 1);
    layout->addLayout(knopfzeile);

    // One handler for both lists; it is told which list asked, so PopupMenue knows where the
    // serial is.
    for (QTreeWidget *liste : {static_cast<QTreeWidget *>(VorhandenListe), static_cast<QTreeWidget *>(NeuListe)})
        connect(liste, &QWidget::customContextMenuRequested, this,
                [this, liste](const QPoint &position) { ZeigeMenue(liste, position); });

    // The tile's dialogs, once the menu has gone.
    FEigenschaften = FMenue->addAction(QString(), this, [this] {
        // PopupFrame is null when nothing was picked or the charger has no tile. With the tile as
        // context, the queued call is dropped if the tile is destroyed first.
        if (PopupFrame)
            QTimer::singleShot(0, PopupFrame, &TdeviceFrame::ModifySettings);
    });
    FDesigner = FMenue->addAction(QString(), this, [this] {
        if (PopupFrame)
            QTimer::singleShot(0, PopupFrame, &TdeviceFrame::OeffneDesigner);
    });
    FMenue->addSeparator();
    // Loeschen reads the charger that PopupMenue stored.
    FLoeschen = FMenue->addAction(QString(), this, &TFormladegeraeteverwaltung::Loeschen);
    FIdentifizieren = FMenue->addMenu(QString());
    // Lamp tests run on whatever AmpletestDevice holds when the entry is triggered.
    FAmpeltests = FuelleAmpeltestMenue(FIdentifizieren, [this](TAmpeltestFarbe farbe) {
        if (AmpletestDevice)
            FHauptfenster.Ampeltest(*AmpletestDevice, farbe);
    });
    FMenue->addSeparator();
    FVerlauf = FMenue->addAction(QString(), this, [this] {
        if (AmpletestDevice)
            FHauptfenster.ZeigeVerlauf(*AmpletestDevice);
    });

    // Default size; a stored geometry restored next replaces it.
    resize(760, 520);
    // Must follow the creation of the lists and splitter. The widths from SetzeBreiten serve as
    // defaults when nothing is stored.
    LadeBreiten();
    // Needs every action to exist. It resets headings but not widths, so the restored widths stay.
    UebersetzeTexte();
}

void TFormladegeraeteverwaltung::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Ladegeraeteverwaltung"));
    FVorhandenText->setText(Uebersetze("Folgende Ladegeraete sind in Ihrem System vorhanden"));
    // The design's "&&" shows as one ampersand in a label without mnemonics.
    FNeuText->setText(Uebersetze("Folgende Ladegeraete wurden neu erkannt. Ziehen Sie diese per Drag&&Drop  in die "
                                 "obere Liste um das Ladegeraet dauerhaft zu nutzen. ")
                          .replace(QLatin1String("&&"), QLatin1String("&")));
    Schliessen->setText(Uebersetze("Schliessen"));
    SetzeSpalten(VorhandenListe, 0);
    SetzeSpalten(NeuListe, 1);
    FEigenschaften->setText(Uebersetze("Eigenschaften"));
    FDesigner->setText(Uebersetze("Designer"));
    FLoeschen->setText(Uebersetze("Ladegeraet loeschen"));
    FVerlauf->setText(Uebersetze("Verlauf"));
    FIdentifizieren->setTitle(Uebersetze("Ladegeraet identifizieren"));
    UebersetzeAmpeltestMenue(FAmpeltests);
    // The rows hold translated "Aktiv"/"Inaktiv". A hidden window does not rebuild here because
    // showEvent rebuilds anyway.
    if (isVisible())
        BildeListen();
}

void TFormladegeraeteverwaltung::showEvent(QShowEvent *e)
{
    TGTForm<QDialog>::showEvent(e);
    // Rebuilt on every show, so chargers found meanwhile appear.
    BildeListen();
}

void TFormladegeraeteverwaltung::hideEvent(QHideEvent *e)
{
    // Saved before the base hide, so the values stored are the ones last on screen.
    SpeichereBreiten();
    TGTForm<QDialog>::hideEvent(e);
}

void TFormladegeraeteverwaltung::BildeListen()
{
    BildeVorhandenListe();
    BildeNeuListe();
}

void TFormladegeraeteverwaltung::BildeVorhandenListe()
{
    VorhandenListe->clear();
    // Without a manager, both lists stay empty.
    if (!FHauptfenster.Laderaum().HatVerwalter())
        return;
    int nummer = 0;
    for (const auto &geraet : FHauptfenster.Laderaum().USBDeviceVerwalter().USBListe())
        if (geraet->InUserListe())
            new QTreeWidgetItem(VorhandenListe, QStringList{QString::number(++nummer)} + Zeile(*geraet));
}

void TFormladegeraeteverwaltung::BildeNeuListe()
{
    NeuListe->clear();
    if (!FHauptfenster.Laderaum().HatVerwalter())
        return;
    for (const auto &geraet : FHauptfenster.Laderaum().USBDeviceVerwalter().USBListe())
        if (!geraet->InUserListe())
            new QTreeWidgetItem(NeuListe, Zeile(*geraet));
}

QMenu *TFormladegeraeteverwaltung::PopupMenue(QTreeWidget *liste)
{
    FMenueListe = liste;
    // Everything is disabled and both pointers are cleared first, so no charger from an earlier
    // pop-up stays selected for the actions.
    FEigenschaften->setEnabled(false);
    FDesigner->setEnabled(false);
    FLoeschen->setEnabled(false);
    FIdentifizieren->setEnabled(false);
    FVerlauf->setEnabled(false);
    AmpletestDevice = nullptr;
    PopupFrame = nullptr;

    const QTreeWidgetItem *zeile = liste->currentItem();
    // With no selected row or no manager, the menu shows with every entry disabled.
    if (!zeile || !zeile->isSelected() || !FHauptfenster.Laderaum().HatVerwalter())
        return FMenue;
    const QString serial = zeile->text(liste == VorhandenListe ? 1 : 0);
    TUSBDevice *geraet = FHauptfenster.Laderaum().FindeLadegeraet(serial);
    if (!geraet)
        return FMenue;
    // May be null when the charger has no tile in the overview.
    PopupFrame = FHauptfenster.Frameverwalter().GetFrame(geraet);
    AmpletestDevice = geraet;
    PasseAmpeltestMenueAn(FAmpeltests, geraet->Art());
    // Identifying and deleting need a login; the history does not.
    FIdentifizieren->setEnabled(FHauptfenster.Angemeldet());
    FLoeschen->setEnabled(FHauptfenster.Angemeldet());
    FVerlauf->setEnabled(true);
    // Properties and designer are offered only for an adopted charger with a tile, and only while
    // logged in.
    const bool dialoge = FHauptfenster.Angemeldet() && liste == VorhandenListe && PopupFrame;
    FEigenschaften->setEnabled(dialoge);
    FDesigner->setEnabled(dialoge);
    return FMenue;
}

void TFormladegeraeteverwaltung::ZeigeMenue(QTreeWidget *liste, const QPoint &position)
{
    // popup does not block; the actions run later on the pointers prepared here.
    PopupMenue(liste)->popup(liste->viewport()->mapToGlobal(position));
}

void TFormladegeraeteverwaltung::Loeschen()
{
    if (!AmpletestDevice)
        return;
    // An adopted charger with a tile is left to the tile's own DeleteMe, without a question here.
    if (FMenueListe == VorhandenListe && PopupFrame) {
        PopupFrame->DeleteMe();
        return;
    }
    // Otherwise deletion needs confirmation and goes through LoescheOhneKachel.
    if (FHauptfenster.Frage(Uebersetze("Bitte bestaetigen."),
                            Uebersetze("Dass Ladegeraet wird unwiederruflich geloscht. Sind Sie sicher ?")))
        FHauptfenster.LoescheOhneKachel(AmpletestDevice);
}

void TFormladegeraeteverwaltung::Uebernehmen()
{
    // Works from the lower list's current, selected row.
    const QTreeWidgetItem *neu = NeuListe->currentItem();
    if (!neu || !neu->isSelected())
        return;
    // The next running number: with 3 rows in the upper list, the new row gets "4".
    QStringList spalten{QString::number(VorhandenListe->topLevelItemCount() + 1)};
    for (int i = 0; i < NeuListe->columnCount(); ++i)
        spalten << neu->text(i);
    const QString serial = neu->text(0);
    // The upper row is added directly rather than rebuilt; only the lower list is rebuilt after
    // Uebernehme.
    new QTreeWidgetItem(VorhandenListe, spalten);
    FHauptfenster.Uebernehme(FHauptfenster.Laderaum().FindeLadegeraet(serial));
    BildeNeuListe();
}

void TFormladegeraeteverwaltung::SpeichereBreiten() const
{
    auto speicher = TBenutzerwerte::Speicher(Verwaltung);
    // One key per column index, e.g. BreiteVorhandenliste0 to 6 and BreiteNeuListe0 to 5.
    for (int i = 0; i < VorhandenListe->columnCount(); ++i)
        speicher->setValue(QStringLiteral("BreiteVorhandenliste") + QString::number(i), VorhandenListe->columnWidth(i));
    for (int i = 0; i < NeuListe->columnCount(); ++i)
        speicher->setValue(QStringLiteral("BreiteNeuListe") + QString::number(i), NeuListe->columnWidth(i));
    speicher->setValue(QStringLiteral("Teilung"), Splitter->saveState());
    speicher->setValue(QStringLiteral("Geometrie"), saveGeometry());
}

void TFormladegeraeteverwaltung::LadeBreiten()
{
    // The design stores the widths and never reads them back; an operator who
    // widened a column expects to find it so next time.
    auto speicher = TBenutzerwerte::Speicher(Verwaltung);
    // A column with no stored value keeps its width from SetzeBreiten.
    for (int i = 0; i < VorhandenListe->columnCount(); ++i)
        VorhandenListe->setColumnWidth(
            i, speicher->value(QStringLiteral("BreiteVorhandenliste") + QString::number(i), VorhandenListe->columnWidth(i))
                   .toInt());
    for (int i = 0; i < NeuListe->columnCount(); ++i)
        NeuListe->setColumnWidth(
            i, speicher->value(QStringLiteral("BreiteNeuListe") + QString::number(i), NeuListe->columnWidth(i)).toInt());
    // With nothing stored, the byte arrays are empty; restoreState and restoreGeometry reject them
    // and change nothing.
    Splitter->restoreState(speicher->value(QStringLiteral("Teilung")).toByteArray());
    restoreGeometry(speicher->value(QStringLiteral("Geometrie")).toByteArray());
}

} // namespace corvane

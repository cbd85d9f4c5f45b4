/*
 * Builds the mail events dialog from two constant tables. Gruppen supplies the header items in
 * display order, keyed by their group number. Zeilen supplies each event row with its group and a
 * pointer to the matching TEMailEreignis member. FZeilen holds the row items in Zeilen order, so
 * index i means the same event in FZeilen, in Zeilen and in the options record; Fuelle reads
 * through those member pointers and accept writes back through them. After every text change,
 * UebersetzeTexte and Fuelle resize the list and the labels with PasseSpaltenAn. Input and
 * messages go through FEingabe and FHinweis so that tests can replace them.
 */
#include "notify/clsemailsendsettings.h"

#include "admin/dialogknoepfe.h"
#include "admin/texteingabe.h"
#include "notify/adressmeldung.h"
#include "util/uebersetzung.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace corvane {

namespace {

using E = TMoeglicherEmailereignisse;

// Nummer is the index into FGruppen and the value that Zeilen refers to; it differs from the
// display order. Einklappbar is stored on the header item under Qt::UserRole.
struct TGruppe {
    const char *Titel;
    int Nummer;
    bool Einklappbar;
};

// In display order.
constexpr TGruppe Gruppen[] = {
    {N_("Corvane Ereignisse"), 0, true},
    {N_("Ampelereignisse"), 2, true},
    {N_("Volmar Ereignisse"), 1, true},
    {N_("Verbindungsereignisse"), 3, false},
};

// Gruppe must be the Nummer of some entry in Gruppen. Ereignis is a pointer to a member, so one
// table serves both the reading in Fuelle and the writing in accept.
struct TZeile {
    const char *Titel;
    int Gruppe;
    TEMailEreignis E::*Ereignis;
};

// Row i always stands for the same event.
constexpr TZeile Zeilen[] = {
    {N_("Start Corvane"), 0, &E::Corvane_Start},
    {N_("Ende Corvane"), 0, &E::Corvane_Ende},
    {N_("User angemeldet"), 0, &E::Corvane_Login},
    {N_("User abgemeldet"), 0, &E::Corvane_Logout},
    {N_("Ampel Aus"), 2, &E::Ampel_Aus},
    {N_("Ampel Gelb"), 2, &E::Ampel_Gelb},
    {N_("Ampel Gruen"), 2, &E::Ampel_Gruen},
    {N_("Ampel Rot"), 2, &E::Ampel_Rot},
    {N_("Ampel Orange"), 2, &E::Ampel_Orange},
    {N_("Ampel Wartungsfrei"), 2, &E::Ampel_Wartungsfrei},
    {N_("Warte auf Batterie"), 1, &E::Event_WarteaufBatterie},
    {N_("Einschaltverzoegerung"), 1, &E::Event_Einschaltverzoegerung},
    {N_("Anfangsblinken"), 1, &E::Event_Anfangsblinken},
    {N_("Sulfatationszeit"), 1, &E::Event_Sulfatationszeit},
    {N_("Hauptladung"), 1, &E::Event_Hauptladung},
    {N_("Nachladung"), 1, &E::Event_Nachladung},
    {N_("Puls-Pause"), 1, &E::Event_PulsPause},
    {N_("Puls-Phase"), 1, &E::Event_PulsPhase},
    {N_("Ladeende"), 1, &E::Event_Ladeende},
    {N_("Konservierungsladung"), 1, &E::Event_Konservierungsladung},
    {N_("Geraetestoerung"), 1, &E::Event_Geraetestoerung},
    {N_("Ladeunterbrechung"), 1, &E::Event_Ladeunterbrechung},
    {N_("Testbetrieb"), 1, &E::Event_Testbetrieb},
    {N_("Kalibriermodus"), 1, &E::Event_Kalibriermodus},
    {N_("Nicht initialisiert"), 1, &E::Event_Nichtinitialisiert},
    {N_("Ladeunterbrechung Funk"), 1, &E::Event_LadeunterbrechungFunk},
    {N_("Ausgleichsladenpause"), 1, &E::Event_Ausgleichsladenpause},
    {N_("Ausgleichsladen"), 1, &E::Event_Ausgleichsladen},
    {N_("Quickcharge Pause Hauptladung"), 1, &E::Event_QuickchargePauseHauptladung},
    {N_("Quickcharge Pause Nachladen"), 1, &E::Event_QuickchargePauseNachladen},
    {N_("Suche Akkulink"), 1, &E::Event_SucheAkkulink},
    {N_("Suche Akkulink Ende"), 1, &E::Event_SucheAkkulinkEnde},
    {N_("Unbekannter Zustand"), 1, &E::Event_UnbekannterZustand},
    {N_("Elektrolystand nicht in Ordnung"), 1, &E::Event_Elektrolytfehler},
    {N_("Verbindung hergestellt"), 3, &E::VerbindungHergestellt},
    {N_("Verbindung verloren"), 3, &E::VerbindungVerloren},
};
// Adding an event to the table without raising AnzahlZeilen (36) stops the build here.
static_assert(std::size(Zeilen) == TEmaileinstellungen::AnzahlZeilen);

// The widths of the design; a column grows when its texts need more.
constexpr int Spaltenbreiten[] = {200, 150, 150};
// Rows the list shows without scrolling.
constexpr int SichtbareZeilen = 18;

void Meldung(QWidget *eltern, const QString &titel, const QString &text)
{
    QMessageBox::information(eltern, titel, text);
}

// The list, sized for its columns and a number of rows; a group that cannot
// be folded shows no fold mark.
class TEreignisliste : public QTreeWidget {
public:
    // Reads the flag that the constructor put on each header in column 0. An item without that
    // data gives false.
    static bool Einklappbar(const QTreeWidgetItem *kopf) { return kopf->data(0, Qt::UserRole).toBool(); }

    // Each column as wide as the design says, or as its texts need; a
    // recipient column at most twice that (its cells show the rest as a tip).
    void PasseSpaltenAn()
    {
        for (int spalte = 0; spalte < columnCount(); ++spalte) {
            // Column 0 is never capped. A recipient column is capped at twice its design width: a
            // hint of 400 for column 1 becomes min(400, 300) = 300, and the wider of that, 150 and
            // the header hint is used.
            const int inhalt = spalte == 0 ? sizeHintForColumn(spalte)
                                           : std::min(sizeHintForColumn(spalte), 2 * Spaltenbreiten[spalte]);
            setColumnWidth(spalte, std::max({Spaltenbreiten[spalte], inhalt, header()->sectionSizeHint(spalte)}));
        }
        // The minimum width is the sum of the columns, both frame edges and a scroll bar. The
        // height is the header plus 18 rows of row 0's height, which uniformRowHeights makes stand
        // for every row.
        const int rahmen = 2 * frameWidth();
        setMinimumSize(header()->length() + rahmen + verticalScrollBar()->sizeHint().width(),
                       header()->sizeHint().height() + sizeHintForRow(0) * SichtbareZeilen + rahmen);
    }

protected:
    void drawBranches(QPainter *maler, const QRect &flaeche, const QModelIndex &index) const override
    {
        const QTreeWidgetItem *zeile = itemFromIndex(index);
        // Only top-level items whose flag is false skip the branch drawing, so they show no fold
        // mark.
        if (zeile && !zeile->parent() && !Einklappbar(zeile))
            return;
        QTreeWidget::drawBranches(maler, flaeche, index);
    }
};

} // namespace

TEmaileinstellungen::TEmaileinstellungen(QWidget *eltern)
    : TGTForm<QDialog>(eltern)
    , Label1(new QLabel)
    , Label2(new QLabel)
    , ListViewemail(new TEreignisliste)
    , FEingabe(TextEingeben)
    , FHinweis(Meldung)
{
    setObjectName(QStringLiteral("Emaileinstellungen"));
    Label1->setWordWrap(true);
    Label2->setWordWrap(true);

    ListViewemail->setObjectName(QStringLiteral("ListViewemail"));
    ListViewemail->setColumnCount(3);
    // No in-place editing; recipients change only through the double click, where they are
    // checked.
    ListViewemail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewemail->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting stays off so that the rows keep the order of Zeilen.
    ListViewemail->setSortingEnabled(false);
    ListViewemail->setUniformRowHeights(true);
    // Lets a header click reach ListViewemailColumnClick.
    ListViewemail->header()->setSectionsClickable(true);
    ListViewemail->header()->setSectionsMovable(false);
    ListViewemail->header()->setStretchLastSection(false);

    for (const TGruppe &g : Gruppen) {
        auto *kopf = new QTreeWidgetItem(ListViewemail);
        // Headers are only enabled: they cannot be selected or checked.
        kopf->setFlags(Qt::ItemIsEnabled);
        kopf->setFirstColumnSpanned(true);
        QFont fett = kopf->font(0);
        fett.setBold(true);
        kopf->setFont(0, fett);
        kopf->setData(0, Qt::UserRole, g.Einklappbar);
        // FGruppen grows to the highest number + 1, so numbers out of order still land at their
        // index. After {0} and {2}, the size is 3 and index 1 stays null until {1} comes.
        FGruppen.resize(std::max<qsizetype>(FGruppen.size(), g.Nummer + 1));
        FGruppen[g.Nummer] = kopf;
    }
    for (const TZeile &z : Zeilen) {
        // Each row is attached to the header of its group, which the loop above must already have
        // created.
        auto *zeile = new QTreeWidgetItem(FGruppen[z.Gruppe]);
        zeile->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        zeile->setCheckState(0, Qt::Unchecked);
        FZeilen << zeile;
    }
    // Expands the headers that can be folded as well; the lambda below only keeps the others open.
    ListViewemail->expandAll();

    connect(ListViewemail, &QTreeWidget::itemDoubleClicked, this, &TEmaileinstellungen::ListViewemailDblClick);
    connect(ListViewemail->header(), &QHeaderView::sectionClicked, this,
            &TEmaileinstellungen::ListViewemailColumnClick);
    // The connection events stay in view.
    connect(ListViewemail, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *kopf) {
        // A collapse of a header that cannot be folded is undone at once.
        if (!TEreignisliste::Einklappbar(kopf))
            kopf->setExpanded(true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ListViewemail);
    // Must come before UebersetzeTexte, which sets the texts of ButtonOk and ButtonAbbruch.
    layout->addWidget(Dialogknoepfe(*this, ButtonOk, "ButtonOk", ButtonAbbruch, "ButtonAbbruch"));
    // A fixed dialog border: the dialog takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Runs last because it needs every header and row item, and it sizes the list after filling in
    // the texts.
    UebersetzeTexte();
}

void TEmaileinstellungen::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Emaileinstellungen"));
    Label1->setText(Uebersetze("Bitte Stellen Sie ein welche Ereignisse das Versenden von Emails ausloesen. Ueber "
                               "einen Doppelclick koennen Sie die Empfaenger editieren"));
    Label2->setText(Uebersetze(
        "Falls aktiviert werden die Emails zum Defaultempfaenger und zu den hier editierten Empfaengern gesendet."));
    ListViewemail->setHeaderLabels(
        {Uebersetze("Ereignis"), Uebersetze("Emailempfaenger 1"), Uebersetze("Emailempfaenger 2")});
    // Headers are looked up by number, not by display position.
    for (const TGruppe &g : Gruppen)
        FGruppen[g.Nummer]->setText(0, Uebersetze(g.Titel));
    // Relies on FZeilen having been filled in Zeilen order.
    for (qsizetype i = 0; i < FZeilen.size(); ++i)
        FZeilen[i]->setText(0, Uebersetze(Zeilen[i].Titel));
    ButtonOk->setText(Uebersetze("Ok"));
    ButtonAbbruch->setText(Uebersetze("Abbruch"));
    // Translated titles change the column hints, so the sizes are computed again.
    PasseSpaltenAn();
}

void TEmaileinstellungen::PasseSpaltenAn()
{
    // ListViewemail is created as a TEreignisliste in the constructor, and this downcast depends
    // on that.
    static_cast<TEreignisliste *>(ListViewemail)->PasseSpaltenAn();
    // The wrapped texts take the list's width, not their own.
    for (QLabel *text : {Label1, Label2})
        text->setFixedWidth(ListViewemail->minimumWidth());
}

void TEmaileinstellungen::Fuelle(TAnwendungsOptionen &Einstellungen)
{
    // Keeps only a pointer, so the record must stay alive until accept runs.
    FEinstellungen = &Einstellungen;
    for (qsizetype i = 0; i < FZeilen.size(); ++i) {
        // For example, row 4 reads Einstellungen.EmailEreignisse.Ampel_Aus.
        const TEMailEreignis &e = Einstellungen.EmailEreignisse.*(Zeilen[i].Ereignis);
        FZeilen[i]->setCheckState(0, e.Aktiv ? Qt::Checked : Qt::Unchecked);
        SetzeEmpfaenger(FZeilen[i], 1, e.Empfaenger1);
        SetzeEmpfaenger(FZeilen[i], 2, e.Empfaenger2);
    }
    // Loaded recipient texts can widen columns 1 and 2, up to twice their design width.
    PasseSpaltenAn();
}

bool TEmaileinstellungen::execute(TAnwendungsOptionen &Einstellungen, QWidget *eltern)
{
    TEmaileinstellungen dialog(eltern);
    dialog.Fuelle(Einstellungen);
    // The record changes only through accept, so "Abbruch" leaves it as it was.
    return dialog.exec() == QDialog::Accepted;
}

void TEmaileinstellungen::accept()
{
    // Without Fuelle there is no record, and "Ok" just closes the dialog.
    if (FEinstellungen) {
        for (qsizetype i = 0; i < FZeilen.size(); ++i) {
            TEMailEreignis &e = FEinstellungen->EmailEreignisse.*(Zeilen[i].Ereignis);
            e.Aktiv = FZeilen[i]->checkState(0) == Qt::Checked;
            // The text is taken as the cell holds it; a cell loaded by Fuelle and not edited goes
            // back unchanged.
            e.Empfaenger1 = FZeilen[i]->text(1);
            e.Empfaenger2 = FZeilen[i]->text(2);
        }
    }
    TGTForm<QDialog>::accept();
}

void TEmaileinstellungen::SetzeEmpfaenger(QTreeWidgetItem *zeile, int spalte, const QString &text)
{
    zeile->setText(spalte, text);
    // A long text is cut off in its cell (the dialog keeps its size while editing).
    zeile->setToolTip(spalte, text);
}

void TEmaileinstellungen::ListViewemailDblClick(QTreeWidgetItem *zeile, int spalte)
{
    // The event name and the group headers hold no recipient.
    if (spalte < 1 || spalte > 2 || !FZeilen.contains(zeile))
        return;
    QString text = zeile->text(spalte);
    // The input starts with the cell's current text. Cancelling leaves the cell untouched.
    if (!FEingabe(this, Uebersetze("Emailempfaenger"), Uebersetze("Bitte geben Sie die Mailadresse an"), text))
        return;
    const QString meldung = AdressMeldung(text);
    // A refused text, for example "a b@x", is reported and the cell keeps its old value.
    if (!meldung.isEmpty()) {
        FHinweis(this, Uebersetze("Emailempfaenger"), meldung);
        return;
    }
    SetzeEmpfaenger(zeile, spalte, text);
}

void TEmaileinstellungen::ListViewemailColumnClick(int spalte)
{
    // Shows the number of the clicked column, from 0 to 2, in a message.
    FHinweis(this, windowTitle(), QString::number(spalte));
}

} // namespace corvane

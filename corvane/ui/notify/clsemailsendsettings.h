#pragma once

#include "admin/gtform.h"
#include "settings/anwendungsoptionen.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane {

// The mail events dialog: the 36 events in four groups, each with its check
// box and two recipient columns. A double click on a recipient cell asks for
// the text; a text the mail sender would refuse is reported and not taken.
// Fuelle() binds it to an options record; "Ok" writes every row back,
// "Abbruch" nothing. The caller saves and applies the settings. Main thread.
class TEmaileinstellungen : public TGTForm<QDialog> {
    Q_OBJECT
public:
    static constexpr int AnzahlZeilen = 36;

    // Asks for one line of text; false when cancelled.
    using TEingabe =
        std::function<bool(QWidget *eltern, const QString &titel, const QString &frage, QString &text)>;
    using THinweis = std::function<void(QWidget *eltern, const QString &titel, const QString &text)>;

    explicit TEmaileinstellungen(QWidget *eltern = nullptr);

    // Shows the dialog for `Einstellungen`; true when confirmed with "Ok".
    static bool execute(TAnwendungsOptionen &Einstellungen, QWidget *eltern = nullptr);

    // Fills the rows from `Einstellungen` and binds the dialog to it.
    void Fuelle(TAnwendungsOptionen &Einstellungen);

    // Seams for the tests; the defaults are an input box and a message box.
    void SetzeEingabe(TEingabe eingabe) { FEingabe = std::move(eingabe); }
    void SetzeHinweis(THinweis hinweis) { FHinweis = std::move(hinweis); }

    // Row `zeile` (0 .. 35, the order of the event table) and the header of
    // the group with number `gruppe` (0 .. 3).
    QTreeWidgetItem *Zeile(int zeile) const { return FZeilen.value(zeile); }
    QTreeWidgetItem *Gruppe(int gruppe) const { return FGruppen.value(gruppe); }

    QLabel *Label1;
    QLabel *Label2;
    QTreeWidget *ListViewemail;
    QPushButton *ButtonOk;
    QPushButton *ButtonAbbruch;

public slots:
    void accept() override;

protected:
    void UebersetzeTexte() override;

private:
    void ListViewemailDblClick(QTreeWidgetItem *zeile, int spalte);
    void ListViewemailColumnClick(int spalte);
    void PasseSpaltenAn();
    static void SetzeEmpfaenger(QTreeWidgetItem *zeile, int spalte, const QString &text);

    QList<QTreeWidgetItem *> FZeilen;  // by row number
    QList<QTreeWidgetItem *> FGruppen; // by group number
    TAnwendungsOptionen *FEinstellungen = nullptr;
    TEingabe FEingabe;
    THinweis FHinweis;
};

} // namespace corvane

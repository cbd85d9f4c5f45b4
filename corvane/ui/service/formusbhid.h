#pragma once

#include "admin/gtform.h"
#include "service/hidstand.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;

namespace corvane {

class THidDienst;

// The service terminal: the HID chargers that the HID service found, their
// serial numbers, the status of the last enumeration, and a send line whose
// answers are listed below it. Clicking a charger in the list makes it the
// one the send line goes to. Created hidden at start; only the menu entry
// that the switch "Test" brings shows it.
//
// Threads: main thread. The service reports on its own thread; the window
// takes its state and answers over by queued calls, which find the window
// gone without harm.
class Thidform final : public TGTForm<QMainWindow> {
    Q_OBJECT
public:
    // `dienst` may be null (no HID access): the lists stay empty. It must
    // outlive every call the window makes to it, that is, the window's
    // handling of user input.
    explicit Thidform(THidDienst *dienst, QWidget *eltern = nullptr);

    // Shows the state the service published last.
    void ZeigeStand(const THidStand &stand);
    const THidStand &Stand() const { return FStand; }

    QListWidget *DevListBox;
    QListWidget *ListBoxpseudoseriennummer;
    QLineEdit *sendenedit;
    QPlainTextEdit *Empfangen; // sent lines and their answers
    QLabel *StatusBar1;
    QMenu *Datei1;
    QAction *Beenden1;
    QMenu *PopupMenu1;
    QAction *MitZeitangaben1;

protected:
    void UebersetzeTexte() override;
    bool eventFilter(QObject *objekt, QEvent *e) override;

private:
    void Senden();
    void ZeigeAntwort(const QString &antwort);
    void Protokolliere(const QString &zeile);

    THidDienst *FDienst;
    THidStand FStand;
    QLabel *FGeraete;
    QLabel *FSeriennummern;
    QLabel *FSenden;
    QLabel *FEmpfangen;
};

} // namespace corvane

/*
 * Builds the main window's mail settings submenu and its service terminal entry, and opens their
 * dialogs. ErzeugeDienste installs the dialog hooks, creates the hidden terminal window and adds
 * the menu entries with empty texts, which UebersetzeDienste then fills in. Because of that,
 * UebersetzeDienste may only run after ErzeugeDienste, and ErzeugeDienste needs Ansicht1, Hilfe1,
 * Ladegeraeteverwaltung1 and FLaderaum to exist already. Both mail entries hand their dialog hook
 * to MitSpeichern.
 */
#include "shell/mainformcorvane.h"

#include "notify/clsemailsendsettings.h"
#include "notify/emailbenachrichtigung.h"
#include "service/formusbhid.h"
#include "util/uebersetzung.h"

#include <QMenu>
#include <QMenuBar>

namespace corvane {

namespace {

// A confirmed dialog saves the settings and applies them.
void MitSpeichern(TLaderaum &laderaum, const std::function<bool(TAnwendungsOptionen &)> &dialog)
{
    // The dialog edits Anwendungsoptionen in place; when it returns false, nothing is saved or
    // applied.
    if (!dialog(laderaum.Anwendungsoptionen))
        return;
    laderaum.SpeichereEinstellungen();
    laderaum.OptionenUebernehmen();
}

} // namespace

void Tmainformcorvane::ErzeugeDienste()
{
    Testmail = [this](const TEmailEinstellungen &werte, const QString &empfaenger,
                      std::function<void(const TVersandErgebnis &)> fertig) {
        // The completion callback is moved on, so the send result reaches the dialog only through
        // `fertig`.
        FLaderaum->Mail().SendeTestmail(werte, empfaenger, std::move(fertig));
    };
    MailserverDialog = [this](TAnwendungsOptionen &optionen) {
        // Testmail is read through `this` at call time, so a test that replaces Testmail later
        // still changes what the dialog offers.
        return TEmailsettings::Execute(optionen, this, Testmail);
    };
    EreignisseDialog = [this](TAnwendungsOptionen &optionen) { return TEmaileinstellungen::execute(optionen, this); };

    // Created once and parented to the window, so it is deleted with the window; HidTerminal1Click
    // only shows it.
    FHidform = new Thidform(FLaderaum->Hid(), this);
    // An open terminal does not keep the program running.
    FHidform->setAttribute(Qt::WA_QuitOnClose, false);

    // "Emaileinstellungen" holds the two entries and does nothing itself.
    Emaileinstellungen1 = new QMenu(this);
    Emaileinstellungen1->setObjectName(QStringLiteral("Emaileinstellungen1"));
    // Puts the submenu just before the charger management entry of Ansicht1.
    Ansicht1->insertMenu(Ladegeraeteverwaltung1, Emaileinstellungen1);
    Mailserver1 = Emaileinstellungen1->addAction(QString(), this, &Tmainformcorvane::Emaileinstellungen1Click);
    Mailserver1->setObjectName(QStringLiteral("Mailserver1"));
    Ereignisse1 = Emaileinstellungen1->addAction(QString(), this, &Tmainformcorvane::Ereignisse1Click);
    Ereignisse1->setObjectName(QStringLiteral("Ereignisse1"));

    // Hidden by the design; a service technician reaches it with the switch "Test".
    HidTerminal1 = Hilfe1->addAction(QString(), this, &Tmainformcorvane::HidTerminal1Click);
    HidTerminal1->setObjectName(QStringLiteral("HidTerminal1"));
    // Visibility is set once, from the switch read at creation.
    HidTerminal1->setVisible(TestSchalter());
}

void Tmainformcorvane::UebersetzeDienste()
{
    Emaileinstellungen1->setTitle(Uebersetze("Emaileinstellungen"));
    Mailserver1->setText(Uebersetze("Mailserver"));
    Ereignisse1->setText(Uebersetze("Ereignisse"));
    HidTerminal1->setText(Uebersetze("HID Terminal"));
}

void Tmainformcorvane::Emaileinstellungen1Click() { MitSpeichern(*FLaderaum, MailserverDialog); }

void Tmainformcorvane::Ereignisse1Click() { MitSpeichern(*FLaderaum, EreignisseDialog); }

void Tmainformcorvane::HidTerminal1Click()
{
    // Raising and activating also brings an already open terminal to the front.
    FHidform->show();
    FHidform->raise();
    FHidform->activateWindow();
}

} // namespace corvane

/*
 * Builds the mail server dialog: host, port, password, sender name and address, and the default
 * recipient, in three groups beside a side picture, with an optional test mail button. Fuelle
 * copies the record's TEmailEinstellungen into the fields and keeps a pointer to the record.
 * accept checks the port and then both address fields, stops at the first problem with a message
 * and focus on that field, and only then writes Werte() back. The test mail goes through the
 * TTestmail callback with the current field values; the result comes back as a queued call on the
 * application object and is shown in LabelTestmail.
 */
#include "notify/formemailsettings.h"

#include "admin/dialogknoepfe.h"
#include "admin/seitenbild.h"
#include "notify/adressmeldung.h"
#include "util/uebersetzung.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Only the upper bound is checked, because the validator admits nothing but digits.
constexpr int GroessterPort = 65535;

void Meldung(QWidget *eltern, const QString &titel, const QString &text)
{
    QMessageBox::warning(eltern, titel, text);
}

QLineEdit *Feld(const char *name, QLabel *beschriftung)
{
    // The field is about 32 average characters wide, and the label's mnemonic moves the focus to
    // it.
    auto *feld = new QLineEdit;
    feld->setObjectName(QLatin1String(name));
    feld->setMinimumWidth(feld->fontMetrics().averageCharWidth() * 32);
    beschriftung->setBuddy(feld);
    return feld;
}

} // namespace

TEmailsettings::TEmailsettings(QWidget *eltern)
    : TGTForm<QDialog>(eltern)
    , FServer(new QGroupBox)
    , FAbsender(new QGroupBox)
    , FEmpfaenger(new QGroupBox)
    , FHost(new QLabel)
    , FPort(new QLabel)
    , FPasswort(new QLabel)
    , FName(new QLabel)
    , FAbsenderAdresse(new QLabel)
    , FEmpfaengerAdresse(new QLabel)
    , FHinweis(Meldung)
{
    setObjectName(QStringLiteral("Emailsettings"));
    // Used in UebersetzeTexte to give all six labels one common width.
    FBeschriftungen = {FHost, FPort, FPasswort, FName, FAbsenderAdresse, FEmpfaengerAdresse};

    hostEdit = Feld("hostEdit", FHost);
    portEdit = Feld("portEdit", FPort);
    // Digits only; five at most, the range is checked on "OK".
    portEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), portEdit));
    idEdit = Feld("idEdit", FPasswort);
    idEdit->setEchoMode(QLineEdit::Password);
    idEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    nameEdit = Feld("nameEdit", FName);
    emailEdit = Feld("emailEdit", FAbsenderAdresse);
    Editempfaenger = Feld("Editempfaenger", FEmpfaengerAdresse);
    // Routes focus and click events of every field through eventFilter.
    for (QLineEdit *feld : {hostEdit, portEdit, idEdit, nameEdit, emailEdit, Editempfaenger})
        feld->installEventFilter(this);

    auto *server = new QFormLayout(FServer);
    server->addRow(FHost, hostEdit);
    server->addRow(FPort, portEdit);
    server->addRow(FPasswort, idEdit);
    auto *absender = new QFormLayout(FAbsender);
    absender->addRow(FName, nameEdit);
    absender->addRow(FAbsenderAdresse, emailEdit);
    auto *empfaenger = new QFormLayout(FEmpfaenger);
    empfaenger->addRow(FEmpfaengerAdresse, Editempfaenger);

    ButtonTestmail = new QPushButton;
    ButtonTestmail->setObjectName(QStringLiteral("ButtonTestmail"));
    // Keeps Enter from sending a test mail when this button has the focus.
    ButtonTestmail->setAutoDefault(false);
    // Shown only once SetzeTestmail receives a callback.
    ButtonTestmail->hide();
    LabelTestmail = new QLabel;
    LabelTestmail->setObjectName(QStringLiteral("LabelTestmail"));
    LabelTestmail->setWordWrap(true);
    // Lets the user select and copy an error text.
    LabelTestmail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelTestmail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(ButtonTestmail, &QPushButton::clicked, this, &TEmailsettings::TestmailSenden);

    auto *rechts = new QVBoxLayout;
    rechts->addWidget(FServer);
    rechts->addWidget(FAbsender);
    rechts->addWidget(FEmpfaenger);
    rechts->addWidget(ButtonTestmail, 0, Qt::AlignLeft);
    rechts->addWidget(LabelTestmail);
    rechts->addStretch();
    auto *oben = new QHBoxLayout;
    oben->addWidget(new TSeitenbild(TSeitenbild::TMotiv::Brief));
    oben->addLayout(rechts, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(oben);
    layout->addWidget(Dialogknoepfe(*this, OKBtn, "OKBtn", CancelBtn, "CancelBtn"));
    UebersetzeTexte();
}

void TEmailsettings::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Bitte geben Sie die E-Mail Daten an"));
    FServer->setTitle(Uebersetze("Serverdaten"));
    FHost->setText(Uebersetze("Host:"));
    FPort->setText(Uebersetze("Port:"));
    FPasswort->setText(Uebersetze("Passwort:"));
    FAbsender->setTitle(Uebersetze("Absenderdaten"));
    FName->setText(Uebersetze("Name:"));
    FAbsenderAdresse->setText(Uebersetze("E-Mail:"));
    FEmpfaenger->setTitle(Uebersetze("Stadardempfaenger"));
    FEmpfaengerAdresse->setText(Uebersetze("E-Mail:"));
    ButtonTestmail->setText(Uebersetze("Testmail senden"));
    ButtonTestmail->setToolTip(Uebersetze("Sendet eine Testmail mit den eingegebenen Daten an den Standardempfaenger"));
    OKBtn->setText(Uebersetze("OK"));
    CancelBtn->setText(Uebersetze("Abbrechen"));

    // One column of labels across the three groups.
    int breite = 0;
    // Each label gets the widest hint as its minimum. Hints of 40, 55 and 70 make all of them 70,
    // so the fields of the three form layouts start at the same x.
    for (QLabel *beschriftung : std::as_const(FBeschriftungen)) {
        beschriftung->setMinimumWidth(0);
        breite = std::max(breite, beschriftung->sizeHint().width());
    }
    for (QLabel *beschriftung : std::as_const(FBeschriftungen))
        beschriftung->setMinimumWidth(breite);
    // A translated text may wrap differently, so the label's minimum height is computed again.
    ZeigeTestmailtext(LabelTestmail->text());
}

void TEmailsettings::SetzeTestmail(TTestmail testmail)
{
    FTestmail = std::move(testmail);
    // With an empty callback, both the button and its result label stay hidden.
    ButtonTestmail->setVisible(bool(FTestmail));
    LabelTestmail->setVisible(bool(FTestmail));
}

void TEmailsettings::Fuelle(TAnwendungsOptionen &Einstellungen)
{
    FEinstellungen = &Einstellungen;
    const TEmailEinstellungen &mail = Einstellungen.Emaileinstellungen;
    hostEdit->setText(mail.Host);
    portEdit->setText(QString::number(mail.Port));
    idEdit->setText(mail.ID);
    nameEdit->setText(mail.AbsenderName);
    emailEdit->setText(mail.AbsenderAdresse);
    Editempfaenger->setText(mail.DefaultEmpfaenger);
}

bool TEmailsettings::Execute(TAnwendungsOptionen &Einstellungen, QWidget *eltern, TTestmail testmail)
{
    TEmailsettings dialog(eltern);
    // The callback is set before Fuelle and exec, so the button is already visible when the dialog
    // opens.
    dialog.SetzeTestmail(std::move(testmail));
    dialog.Fuelle(Einstellungen);
    return dialog.exec() == QDialog::Accepted;
}

bool TEmailsettings::PortGueltig(int &port) const
{
    // Starts from the stored port, or 0 when there is no record. "" keeps that port and counts as
    // valid, "25" gives 25, and "70000" returns false.
    port = FEinstellungen ? FEinstellungen->Emaileinstellungen.Port : 0;
    bool zahl = false;
    const int gelesen = portEdit->text().toInt(&zahl);
    if (!zahl)
        return true; // no number: the port stays
    if (gelesen > GroessterPort)
        return false;
    port = gelesen;
    return true;
}

TEmailEinstellungen TEmailsettings::Werte() const
{
    TEmailEinstellungen werte;
    werte.Host = hostEdit->text();
    if (!PortGueltig(werte.Port))
        werte.Port = FEinstellungen ? FEinstellungen->Emaileinstellungen.Port : 0;
    werte.ID = idEdit->text();
    werte.AbsenderName = nameEdit->text();
    werte.AbsenderAdresse = emailEdit->text();
    werte.DefaultEmpfaenger = Editempfaenger->text();
    return werte;
}

void TEmailsettings::accept()
{
    int port = 0;
    if (!PortGueltig(port)) {
        FHinweis(this, windowTitle(), Uebersetze("Der Port muss eine Zahl von 0 bis 65535 sein."));
        portEdit->setFocus();
        return;
    }
    // The sender is checked before the recipient. Per the header, an empty field yields no
    // message.
    const std::pair<QLineEdit *, QString> pruefungen[] = {
        {emailEdit, AbsenderMeldung(emailEdit->text())},
        {Editempfaenger, AdressMeldung(Editempfaenger->text())},
    };
    for (const auto &[feld, meldung] : pruefungen) {
        if (meldung.isEmpty())
            continue;
        FHinweis(this, windowTitle(), meldung);
        feld->setFocus();
        return;
    }
    // Without Fuelle, nothing is written and the dialog just closes.
    if (FEinstellungen)
        FEinstellungen->Emaileinstellungen = Werte();
    TGTForm<QDialog>::accept();
}

void TEmailsettings::TestmailSenden()
{
    // Ignores clicks while a send is running or when no callback is set.
    if (FTestmailLaeuft || !FTestmail)
        return;
    const TEmailEinstellungen werte = Werte();
    int port = 0;
    QString fehler;
    // The checks run in order: host, port, a non-empty recipient, sender, then the recipient
    // addresses. The first error goes to the label, not to a message box.
    if (werte.Host.trimmed().isEmpty())
        fehler = Uebersetze("Bitte geben Sie zuerst den Host an.");
    else if (!PortGueltig(port))
        fehler = Uebersetze("Der Port muss eine Zahl von 0 bis 65535 sein.");
    else if (werte.DefaultEmpfaenger.trimmed().isEmpty())
        fehler = Uebersetze("Bitte geben Sie zuerst einen Standardempfaenger an.");
    else
        fehler = AbsenderMeldung(werte.AbsenderAdresse);
    if (fehler.isEmpty())
        fehler = AdressMeldung(werte.DefaultEmpfaenger);
    if (!fehler.isEmpty()) {
        ZeigeTestmailtext(fehler);
        return;
    }

    // The button stays disabled and the cursor busy until TestmailFertig undoes both.
    FTestmailLaeuft = true;
    ButtonTestmail->setEnabled(false);
    ZeigeTestmailtext(Uebersetze("Die Testmail wird gesendet ..."));
    setCursor(Qt::BusyCursor);
    // The answer comes on the sending thread; the dialog may be gone by then.
    const QPointer<TEmailsettings> ziel(this);
    // Copied into the callbacks so the result names the address that was tested, even if the field
    // changes in the meantime.
    const QString empfaenger = werte.DefaultEmpfaenger;
    FTestmail(werte, empfaenger, [ziel, empfaenger](const TVersandErgebnis &ergebnis) {
        // The queued call on qApp runs in the main thread's event loop. The QPointer is checked
        // there, so a dialog that has been closed gets nothing.
        QMetaObject::invokeMethod(
            qApp,
            [ziel, empfaenger, ergebnis] {
                if (ziel)
                    ziel->TestmailFertig(ergebnis, empfaenger);
            },
            Qt::QueuedConnection);
    });
}

void TEmailsettings::TestmailFertig(const TVersandErgebnis &ergebnis, const QString &empfaenger)
{
    FTestmailLaeuft = false;
    ButtonTestmail->setEnabled(true);
    unsetCursor();
    // On failure, the reason comes from the sender's result as it is.
    ZeigeTestmailtext(ergebnis.Erfolg ? Uebersetze("Der Server hat die Testmail an %1 angenommen.").arg(empfaenger)
                                      : Uebersetze("Die Testmail wurde nicht gesendet: %1").arg(ergebnis.Grund));
}

void TEmailsettings::ZeigeTestmailtext(const QString &text)
{
    LabelTestmail->setText(text);
    // A wrapped label does not make its window grow by itself: its height
    // becomes a minimum the window has to grant. Three lines at least, so the
    // dialog does not jump for a short answer.
    const int dreiZeilen = LabelTestmail->fontMetrics().lineSpacing() * 3;
    // With a line spacing of 16, the label keeps at least 48 pixels, or more if the wrapped text
    // needs it at the current width.
    LabelTestmail->setMinimumHeight(std::max(dreiZeilen, LabelTestmail->heightForWidth(LabelTestmail->width())));
}

bool TEmailsettings::eventFilter(QObject *objekt, QEvent *e)
{
    // Every field selects its whole text when it gets the focus and on every click.
    auto *feld = qobject_cast<QLineEdit *>(objekt);
    if (feld && (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonRelease))
        QTimer::singleShot(0, feld, &QLineEdit::selectAll);
    // The event still goes on to the base class, so the field behaves as usual.
    return TGTForm<QDialog>::eventFilter(objekt, e);
}

} // namespace corvane

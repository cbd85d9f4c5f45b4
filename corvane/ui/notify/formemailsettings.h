#pragma once

#include "admin/gtform.h"
#include "notify/emailversand.h"
#include "settings/anwendungsoptionen.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The mail server dialog: host, port, password, sender and default
// recipient, and a test mail with the values as entered. Fuelle() binds it to
// an options record; "OK" writes the fields back (after checking the
// addresses as the mail sender does), "Abbrechen" writes nothing. The caller
// saves and applies the settings. Main thread.
class TEmailsettings : public TGTForm<QDialog> {
    Q_OBJECT
public:
    // Sends one test mail with `werte` (password in clear text) to
    // `empfaenger`; `fertig` gets the outcome on any thread, later.
    using TTestmail = std::function<void(const TEmailEinstellungen &werte, const QString &empfaenger,
                                         std::function<void(const TVersandErgebnis &)> fertig)>;
    using THinweis = std::function<void(QWidget *eltern, const QString &titel, const QString &text)>;

    explicit TEmailsettings(QWidget *eltern = nullptr);

    // Shows the dialog for `Einstellungen`; true when confirmed with "OK".
    // Without `testmail` the test mail button is not shown.
    static bool Execute(TAnwendungsOptionen &Einstellungen, QWidget *eltern = nullptr, TTestmail testmail = {});

    // Fills the fields from `Einstellungen` and binds the dialog to it.
    void Fuelle(TAnwendungsOptionen &Einstellungen);
    void SetzeTestmail(TTestmail testmail);
    // Seam for the tests; the default is a message box.
    void SetzeHinweis(THinweis hinweis) { FHinweis = std::move(hinweis); }

    // The mail server as the fields hold it; the port stays the bound
    // record's when the field holds no number.
    TEmailEinstellungen Werte() const;
    // A test mail has been handed over and its answer has not come yet.
    bool TestmailLaeuft() const { return FTestmailLaeuft; }

    QLineEdit *hostEdit;
    QLineEdit *portEdit;
    QLineEdit *idEdit;
    QLineEdit *nameEdit;
    QLineEdit *emailEdit;
    QLineEdit *Editempfaenger;
    QPushButton *ButtonTestmail;
    QLabel *LabelTestmail; // the busy note, then the answer
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

public slots:
    void accept() override;

protected:
    void UebersetzeTexte() override;
    bool eventFilter(QObject *objekt, QEvent *e) override;

private:
    void TestmailSenden();
    void TestmailFertig(const TVersandErgebnis &ergebnis, const QString &empfaenger);
    bool PortGueltig(int &port) const;
    void ZeigeTestmailtext(const QString &text);

    QGroupBox *FServer;
    QGroupBox *FAbsender;
    QGroupBox *FEmpfaenger;
    QList<QLabel *> FBeschriftungen;
    QLabel *FHost;
    QLabel *FPort;
    QLabel *FPasswort;
    QLabel *FName;
    QLabel *FAbsenderAdresse;
    QLabel *FEmpfaengerAdresse;

    TAnwendungsOptionen *FEinstellungen = nullptr;
    TTestmail FTestmail;
    THinweis FHinweis;
    bool FTestmailLaeuft = false;
};

} // namespace corvane

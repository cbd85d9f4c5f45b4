#include "charger/uhr.h"
#include "notify/emailbenachrichtigung.h"
#include "notify/formemailsettings.h"
#include "util/uebersetzung.h"

#include "fixtures/smtptestserver.h"
#include "fixtures/tempumgebung.h"

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <mutex>

using namespace corvane;
using namespace corvane::test;

namespace {

// Every value here differs from what the tests later type, so a comparison shows whether a field
// was written back; port 47 is the value the port cases expect to survive a rejected or cancelled
// dialog.
TAnwendungsOptionen Beispiel()
{
    TAnwendungsOptionen o;
    TEmailEinstellungen &m = o.Emaileinstellungen;
    m.Host = QStringLiteral("mail.halle.test");
    m.Port = 47;
    m.ID = QStringLiteral("geheim");
    m.AbsenderAdresse = QStringLiteral("corvane@halle.test");
    m.AbsenderName = QStringLiteral("Corvane Halle 3");
    m.DefaultEmpfaenger = QStringLiteral("leitstand@halle.test");
    return o;
}

// Replaces the text of a field by typing, as a user would after clicking in it.
void Tippe(QLineEdit *feld, const QString &text)
{
    // The click gives focus; Ctrl+A and Backspace then empty the field whatever it held, so
    // keyClicks types into an empty field and an empty text leaves it empty.
    QTest::mouseClick(feld, Qt::LeftButton);
    QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(feld, Qt::Key_Backspace);
    QTest::keyClicks(feld, text);
}

// The program's mail sender, whose sending thread carries the test mail;
// the values each test mail was given are kept.
struct Testversand {
    // Werte is appended to under this lock in the lambda, and the tests read it only while holding
    // the same lock.
    std::mutex Lock;
    QList<TEmailEinstellungen> Werte;
    TSystemUhr Uhr;
    // Declared after Uhr, so the clock is constructed before the sender that is given it.
    TEmailBenachrichtigung Post{Uhr};

    // The lambda captures this, so the Testversand must outlive every call; each test declares it
    // before Offen, so the dialog is destroyed first.
    TEmailsettings::TTestmail Funktion()
    {
        return [this](const TEmailEinstellungen &werte, const QString &empfaenger,
                      std::function<void(const TVersandErgebnis &)> fertig) {
            {
                // The inner scope releases the lock before SendeTestmail, so the lock is not held
                // while the sender works; the completion callback is moved on unchanged.
                std::lock_guard lock(Lock);
                Werte << werte;
            }
            Post.SendeTestmail(werte, empfaenger, std::move(fertig));
        };
    }
};

struct Offen {
    // The hint callback and test function are set before Fuelle and show, so any message from
    // filling is already caught; an empty testmail leaves the test button hidden.
    explicit Offen(TAnwendungsOptionen &optionen, TEmailsettings::TTestmail testmail = {})
    {
        // Only the text argument is kept; the widget and title are ignored, so tests check
        // messages by content.
        Fenster.SetzeHinweis([this](QWidget *, const QString &, const QString &text) { Hinweise << text; });
        Fenster.SetzeTestmail(std::move(testmail));
        Fenster.Fuelle(optionen);
        Fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Fenster));
    }
    TEmailsettings Fenster;
    QStringList Hinweise;
};

} // namespace

// The mail server dialog with real clicks and keys, and its test mail
// against the project's SMTP test server.
class TestEmailsettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The expected window titles and labels are German, so the translation catalogue is loaded
        // once before any test.
        SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations"));
        Spracheeinstellen(QStringLiteral("de"));
    }

    void fuelltUndSchreibtZurueck()
    {
        TAnwendungsOptionen optionen = Beispiel();
        Offen d(optionen);
        TEmailsettings &f = d.Fenster;
        QCOMPARE(f.windowTitle(), QStringLiteral("Bitte geben Sie die E-Mail Daten an"));
        QCOMPARE(f.hostEdit->text(), QStringLiteral("mail.halle.test"));
        QCOMPARE(f.portEdit->text(), QStringLiteral("47"));
        QCOMPARE(f.idEdit->text(), QStringLiteral("geheim"));
        QCOMPARE(f.idEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(f.nameEdit->text(), QStringLiteral("Corvane Halle 3"));
        QCOMPARE(f.emailEdit->text(), QStringLiteral("corvane@halle.test"));
        QCOMPARE(f.Editempfaenger->text(), QStringLiteral("leitstand@halle.test"));
        QVERIFY(!f.ButtonTestmail->isVisible()); // no sender given

        // A click selects the whole text, so typing replaces it.
        QTest::mouseClick(f.hostEdit, Qt::LeftButton);
        // The following keyClicks replaces the host only because the whole text is selected by the
        // click.
        QTRY_COMPARE(f.hostEdit->selectedText(), QStringLiteral("mail.halle.test"));
        QTest::keyClicks(f.hostEdit, QStringLiteral("127.0.0.1"));
        // The field refuses the letter, so "25x25" becomes "2525", which OK later stores as port
        // 2525.
        Tippe(f.portEdit, QStringLiteral("25x25")); // the letter does not get in
        QCOMPARE(f.portEdit->text(), QStringLiteral("2525"));
        Tippe(f.idEdit, QStringLiteral("neu"));
        Tippe(f.nameEdit, QStringLiteral("Leitstand"));
        Tippe(f.emailEdit, QStringLiteral("leitstand@halle.test"));
        Tippe(f.Editempfaenger, QStringLiteral("Meister <meister@halle.test>, nacht@halle.test"));
        QTest::mouseClick(f.OKBtn, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        const TEmailEinstellungen &m = optionen.Emaileinstellungen;
        QCOMPARE(m.Host, QStringLiteral("127.0.0.1"));
        QCOMPARE(m.Port, 2525);
        QCOMPARE(m.ID, QStringLiteral("neu"));
        QCOMPARE(m.AbsenderName, QStringLiteral("Leitstand"));
        QCOMPARE(m.AbsenderAdresse, QStringLiteral("leitstand@halle.test"));
        QCOMPARE(m.DefaultEmpfaenger, QStringLiteral("Meister <meister@halle.test>, nacht@halle.test"));
        // Valid input raises no message.
        QVERIFY(d.Hinweise.isEmpty());
    }

    void portUndAbbruch_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("angenommen");
        QTest::addColumn<int>("port");
        // Each row gives the typed port, whether Escape instead of Return ends the dialog, whether
        // the dialog is accepted, and the port expected afterwards.
        QTest::newRow("leer: der alte Port bleibt") << "" << false << true << 47;
        QTest::newRow("zu gross: abgelehnt") << "65536" << false << false << 47;
        QTest::newRow("groesster Port") << "65535" << false << true << 65535;
        QTest::newRow("Abbrechen aendert nichts") << "2525" << true << false << 47;
    }
    void portUndAbbruch()
    {
        QFETCH(QString, eingabe);
        QFETCH(bool, escape);
        QFETCH(bool, angenommen);
        QFETCH(int, port);
        TAnwendungsOptionen optionen = Beispiel();
        Offen d(optionen);
        Tippe(d.Fenster.portEdit, eingabe);
        // The host is changed as well, so the host check shows whether anything at all was written
        // back.
        Tippe(d.Fenster.hostEdit, QStringLiteral("anders.test"));
        QTest::keyClick(d.Fenster.portEdit, escape ? Qt::Key_Escape : Qt::Key_Return);
        QCOMPARE(d.Fenster.result() == QDialog::Accepted, angenommen);
        QCOMPARE(optionen.Emaileinstellungen.Port, port);
        QCOMPARE(optionen.Emaileinstellungen.Host, QLatin1String(angenommen ? "anders.test" : "mail.halle.test"));
        // Only a rejected Return raises a message: for "65536" accepted and escape are both false,
        // giving 1; Escape and accepted rows give 0.
        QCOMPARE(d.Hinweise.size(), !angenommen && !escape ? 1 : 0);
    }

    // Addresses the mail sender would refuse keep the dialog open with a message.
    void adressenGeprueft_data()
    {
        QTest::addColumn<QString>("absender");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("meldung");
        // The message must contain the refused address in quotes, or for two senders the phrase
        // about only one sender address.
        QTest::newRow("Empfaenger mit Blank") << "corvane@halle.test" << "leitstand@halle.test meister@halle.test"
                                              << "\"leitstand@halle.test meister@halle.test\"";
        QTest::newRow("zwei Absender") << "a@halle.test, b@halle.test" << "leitstand@halle.test"
                                       << "nur eine Absenderadresse";
        QTest::newRow("Absender mit Klammer") << "corvane<@halle.test" << "leitstand@halle.test"
                                              << "\"corvane<@halle.test\"";
    }
    void adressenGeprueft()
    {
        QFETCH(QString, absender);
        QFETCH(QString, empfaenger);
        QFETCH(QString, meldung);
        TAnwendungsOptionen optionen = Beispiel();
        // A copy taken before typing; the final operator== shows a refused OK changed nothing.
        const TAnwendungsOptionen vorher = optionen;
        Offen d(optionen);
        Tippe(d.Fenster.emailEdit, absender);
        Tippe(d.Fenster.Editempfaenger, empfaenger);
        QTest::mouseClick(d.Fenster.OKBtn, Qt::LeftButton);
        // Still visible means OK did not close the dialog.
        QVERIFY(d.Fenster.isVisible());
        QCOMPARE(d.Hinweise.size(), 1);
        QVERIFY2(d.Hinweise[0].contains(meldung), qPrintable(d.Hinweise[0]));
        QVERIFY(optionen == vorher);
    }

    // The test mail goes out with the values as entered (not yet confirmed);
    // the button waits for the answer, which names the recipient.
    void testmailErreichtDenServer()
    {
        TSmtpTestServer smtp;
        QVERIFY2(smtp.Laeuft(), qPrintable(smtp.Fehler()));
        TAnwendungsOptionen optionen = Beispiel();
        optionen.Emaileinstellungen.ID.clear(); // no login: the test server offers no TLS
        // The copy proves the test mail writes nothing into the options, although host and port
        // were typed.
        const TAnwendungsOptionen vorher = optionen;
        Testversand versand;
        Offen d(optionen, versand.Funktion());
        TEmailsettings &f = d.Fenster;
        Tippe(f.hostEdit, QStringLiteral("127.0.0.1"));
        Tippe(f.portEdit, QString::number(smtp.Port()));

        QTest::mouseClick(f.ButtonTestmail, Qt::LeftButton);
        // Right after the click the dialog is sending: TestmailLaeuft is true, the button is
        // disabled and the label says so.
        QVERIFY(f.TestmailLaeuft());
        QVERIFY(!f.ButtonTestmail->isEnabled());
        QCOMPARE(f.LabelTestmail->text(), QStringLiteral("Die Testmail wird gesendet ..."));
        QTest::mouseClick(f.ButtonTestmail, Qt::LeftButton); // no second mail meanwhile

        // Polled for up to 30 s, since the answer comes only after the SMTP exchange.
        QTRY_VERIFY_WITH_TIMEOUT(!f.TestmailLaeuft(), 30000);
        QVERIFY(f.ButtonTestmail->isEnabled());
        QCOMPARE(f.LabelTestmail->text(), QStringLiteral("Der Server hat die Testmail an leitstand@halle.test angenommen."));
        const QList<QJsonObject> mails = smtp.Mails(1);
        QCOMPARE(mails.size(), 1);
        // Recipient and sender come from Beispiel's DefaultEmpfaenger and AbsenderAdresse.
        QCOMPARE(mails[0].value("rcpt_tos").toArray().first().toString(), QStringLiteral("leitstand@halle.test"));
        QCOMPARE(mails[0].value("mail_from").toString(), QStringLiteral("corvane@halle.test"));
        {
            std::lock_guard lock(versand.Lock);
            // Exactly one recorded call shows the second click sent nothing; its port equals the
            // server's, so the typed, unconfirmed value was used.
            QCOMPARE(versand.Werte.size(), 1);
            QCOMPARE(versand.Werte[0].Port, smtp.Port());
        }
        QVERIFY(optionen == vorher);
    }

    // A failure shows its reason, whether the server is missing or refuses.
    void testmailNenntDenGrund_data()
    {
        QTest::addColumn<bool>("serverLaeuft");
        QTest::addColumn<QString>("grund");
        // With no server on a free port the connect fails; the substring matches both "Connect"
        // and "connect".
        QTest::newRow("kein Server") << false << "onnect";
        // The server is started to reject the recipient "leitstand", so the reason must carry SMTP
        // code 550.
        QTest::newRow("Empfaenger abgelehnt") << true << "550";
    }
    void testmailNenntDenGrund()
    {
        QFETCH(bool, serverLaeuft);
        QFETCH(QString, grund);
        std::unique_ptr<TSmtpTestServer> smtp;
        // A free port with nothing listening unless the row starts a server, which then supplies
        // its own port.
        int port = TSmtpTestServer::FreierPort();
        if (serverLaeuft) {
            smtp = std::make_unique<TSmtpTestServer>(QStringList{"--reject-recipient", "leitstand"});
            QVERIFY2(smtp->Laeuft(), qPrintable(smtp->Fehler()));
            port = smtp->Port();
        }
        TAnwendungsOptionen optionen = Beispiel();
        optionen.Emaileinstellungen.ID.clear();
        Testversand versand;
        Offen d(optionen, versand.Funktion());
        TEmailsettings &f = d.Fenster;
        Tippe(f.hostEdit, QStringLiteral("127.0.0.1"));
        Tippe(f.portEdit, QString::number(port));
        QTest::mouseClick(f.ButtonTestmail, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.TestmailLaeuft(), 30000);
        const QString text = f.LabelTestmail->text();
        QVERIFY2(text.startsWith(QStringLiteral("Die Testmail wurde nicht gesendet: ")) && text.contains(grund),
                 qPrintable(text));
        QVERIFY(f.ButtonTestmail->isEnabled());
    }

    // What the dialog can tell before sending is told without a mail.
    void testmailPrueftVorher_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("kein Host") << "" << "leitstand@halle.test" << "Bitte geben Sie zuerst den Host an.";
        QTest::newRow("kein Empfaenger") << "127.0.0.1" << ""
                                         << "Bitte geben Sie zuerst einen Standardempfaenger an.";
        QTest::newRow("Empfaenger abgelehnt") << "127.0.0.1" << "a b@halle.test" << "\"a b@halle.test\"";
    }
    void testmailPrueftVorher()
    {
        QFETCH(QString, host);
        QFETCH(QString, empfaenger);
        QFETCH(QString, meldung);
        TAnwendungsOptionen optionen = Beispiel();
        Testversand versand;
        Offen d(optionen, versand.Funktion());
        Tippe(d.Fenster.hostEdit, host);
        Tippe(d.Fenster.Editempfaenger, empfaenger);
        QTest::mouseClick(d.Fenster.ButtonTestmail, Qt::LeftButton);
        QVERIFY2(d.Fenster.LabelTestmail->text().contains(meldung), qPrintable(d.Fenster.LabelTestmail->text()));
        // The checks run before sending, so no mail is in progress and the recorded list stays
        // empty.
        QVERIFY(!d.Fenster.TestmailLaeuft());
        std::lock_guard lock(versand.Lock);
        QVERIFY(versand.Werte.isEmpty());
    }

    // The dialog may close before the answer comes: nothing touches it then.
    void antwortNachDemSchliessen()
    {
        TSmtpTestServer smtp;
        QVERIFY2(smtp.Laeuft(), qPrintable(smtp.Fehler()));
        TAnwendungsOptionen optionen = Beispiel();
        optionen.Emaileinstellungen.ID.clear();
        Testversand versand;
        {
            // The dialog is destroyed at the end of this scope while the mail is still in flight;
            // versand outlives it.
            Offen d(optionen, versand.Funktion());
            Tippe(d.Fenster.hostEdit, QStringLiteral("127.0.0.1"));
            Tippe(d.Fenster.portEdit, QString::number(smtp.Port()));
            QTest::mouseClick(d.Fenster.ButtonTestmail, Qt::LeftButton);
            QVERIFY(d.Fenster.TestmailLaeuft());
        }
        // The server still receives the mail after the dialog is gone.
        QCOMPARE(smtp.Mails(1).size(), 1);
        // Pending events, including a late completion, are handled with the dialog gone; the test
        // passes if nothing touches the dead dialog.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestEmailsettings)
#include "tst_emailsettings.moc"

/*
 * Checks the main window's mail-settings submenu and its service terminal entry. Each test builds
 * the window through FensterAufbau. Dialog steps are scheduled with ImDialog before the action
 * that opens the modal dialog is triggered, so they run inside that dialog's event loop. Saving is
 * checked by reading the settings file straight after each trigger. The effect of the settings is
 * checked through the mail that a local SMTP server receives.
 */
#include "fixtures/smtptestserver.h"
#include "notify/clsemailsendsettings.h"
#include "notify/formemailsettings.h"
#include "service/formusbhid.h"
#include "settings/einstellungsdokument.h"
#include "ui/fensteraufbau.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Runs `schritt` on the modal dialog of type T once it is open.
template <typename T>
void ImDialog(std::function<void(T &)> schritt)
{
    // A zero-delay timer fires only when an event loop runs, which here is inside the modal dialog
    // opened by the following trigger(). If ImDialog were called after the trigger, the step would
    // find no modal widget.
    QTimer::singleShot(0, [schritt] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // On failure only the lambda returns, but the failure is still recorded against the
        // running test function.
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        schritt(*dialog);
    });
}

void Tippe(QLineEdit *feld, const QString &text)
{
    // The click gives the field focus, and Ctrl+A selects any existing text, so the typed text
    // replaces it instead of being appended.
    QTest::mouseClick(feld, Qt::LeftButton);
    QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(feld, text);
}

QByteArray Inhalt(const QString &datei)
{
    QFile f(datei);
    // An unreadable file yields an empty array rather than an error, so the byte comparison later
    // fails instead of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The main window's mail settings entries and the service terminal.
class TestMainformDienste : public QObject {
    Q_OBJECT
private slots:
    // "Emaileinstellungen" follows "Optionen", holds "Mailserver" and
    // "Ereignisse", and can be used only while logged in.
    void emaileinstellungenNurAngemeldet()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        const QList<QAction *> ansicht = f.Ansicht1->actions();
        const qsizetype optionen = ansicht.indexOf(f.Optionen1);
        QVERIFY(optionen >= 0);
        // value() returns nullptr past the end, so a missing successor fails the compare instead
        // of reading out of range.
        QCOMPARE(ansicht.value(optionen + 1), f.Emaileinstellungen1->menuAction());
        QCOMPARE(f.Emaileinstellungen1->actions(), (QList<QAction *>{f.Mailserver1, f.Ereignisse1}));
        QCOMPARE(f.Emaileinstellungen1->title(), QStringLiteral("Emaileinstellungen"));
        // The submenu starts disabled before any login, and logging out disables it again.
        QVERIFY(!f.Emaileinstellungen1->menuAction()->isEnabled());
        f.SetzeAngemeldet(true);
        QVERIFY(f.Emaileinstellungen1->menuAction()->isEnabled());
        f.SetzeAngemeldet(false);
        QVERIFY(!f.Emaileinstellungen1->menuAction()->isEnabled());
    }

    // Confirmed in the real dialogs, the settings are saved and applied at
    // once: the logout mail of the newly switched-on event reaches the server
    // entered a moment before. A cancelled dialog saves nothing.
    void bestaetigteDialogeSpeichernUndWirken()
    {
        TSmtpTestServer smtp;
        QVERIFY2(smtp.Laeuft(), qPrintable(smtp.Fehler()));
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        f.show();
        f.SetzeAngemeldet(true);

        ImDialog<TEmailsettings>([&](TEmailsettings &d) {
            Tippe(d.hostEdit, QStringLiteral("127.0.0.1"));
            Tippe(d.portEdit, QString::number(smtp.Port()));
            Tippe(d.emailEdit, QStringLiteral("corvane@halle.test"));
            Tippe(d.Editempfaenger, QStringLiteral("leitstand@halle.test"));
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        });
        // trigger() returns only after the scheduled step has closed the dialog with OK, so the
        // file read right after shows whether saving happened at once.
        f.Mailserver1->trigger();
        const auto dokument = TEinstellungsDokument::AusDatei(a.Settingsdatei());
        QCOMPARE(LeseEinstellungString(dokument, QStringLiteral("Allgemein"), QStringLiteral("EmailHost"), {}),
                 QStringLiteral("127.0.0.1"));
        QCOMPARE(LeseEinstellungInteger(dokument, QStringLiteral("Allgemein"), QStringLiteral("EmailPort"), 0),
                 smtp.Port());

        ImDialog<TEmaileinstellungen>([](TEmaileinstellungen &d) {
            QTreeWidget *liste = d.ListViewemail;
            // The click lands inside the row's first column near its right edge and selects that
            // row. Space then toggles the selected item, and Return confirms the dialog.
            const QRect name = liste->visualRect(liste->indexFromItem(d.Zeile(3), 0)); // "User abgemeldet"
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, QPoint(name.right() - 4, name.center().y()));
            QTest::keyClick(liste, Qt::Key_Space);
            QTest::keyClick(&d, Qt::Key_Return);
        });
        f.Ereignisse1->trigger();
        // The flag must reach both the in-memory options and the settings file.
        QVERIFY(a.Laderaum().Anwendungsoptionen.EmailEreignisse.Corvane_Logout.Aktiv);
        QVERIFY(LeseEinstellungBoolean(TEinstellungsDokument::AusDatei(a.Settingsdatei()), QStringLiteral("Allgemein"),
                                       QStringLiteral("Corvane_Logout.Aktiv"), false));

        // Logging out with the event switched on is what sends the mail. Exactly one mail is
        // expected, and it goes to the host and port typed in earlier.
        f.SetzeAngemeldet(false);
        const QList<QJsonObject> mails = smtp.Mails(1);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].value("subject").toString(), QStringLiteral("Der Administrator hat sich abgemeldet."));

        // The bytes are taken before the two cancelled dialogs and compared afterwards.
        const QByteArray gespeichert = Inhalt(a.Settingsdatei());
        ImDialog<TEmailsettings>([](TEmailsettings &d) {
            Tippe(d.hostEdit, QStringLiteral("anders.test"));
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        f.Mailserver1->trigger();
        ImDialog<TEmaileinstellungen>([](TEmaileinstellungen &d) { QTest::keyClick(&d, Qt::Key_Escape); });
        f.Ereignisse1->trigger();
        QCOMPARE(Inhalt(a.Settingsdatei()), gespeichert); // a save would encipher afresh
        // The in-memory host also keeps the confirmed value, not the text typed before Escape.
        QCOMPARE(a.Laderaum().Anwendungsoptionen.Emaileinstellungen.Host, QStringLiteral("127.0.0.1"));
    }

    // The terminal is created hidden; only the switch "Test" brings its entry.
    void hidTerminalNurMitTest_data()
    {
        QTest::addColumn<QString>("schalter");
        QTest::addColumn<bool>("eintrag");
        QTest::newRow("ohne") << "" << false;
        QTest::newRow("/test") << "/test" << true;
        QTest::newRow("-TEST") << "-TEST" << true;
    }
    void hidTerminalNurMitTest()
    {
        QFETCH(QString, schalter);
        QFETCH(bool, eintrag);
        FensterAufbau a;
        // The "ohne" row adds no argument at all.
        if (!schalter.isEmpty())
            a.Argumente << schalter;
        Tmainformcorvane &f = a.Baue();
        f.show();
        QVERIFY(!f.Hidform().isVisible());
        // The entry is always in the Hilfe menu, and only its visibility depends on the switch.
        // The rows show that both "/" and "-" and any letter case are accepted.
        QCOMPARE(f.Hilfe1->actions().contains(f.HidTerminal1), true);
        QCOMPARE(f.HidTerminal1->isVisible(), eintrag);
        if (!eintrag)
            return;
        f.HidTerminal1->trigger();
        QVERIFY(f.Hidform().isVisible());
        // Beenden1 hides the terminal again rather than leaving it open.
        f.Hidform().Beenden1->trigger();
        QVERIFY(!f.Hidform().isVisible());
    }
};

QTEST_MAIN(TestMainformDienste)
#include "tst_mainformdienste.moc"

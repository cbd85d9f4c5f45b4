#include "charger/befehle.h"
#include "service/formusbhid.h"
#include "service/hiddienst.h"
#include "util/uebersetzung.h"

#include "core/service/fakehid.h"
#include "fixtures/tempumgebung.h"

#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace corvane;
using namespace corvane::test;

namespace {

QStringList Zeilen(QListWidget *liste)
{
    QStringList zeilen;
    for (int i = 0; i < liste->count(); ++i)
        zeilen << liste->item(i)->text();
    return zeilen;
}

// The HID service over fake chargers, plugged in before it looks.
struct HidAufbau {
    HidAufbau()
    {
        Transport->Stecke(QStringLiteral("Power unit"));
        Zweites = Transport->Stecke(QStringLiteral("Power unit NI"),
                                    std::make_shared<TFakeHidLadegeraet>(QStringLiteral("000000067890")));
        Transport->Stecke(QStringLiteral("Volmar Compact"));
        Transport->Stecke(QStringLiteral("USB Keyboard"));
        Dienst = std::make_unique<THidDienst>(std::unique_ptr<THidTransport>(Transport),
                                              THidDienst::TOptionen{std::chrono::hours(1), std::ref(Uhr), {}, {}});
    }
    TempUmgebung Umgebung;
    TVirtuelleUhr Uhr;
    TFakeHidTransport *Transport = new TFakeHidTransport(&Uhr);
    std::shared_ptr<TFakeHidLadegeraet> Zweites;
    std::unique_ptr<THidDienst> Dienst;
};

} // namespace

// The HID terminal window over the HID service with fake chargers.
class TestHidform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations"));
        Spracheeinstellen(QStringLiteral("de"));
    }

    // The chargers with their serial numbers, as the service found them;
    // the Compact kind has an empty serial line, other HID devices none.
    void ladegeraeteMitSeriennummern()
    {
        HidAufbau a;
        Thidform f(a.Dienst.get());
        QVERIFY(!f.isVisible());
        QCOMPARE(f.windowTitle(), QStringLiteral("HID Terminal"));
        QCOMPARE(f.sendenedit->text(), QStringLiteral("?00200209"));
        QTRY_COMPARE_WITH_TIMEOUT(f.DevListBox->count(), 3, 10000);
        QCOMPARE(Zeilen(f.DevListBox), (QStringList{"Power unit", "Power unit NI", "Volmar Compact"}));
        QCOMPARE(Zeilen(f.ListBoxpseudoseriennummer), (QStringList{"000000012345", "000000067890", QString()}));
        QCOMPARE(f.StatusBar1->text(), QStringLiteral("Enumerated"));

        // A charger unplugged: the lists follow.
        a.Transport->Ziehe(a.Zweites);
        a.Dienst->Wecke();
        QTRY_COMPARE_WITH_TIMEOUT(f.DevListBox->count(), 2, 10000);
        QCOMPARE(Zeilen(f.ListBoxpseudoseriennummer), (QStringList{"000000012345", QString()}));
    }

    // Enter sends the line to the charger clicked in the list; its answer
    // shows below. Without a charger chosen the window says so.
    void sendezeileMitAntwort()
    {
        HidAufbau a;
        Thidform f(a.Dienst.get());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTRY_COMPARE_WITH_TIMEOUT(f.DevListBox->count(), 3, 10000);
        // The design's choice after an enumeration: the Compact (empty serial line).
        QCOMPARE(f.DevListBox->currentRow(), 2);
        f.MitZeitangaben1->setChecked(false);

        QTest::mouseClick(f.DevListBox->viewport(), Qt::LeftButton, {},
                          f.DevListBox->visualItemRect(f.DevListBox->item(1)).center());
        QTest::mouseClick(f.sendenedit, Qt::LeftButton);
        QTest::keyClick(f.sendenedit, Qt::Key_Return);
        const QString antwort = QStringLiteral("< *002") + bildepruefsumme(QStringLiteral("*002"));
        QTRY_VERIFY_WITH_TIMEOUT(f.Empfangen->toPlainText().contains(antwort), 10000);
        QCOMPARE(f.Empfangen->toPlainText(), QStringLiteral("> ?00200209\n") + antwort);
        QVERIFY(a.Zweites->GesendeteZeilen().contains(QStringLiteral("?00200209")));
        QCOMPARE(f.DevListBox->currentRow(), 1);
        // The field keeps the focus with its text selected, ready for the next line.
        QVERIFY(f.sendenedit->hasFocus());
        QCOMPARE(f.sendenedit->selectedText(), QStringLiteral("?00200209"));

        // A silent charger: the answer line says so.
        a.Zweites->Verhalten = TFakeHidLadegeraet::Stumm;
        f.Empfangen->clear();
        QTest::keyClick(f.sendenedit, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.Empfangen->toPlainText(), QStringLiteral("> ?00200209\n< (keine Antwort)"), 10000);

        Thidform ohne(nullptr);
        ohne.show();
        QTest::keyClick(ohne.sendenedit, Qt::Key_Return);
        QVERIFY(ohne.Empfangen->toPlainText().contains(QStringLiteral("Kein Geraet gewaehlt")));
        QCOMPARE(ohne.StatusBar1->text(), QStringLiteral("Kein Gerät gefunden"));
    }

    // "Mit Zeitangaben" puts the time before every line; the check mark is
    // kept in the terminal's own store.
    void zeitangabenGespeichert()
    {
        TempUmgebung umgebung;
        {
            Thidform f(nullptr);
            QVERIFY(f.MitZeitangaben1->isChecked());
            QTest::keyClick(f.sendenedit, Qt::Key_Return);
            const QString zeile = f.Empfangen->toPlainText().section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d > \\?00200209$")).match(zeile).hasMatch(),
                     qPrintable(zeile));
            f.MitZeitangaben1->trigger();
        }
        Thidform f(nullptr);
        QVERIFY(!f.MitZeitangaben1->isChecked());
        QTest::keyClick(f.sendenedit, Qt::Key_Return);
        QVERIFY(f.Empfangen->toPlainText().startsWith(QStringLiteral("> ?00200209\n")));
        QVERIFY(QFile::exists(umgebung.datei(QStringLiteral("Halvern GmbH&Co.KG/HID Term.conf"))));
    }
};

QTEST_MAIN(TestHidform)
#include "tst_hidform.moc"

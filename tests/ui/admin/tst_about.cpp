/*
 * Tests the about dialog through real clicks and keys: the window title in each language, the bold
 * version line, the read-only settings path that can still be selected and copied, two link
 * labels, Return closing through the default button, and the optional banner. Offen builds and
 * shows the dialog for each case and swaps its link opener for one that records the requested
 * URLs, so nothing is really opened.
 */
#include "admin/clsabout.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include "fixtures/tempumgebung.h"

#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace corvane;

namespace {

const QString Pfad = QStringLiteral("/home/bediener/.config/Halvern Gmbh & Co. KG/Corvane/Corvane.settings");

struct Offen {
    Offen()
        : Box(Pfad)
    {
        // The opener returns true, reporting success, and only records the URL, so tests can count
        // exactly which links fired.
        Box.SetzeOeffner([this](const QUrl &adresse) {
            Geoeffnet << adresse;
            return true;
        });
        Box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Box));
    }
    TAboutBox Box;
    QList<QUrl> Geoeffnet;
};

} // namespace

// The about box: version line, the settings path to copy, the maker's links.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations")); }
    // Resets the language after every case, so an English row cannot leak into the following
    // tests.
    void cleanup() { Spracheeinstellen(QStringLiteral("de")); }

    void versionszeile_data()
    {
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<QString>("titel");
        QTest::newRow("de") << "de" << "Info ueber";
        QTest::newRow("en") << "en" << "About";
    }
    void versionszeile()
    {
        QFETCH(QString, sprache);
        QFETCH(QString, titel);
        Spracheeinstellen(sprache);
        Offen o;
        QCOMPARE(o.Box.windowTitle(), titel);
        const QString zeile = o.Box.Softwareversion->text();
        // The whole line is compared first; the prefix check then ties it to ProgrammVersion, e.g.
        // Major 3, Minor 1, Release 2 must give "V 3.12 " after the name.
        QCOMPARE(zeile, QStringLiteral("Corvane ") + VersionAlsText() + QStringLiteral(" 40718263"));
        const TVersionsinfo v = ProgrammVersion();
        QVERIFY2(zeile.startsWith(QStringLiteral("Corvane V %1.%2%3 ").arg(v.Major).arg(v.Minor).arg(v.Release)),
                 qPrintable(zeile));
        QVERIFY(o.Box.Softwareversion->font().bold());
    }

    void einstellungspfadKopierbar()
    {
        Offen o;
        QLineEdit *feld = o.Box.Edit1;
        QCOMPARE(feld->text(), Pfad);
        QVERIFY(feld->isReadOnly());
        // Typing and Backspace into the read-only field must leave the path unchanged.
        QTest::mouseClick(feld, Qt::LeftButton);
        QTest::keyClicks(feld, QStringLiteral("x"));
        QTest::keyClick(feld, Qt::Key_Backspace);
        QCOMPARE(feld->text(), Pfad);

        QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(feld->selectedText(), Pfad);
        // The clipboard is cleared first, so the comparison proves that Ctrl+C copied the
        // selection.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(feld, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), Pfad);
    }

    void links_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("adresse");
        QTest::newRow("Web") << "Label2" << "www.halvern.example" << QUrl("https://www.halvern.example");
        QTest::newRow("Mail") << "Label3" << "Email: service@halvern.example"
                              << QUrl("mailto:service@halvern.example");
    }
    void links()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QUrl, adresse);
        Offen o;
        auto *link = o.Box.findChild<QLabel *>(label);
        QVERIFY(link);
        QCOMPARE(link->text(), text);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        // A right click must open nothing; a left click and then Space on the focused label open
        // the address once each, and the dialog stays open.
        QTest::mouseClick(link, Qt::RightButton);
        QVERIFY(o.Geoeffnet.isEmpty());
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(o.Geoeffnet, QList<QUrl>{adresse});
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Space);
        QCOMPARE(o.Geoeffnet, (QList<QUrl>{adresse, adresse}));
        QVERIFY(o.Box.isVisible());
    }

    void okSchliesst()
    {
        Offen o;
        QVERIFY(o.Box.ButtonOk->isDefault());
        // Return in the line edit reaches the default OK button, which accepts and hides the
        // dialog.
        QTest::keyClick(o.Box.Edit1, Qt::Key_Return);
        QVERIFY(!o.Box.isVisible());
        QCOMPARE(o.Box.result(), int(QDialog::Accepted));
    }

    // The banner is another part's picture: shown across the width when the
    // program carries it, left out when not.
    void banner()
    {
        Offen o;
        const QPixmap bild(QStringLiteral(":/bilder/banner.png"));
        if (bild.isNull()) {
            QVERIFY(!o.Box.Image1->isVisible());
            return;
        }
        QVERIFY(o.Box.Image1->isVisible());
        const QPixmap gezeigt = o.Box.Image1->pixmap();
        QVERIFY(gezeigt.width() >= bild.width());
        QVERIFY(gezeigt.width() >= o.Box.Edit1->width());
        // The banner keeps its aspect ratio: a 400x100 picture shown 800 wide must be 200 high,
        // and 200 * 400 / 800 gives back 100 in integer arithmetic.
        QCOMPARE(gezeigt.height() * bild.width() / gezeigt.width(), bild.height());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"

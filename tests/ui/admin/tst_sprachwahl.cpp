/*
 * Qt Test cases that check how the language choice in the options dialog spreads through the UI.
 * Translations are looked up in a catalog folder under the binary directory, and every case starts
 * from German. The cases drive the dialog's language combo box by key presses, or fill the dialog
 * from options and click its buttons. They then compare window titles, button and tab texts, the
 * combo's entries and current item, the before/after change signals, and the language code left in
 * the options. The Anwendung helper holds a TLaderaum that is told how the dialog ended, which
 * decides whether the stored or the chosen language applies.
 */
#include "admin/clsabout.h"
#include "admin/farbbutton.h"
#include "admin/gtlanguageframe.h"
#include "admin/options.h"
#include "laderaum.h"
#include "util/uebersetzung.h"

#include "fixtures/stillerladeraum.h"
#include "fixtures/tempumgebung.h"

#include <QtTest>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

using namespace corvane;

namespace {

// Collects the texts of all items in order, so a whole list can be checked with one QCOMPARE; an
// empty combo gives an empty list.
QStringList Eintraege(const QComboBox *liste)
{
    QStringList namen;
    for (int i = 0; i < liste->count(); ++i)
        namen << liste->itemText(i);
    return namen;
}

// Builds options with a fixed password and the given language code; all other fields keep the
// defaults of TAnwendungsOptionen.
TAnwendungsOptionen Optionen(const QString &sprache)
{
    TAnwendungsOptionen o;
    o.Passwort = QStringLiteral("geheim");
    o.Sprache = sprache;
    return o;
}

// An application object for the caller's side of the options dialog.
struct Anwendung {
    // Members are built in declaration order, so Umgebung and Oberflaeche exist before the
    // TLaderaum that takes Oberflaeche's address.
    Anwendung()
        : Laderaum(&Oberflaeche, test::StilleEinrichtung())
    {
        Laderaum.ErzeugeVariablen();
    }
    // Schliessen runs in the destructor body, while Oberflaeche and Umgebung still exist, since
    // members are destroyed only after the body, in reverse order.
    ~Anwendung() { Laderaum.Schliessen(); }
    test::TempUmgebung Umgebung;
    QObject Oberflaeche;
    TLaderaum Laderaum;
};

} // namespace

// Choosing a language: every open window follows at once, "Abbruch" goes
// back to the stored language, and the frame's list of names.
class TestSprachwahl : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before all tests; setting the catalog folder here lets every later
    // language switch find its translation files.
    void initTestCase() { SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations")); }
    // init runs before each test function and each data row, so every case starts from German
    // whatever the previous one switched to.
    void init() { Spracheeinstellen(QStringLiteral("de")); }

    void offeneFensterWechselnMit()
    {
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Optionen(QStringLiteral("de"));
        Toptionsfenster fenster;
        fenster.Fuelle(optionen);
        fenster.show();
        TAboutBox info(QStringLiteral("/tmp/Corvane.settings"));
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        TGTfraLanguage *rahmen = fenster.GTfraLanguage1;
        QComboBox *liste = rahmen->cmbLanguage;
        // In German the names are German and sorted, "Deutsch" before "Englisch".
        QCOMPARE(Eintraege(liste), (QStringList{"Deutsch", "Englisch"}));
        QCOMPARE(liste->currentText(), QStringLiteral("Deutsch"));
        // The spies are attached before the key press so each holds exactly the emission of the
        // first switch; takeFirst below reads that emission's first argument.
        QSignalSpy vorher(rahmen, &TGTfraLanguage::OnGTBeforeLanguageChange);
        QSignalSpy nachher(rahmen, &TGTfraLanguage::OnGTLanguageChanged);

        // Key_Down moves from row 0 "Deutsch" to row 1 "Englisch", and the application language
        // changes at once, before any button is pressed.
        QTest::keyClick(liste, Qt::Key_Down);
        QCOMPARE(AktuelleSprache(), QStringLiteral("en"));
        // QTRY_COMPARE polls, as the retitling of open windows may only happen through the event
        // loop.
        QTRY_COMPARE(fenster.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(fenster.PageControl1->tabText(0), QStringLiteral("General"));
        QCOMPARE(fenster.ButtonOk->text(), QStringLiteral("OK"));
        QCOMPARE(fenster.ColorGroup[0]->Andere()->text(), QStringLiteral("&Other..."));
        QTRY_COMPARE(info.windowTitle(), QStringLiteral("About"));
        // After the switch the list is rebuilt in English and sorted again, so "English" is now
        // row 0 and "German" row 1.
        QCOMPARE(Eintraege(liste), (QStringList{"English", "German"}));
        QCOMPARE(liste->currentText(), QStringLiteral("English"));
        QCOMPARE(vorher.takeFirst().at(0).toString(), QStringLiteral("de"));
        QCOMPARE(nachher.takeFirst().at(0).toString(), QStringLiteral("en"));

        // The same key now goes from row 0 to row 1, "German", back to "de".
        QTest::keyClick(liste, Qt::Key_Down);
        QCOMPARE(AktuelleSprache(), QStringLiteral("de"));
        QTRY_COMPARE(fenster.windowTitle(), QStringLiteral("Optionen"));
        QCOMPARE(fenster.ButtonAbbruch->text(), QStringLiteral("Abbruch"));
        QCOMPARE(fenster.ColorGroup[0]->Andere()->text(), QStringLiteral("&Other"));
        QTRY_COMPARE(info.windowTitle(), QStringLiteral("Info ueber"));
        QCOMPARE(Eintraege(liste), (QStringList{"Deutsch", "Englisch"}));
        QCOMPARE(liste->currentText(), QStringLiteral("Deutsch"));
    }

    // Cancelling restores the stored "de", so the about box returns to German; Ok keeps "en".
    void nachDemDialogGiltDieGespeicherteSprache_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("titel");
        QTest::newRow("Abbruch") << false << "Info ueber";
        QTest::newRow("Ok") << true << "About";
    }
    void nachDemDialogGiltDieGespeicherteSprache()
    {
        QFETCH(bool, ok);
        QFETCH(QString, titel);
        // The Anwendung object plays the caller that keeps the options and learns how the dialog
        // ended.
        Anwendung anwendung;
        TLaderaum &laderaum = anwendung.Laderaum;
        laderaum.Anwendungsoptionen.Passwort = QStringLiteral("geheim");
        laderaum.Anwendungsoptionen.Sprache = QStringLiteral("de");
        TAboutBox info(QStringLiteral("/tmp/Corvane.settings"));
        info.show();
        Toptionsfenster fenster;
        fenster.Fuelle(laderaum.Anwendungsoptionen);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));

        // Switching inside the dialog already retitles the open about box, checked before any
        // button is clicked.
        QTest::keyClick(fenster.GTfraLanguage1->cmbLanguage, Qt::Key_Down);
        QTRY_COMPARE(info.windowTitle(), QStringLiteral("About"));
        QPushButton *ende = ok ? fenster.ButtonOk : fenster.ButtonAbbruch;
        QTest::mouseClick(ende, Qt::LeftButton);
        // The test reports the result as the caller would; after Abbruch result() is not Accepted
        // and the stored "de" is restored.
        laderaum.OptionendialogBeendet(fenster.result() == QDialog::Accepted);

        // In both rows the current language ends up equal to the stored one.
        QCOMPARE(laderaum.Anwendungsoptionen.Sprache, ok ? QStringLiteral("en") : QStringLiteral("de"));
        QCOMPARE(AktuelleSprache(), laderaum.Anwendungsoptionen.Sprache);
        QTRY_COMPARE(info.windowTitle(), titel);
    }

    // Rows: an exact code selects its name; "de_AT" selects "Deutsch" through its language part
    // and is saved as "de"; an unknown "xx" selects nothing, giving empty text, and Ok saves it
    // unchanged.
    void gespeicherterCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("angezeigt");
        QTest::addColumn<QString>("gespeichert"); // after "Ok"
        QTest::newRow("genau") << "en" << "Englisch" << "en";
        QTest::newRow("mit Land") << "de_AT" << "Deutsch" << "de";
        QTest::newRow("unbekannt bleibt") << "xx" << "" << "xx";
    }
    void gespeicherterCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, angezeigt);
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Optionen(code);
        Toptionsfenster fenster;
        fenster.Fuelle(optionen);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QCOMPARE(fenster.GTfraLanguage1->cmbLanguage->currentText(), angezeigt);
        QTest::mouseClick(fenster.ButtonOk, Qt::LeftButton);
        // optionen is read after Ok, so the test expects Ok to write back into the object passed
        // to Fuelle.
        QTEST(optionen.Sprache, "gespeichert");
    }

    // The frame gets "de" and "fr" as installed. Installed-only lists those plus English; with
    // "fr" current the names come out in English. Otherwise a fixed list of ten languages appears,
    // named in the current language and sorted.
    void namenImRahmen_data()
    {
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<bool>("nurInstallierte");
        QTest::addColumn<QStringList>("namen");
        QTest::addColumn<QString>("gewaehlt");
        const QStringList deFr{"Deutsch", "Englisch", "Französisch"};
        QTest::newRow("de und fr installiert") << "de" << true << deFr << "Deutsch";
        QTest::newRow("Sprache ohne Katalog") << "fr" << true << QStringList{"English", "French", "German"}
                                              << "French";
        QTest::newRow("feste Liste deutsch")
            << "de" << false
            << QStringList{"Dänisch",     "Deutsch",    "Englisch", "Französisch", "Italienisch",
                           "Niederländisch", "Norwegisch", "Russisch", "Schwedisch",  "Spanisch"}
            << "Deutsch";
        QTest::newRow("feste Liste englisch")
            << "en_GB" << false
            << QStringList{"Danish", "Dutch",     "English", "French",  "German",
                           "Italian", "Norwegian", "Russian", "Spanish", "Swedish"}
            << "English";
    }
    void namenImRahmen()
    {
        QFETCH(QString, sprache);
        QFETCH(bool, nurInstallierte);
        QFETCH(QStringList, namen);
        QFETCH(QString, gewaehlt);
        Spracheeinstellen(sprache);
        // The lambda replaces the lookup of installed languages, so the result does not depend on
        // which catalog files exist.
        TGTfraLanguage rahmen(nullptr, [] { return QStringList{"de", "fr"}; });
        rahmen.SetInstalledOnly(nurInstallierte);
        QCOMPARE(Eintraege(rahmen.cmbLanguage), namen);
        QCOMPARE(rahmen.cmbLanguage->currentText(), gewaehlt);
        // The combo keeps a width of 250 whatever the list holds.
        QCOMPARE(rahmen.cmbLanguage->width(), 250);
    }
};

QTEST_MAIN(TestSprachwahl)
#include "tst_sprachwahl.moc"

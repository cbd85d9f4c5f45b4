/*
 * Checks language switching against the catalogues in the translations folder beside the test
 * binary. KatalogOrdner, InstallierteSprachen and KatalogCode find catalogues; Spracheeinstellen
 * loads one, and Uebersetze and UebersetzeSprachname read from two separate text domains;
 * TGTLanguageList builds the list of selectable languages and maps names and codes. cleanup resets
 * to the empty language after each test, which the tests expect to give the German source texts.
 */
#include "util/sprachliste.h"
#include "util/uebersetzung.h"

#include "fixtures/tempumgebung.h"

#include <QtTest>

using namespace corvane;

namespace {

// Counts the LanguageChange events the application receives.
class Sprachwechselzaehler : public QObject {
public:
    int Anzahl = 0;
    // Returns false so every event still reaches its target.
    bool eventFilter(QObject *objekt, QEvent *e) override
    {
        if (objekt == QCoreApplication::instance() && e->type() == QEvent::LanguageChange)
            ++Anzahl;
        return false;
    }
};

// Wraps a fixed list as the source of installed languages, so the list tests do not depend on the
// catalogues actually built.
TGTLanguageList::TInstallierte Nur(const QStringList &codes)
{
    return [codes] { return codes; };
}

} // namespace

// Languages at run time against the catalogues of the build: loading,
// falling back, the two text domains, and the list of selectable languages.
class TestSprache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every later lookup reads catalogues from this folder.
        SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations"));
        QVERIFY2(InstallierteSprachen(KatalogOrdner()).contains(QStringLiteral("en")),
                 "the build's catalogues are missing");
    }
    void cleanup() { Spracheeinstellen(QString()); }

    void katalogCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("genau") << "en" << "en";
        // A code with a country falls back to its first two letters when only that catalogue
        // exists.
        QTest::newRow("Land dazu") << "de_AT" << "de";
        QTest::newRow("Land zu en") << "en_GB" << "en";
        // No catalogue for the language gives an empty code, as do an empty and a one-letter code.
        QTest::newRow("ohne Katalog") << "fr" << "";
        QTest::newRow("ohne Katalog mit Land") << "fr_CH" << "";
        QTest::newRow("leer") << "" << "";
        QTest::newRow("ein Buchstabe") << "d" << "";
    }
    void katalogCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, erwartet);
        QCOMPARE(KatalogCode(code, {QStringLiteral("de"), QStringLiteral("en")}), erwartet);
    }

    void installierteSprachenNurMitStandardkatalog()
    {
        QTemporaryDir ordner;
        const QDir wurzel(ordner.path());
        // Only folders holding default.qm count: languages.qm alone, a .po file or an empty folder
        // do not.
        for (const char *datei : {"de/default.qm", "fr/default.qm", "en/languages.qm", "it/default.po"}) {
            const QString pfad = wurzel.filePath(QLatin1String(datei));
            QVERIFY(wurzel.mkpath(QFileInfo(pfad).path()));
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(wurzel.mkpath(QStringLiteral("nl")));
        QCOMPARE(InstallierteSprachen(ordner.path()), (QStringList{"de", "fr"}));
    }

    void spracheeinstellen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("gruppe");
        QTest::addColumn<QString>("phase");
        QTest::newRow("Englisch") << "en" << "Group" << "Main charge";
        QTest::newRow("Deutsch") << "de" << "Gruppe" << "Hauptladung";
        QTest::newRow("Englisch mit Land") << "en_GB" << "Group" << "Main charge";
        // Without a catalogue the texts fall back to the German source, yet AktuelleSprache still
        // reports the code as given.
        QTest::newRow("ohne Katalog") << "fr" << "Gruppe" << "Hauptladung";
        QTest::newRow("leer") << "" << "Gruppe" << "Hauptladung";
    }
    void spracheeinstellen()
    {
        QFETCH(QString, code);
        QFETCH(QString, gruppe);
        QFETCH(QString, phase);
        // From English, so that a fallback to German must undo something.
        Spracheeinstellen(QStringLiteral("en"));
        Spracheeinstellen(code);
        QCOMPARE(AktuelleSprache(), code);
        QCOMPARE(Uebersetze("Gruppe"), gruppe);
        QCOMPARE(Uebersetze(N_("Hauptladung")), phase);
    }

    void jederWechselMeldetSich()
    {
        Sprachwechselzaehler zaehler;
        qApp->installEventFilter(&zaehler);
        // German loads an empty catalogue of texts; the windows must still hear of it.
        for (const char *code : {"en", "de", "fr", "en"}) {
            zaehler.Anzahl = 0;
            // Reset per code, so each switch has to post at least one LanguageChange of its own.
            Spracheeinstellen(QLatin1String(code));
            QVERIFY2(zaehler.Anzahl > 0, code);
        }
        qApp->removeEventFilter(&zaehler);
    }

    void textdomaenenBleibenGetrennt()
    {
        Spracheeinstellen(QStringLiteral("de"));
        // Language names come from their own domain: "German" is translated there but not by
        // Uebersetze, and a general text is not translated by UebersetzeSprachname.
        QCOMPARE(UebersetzeSprachname(QStringLiteral("German")), QStringLiteral("Deutsch"));
        QCOMPARE(Uebersetze("German"), QStringLiteral("German"));
        QCOMPARE(UebersetzeSprachname(QStringLiteral("Gruppe")), QStringLiteral("Gruppe"));
        Spracheeinstellen(QStringLiteral("en"));
        QCOMPARE(UebersetzeSprachname(QStringLiteral("German")), QStringLiteral("German"));
    }

    void festeListe()
    {
        Spracheeinstellen(QStringLiteral("de"));
        TGTLanguageList liste(Nur({QStringLiteral("de")}));
        // The fixed list always holds these ten codes in this order, whatever is installed.
        QCOMPARE(liste.Codes(), (QStringList{"da", "de", "en", "es", "fr", "it", "nl", "no", "ru", "sv"}));
        QCOMPARE(liste.Names().size(), 10);
        QCOMPARE(liste.Names().at(1), QStringLiteral("Deutsch"));
        // Names follow the order of Codes: index 1 is de and index 7 is no.
        QCOMPARE(liste.Names().at(7), QStringLiteral("Norwegisch"));

        // Names are those of the moment of loading.
        Spracheeinstellen(QStringLiteral("en"));
        QCOMPARE(liste.Names().at(1), QStringLiteral("Deutsch"));
        // LoadLanguages rebuilds the names in the language now set.
        liste.LoadLanguages();
        QCOMPARE(liste.Names().at(1), QStringLiteral("German"));
    }

    void nurInstallierte_data()
    {
        QTest::addColumn<QStringList>("installiert");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("namen");
        // Installed codes keep their order, and English is added at the end unless already
        // installed.
        QTest::newRow("de und fr: Englisch dazu")
            << QStringList{"de", "fr"} << QStringList{"de", "fr", "en"}
            << QStringList{"Deutsch", "Französisch", "Englisch"};
        QTest::newRow("Englisch nicht doppelt")
            << QStringList{"de", "en"} << QStringList{"de", "en"} << QStringList{"Deutsch", "Englisch"};
        QTest::newRow("keiner") << QStringList{} << QStringList{"en"} << QStringList{"Englisch"};
        // Codes outside the fixed list stay in: pt gets the untranslated name "Portuguese", and
        // xx, having no name, is shown by its code.
        QTest::newRow("Sprache ausserhalb der festen Liste")
            << QStringList{"pt", "xx"} << QStringList{"pt", "xx", "en"}
            << QStringList{"Portuguese", "xx", "Englisch"};
    }
    void nurInstallierte()
    {
        QFETCH(QStringList, installiert);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, namen);
        Spracheeinstellen(QStringLiteral("de"));
        TGTLanguageList liste(Nur(installiert));
        QCOMPARE(liste.Codes().size(), 10);
        liste.SetInstalledOnly(true);
        QCOMPARE(liste.Codes(), codes);
        QCOMPARE(liste.Names(), namen);
        // Switching back restores the full list of ten.
        liste.SetInstalledOnly(false);
        QCOMPARE(liste.Codes().size(), 10);
    }

    void nachschlagen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("genau") << "fr" << "Französisch";
        // Codes with a country are cut to their first two letters: de_AT finds Deutsch, while
        // pt_BR, cut to pt, is not in the fixed list.
        QTest::newRow("erste zwei Buchstaben") << "de_AT" << "Deutsch";
        QTest::newRow("genau vor gekuerzt") << "no" << "Norwegisch";
        QTest::newRow("unbekannt") << "pt_BR" << "";
        QTest::newRow("leer") << "" << "";
        QTest::newRow("kurz und unbekannt") << "d" << "";
    }
    void nachschlagen()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        Spracheeinstellen(QStringLiteral("de"));
        TGTLanguageList liste(Nur({}));
        QCOMPARE(liste.CodeZuName(code), name);
        // NameZuCode returns the two-letter code, so Deutsch maps back to de.
        if (!name.isEmpty())
            QCOMPARE(liste.NameZuCode(name), code.left(2));
        // An unknown name gives an empty code.
        QCOMPARE(liste.NameZuCode(QStringLiteral("Klingonisch")), QString());
    }
};

QTEST_GUILESS_MAIN(TestSprache)
#include "tst_sprache.moc"

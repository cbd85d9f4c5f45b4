/*
 * Drives the options dialog with real mouse and keyboard input, checking what it shows for a given
 * record, its live rules (password match, enabled states, value limits, address list editing,
 * colour choice, monitoring endpoint) and that the record is changed only when OK is pressed.
 * Offen fills and shows a dialog whose file, text-input and colour pickers are replaced by queues
 * and fields of scripted answers, recording each question they get. Every case runs in its own
 * TempUmgebung, so per-user values written by one case are gone for the next.
 */
#include "admin/farbbutton.h"
#include "admin/options.h"
#include "settings/benutzerwerte.h"
#include "util/uebersetzung.h"

#include "fixtures/tempumgebung.h"

#include <QtTest>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace corvane;

Q_DECLARE_METATYPE(TAnwendungsOptionen)

namespace {

// Used as every group's colour in Beispiel; the final test checks that untouched groups hand this
// value back unchanged.
constexpr quint32 clWindow = 0xFF000005;

void USBErlauben(const QVariant &wert)
{
    // Writes the per-user key that usbHaken shows decides whether the USB check box is visible at
    // all.
    QSettings speicher(TBenutzerwerte::Ablage(), QSettings::IniFormat);
    speicher.setValue(QStringLiteral("Allgemein/USBDurchNerimerlaubt"), wert);
}

// Options as a running program holds them.
TAnwendungsOptionen Beispiel()
{
    TAnwendungsOptionen o;
    // Every group gets a name from "Gruppe 1" upwards and the same colour, so a changed group
    // stands out in comparisons.
    for (int g = 0; g < AnzahlBatteriegruppen; ++g) {
        o.GruppenBeschreibungen[g] = QStringLiteral("Gruppe %1").arg(g + 1);
        o.GruppenFarben[g] = clWindow;
    }
    o.MeridexDateiPfad = QStringLiteral("/opt/meridex/meridex.exe");
    o.MeridexParameter = QStringLiteral("NS");
    o.Passwort = QStringLiteral("geheim");
    o.AutomatischeAbmeldungErlaubt = false;
    o.ZeitAutomatischeAbmeldung = 10;
    o.UpdateCheckAllowed = false;
    o.Timeout = 750;
    o.MeridexNichtstarten = true;
    o.USBDurchNerim = false;
    o.USBDeviceListe = {QStringLiteral("Halle1"), QStringLiteral("10.0.0.7")};
    o.Sprache = QStringLiteral("de");
    return o;
}

// Clicks a check or radio button on its indicator, a push button in its middle.
void Klick(QAbstractButton *knopf)
{
    const bool mitMarke = qobject_cast<QRadioButton *>(knopf) || qobject_cast<QCheckBox *>(knopf);
    // Radio and check buttons are hit 8 px from the left edge, at half their height; other buttons
    // are hit at their centre.
    QTest::mouseClick(knopf, Qt::LeftButton, {},
                      mitMarke ? QPoint(8, knopf->height() / 2) : knopf->rect().center());
}

// Replaces the text of an edit (or spin box) by typing.
void Tippe(QWidget *feld, const QString &text)
{
    // Clicks for focus, selects all with Ctrl+A and erases before typing, so the old text is
    // replaced, not extended.
    QTest::mouseClick(feld, Qt::LeftButton);
    QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(feld, Qt::Key_Backspace);
    QTest::keyClicks(feld, text);
}

void Seite(Toptionsfenster &f, int index)
{
    QTabBar *reiter = f.PageControl1->tabBar();
    // Switches tabs by clicking the tab's centre, then checks the switch happened.
    QTest::mouseClick(reiter, Qt::LeftButton, {}, reiter->tabRect(index).center());
    QCOMPARE(f.PageControl1->currentIndex(), index);
}

void WaehleZeile(QListWidget *liste, int zeile, Qt::MouseButton taste)
{
    QTest::mouseClick(liste->viewport(), taste, {}, liste->visualItemRect(liste->item(zeile)).center());
    QCOMPARE(liste->currentRow(), zeile);
}

// A right click on a line, as the platform reports it: press, then the context menu event.
void Kontextmenue(QListWidget *liste, int zeile)
{
    // The right press makes the line current first, so the menu acts on that line.
    WaehleZeile(liste, zeile, Qt::RightButton);
    const QPoint stelle = liste->visualItemRect(liste->item(zeile)).center();
    QContextMenuEvent ereignis(QContextMenuEvent::Mouse, stelle, liste->viewport()->mapToGlobal(stelle));
    QCoreApplication::sendEvent(liste->viewport(), &ereignis);
}

void KlickeMenuepunkt(QMenu *menue, QAction *punkt)
{
    // QTRY waits until the popup is really shown before clicking the action's centre, and until it
    // has closed afterwards.
    QTRY_VERIFY(menue->isVisible());
    QTest::mouseClick(menue, Qt::LeftButton, {}, menue->actionGeometry(punkt).center());
    QTRY_VERIFY(!menue->isVisible());
}

// The options dialog, filled and shown, with scripted file and input dialogs.
struct Offen {
    explicit Offen(TAnwendungsOptionen &optionen)
    {
        // The file chooser records the path it was opened with and answers from Dateiantworten; an
        // empty queue answers an empty string, which the dialog takes as cancelled.
        Fenster.SetzeDateiauswahl([this](QWidget *, const QString &bisher) {
            Dateianfragen << bisher;
            return Dateiantworten.isEmpty() ? QString() : Dateiantworten.takeFirst();
        });
        // The input box records "title|question", returns false (cancelled) once Eingaben is
        // empty, and otherwise hands over the next queued text, even an empty one.
        Fenster.SetzeEingabe([this](QWidget *, const QString &titel, const QString &frage, QString &text) {
            Eingabefragen << titel + QLatin1Char('|') + frage;
            if (Eingaben.isEmpty())
                return false;
            text = Eingaben.takeFirst();
            return true;
        });
        // A default, invalid Farbantwort acts as a cancelled colour dialog, as farbknopf shows.
        Fenster.SetzeFarbauswahl([this](QWidget *, const QColor &) { return Farbantwort; });
        Fenster.Fuelle(optionen);
        Fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Fenster));
    }
    Toptionsfenster Fenster;
    QStringList Dateianfragen, Dateiantworten, Eingabefragen, Eingaben;
    QColor Farbantwort;
};

} // namespace

// The options dialog with real clicks and keys: what it shows for a record,
// its live rules, and what it writes back.
class TestOptionen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations"));
        Spracheeinstellen(QStringLiteral("de"));
    }

    void ersterStart()
    {
        test::TempUmgebung umgebung;
        // A zero record displays the smallest allowed values: interval 500 and 1 minute, "No" for
        // automatic logout, and not starting the external program. Pressing OK writes those
        // displayed values back.
        TAnwendungsOptionen optionen; // all empty or 0, as before the first save
        optionen.Passwort = QStringLiteral("Quorbel");
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        QCOMPARE(f.PageControl1->currentIndex(), 0);
        QCOMPARE(f.SpinEditIntervall->value(), 500);
        QVERIFY(f.RadioButtonNein->isChecked() && !f.RadioButtonJa->isChecked());
        QCOMPARE(f.SpinEditMinuten->value(), 1);
        QVERIFY(!f.SpinEditMinuten->isEnabled());
        QVERIFY(f.RadioButtonNichtstarten->isChecked());
        QCOMPARE(f.EditPasswort->text(), QStringLiteral("Quorbel"));
        QCOMPARE(f.EditPasswortKopie->text(), QStringLiteral("Quorbel"));
        QVERIFY(f.ButtonOk->isEnabled());

        Klick(f.ButtonOk);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(optionen.Timeout, 500);
        QCOMPARE(optionen.ZeitAutomatischeAbmeldung, 1);
        QVERIFY(optionen.MeridexNichtstarten);
        QVERIFY(!optionen.MeridexReadonly && !optionen.MeridexOhneParameter && !optionen.MeridexMitParameter);
        QVERIFY(!optionen.AutomatischeAbmeldungErlaubt);
        QCOMPARE(optionen.Passwort, QStringLiteral("Quorbel"));
    }

    void angezeigteGrenzen_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("minuten");
        QTest::addColumn<int>("intervallAngezeigt");
        QTest::addColumn<int>("minutenAngezeigt");
        // The spin boxes clamp instead of failing: 499 shows 500 and 500001 shows 500000; minutes
        // -5 show 1 and 1000 show 999.
        QTest::newRow("innerhalb") << 750 << 10 << 750 << 10;
        QTest::newRow("darunter") << 499 << -5 << 500 << 1;
        QTest::newRow("darueber") << 500001 << 1000 << 500000 << 999;
    }
    void angezeigteGrenzen()
    {
        QFETCH(int, timeout);
        QFETCH(int, minuten);
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        optionen.Timeout = timeout;
        optionen.ZeitAutomatischeAbmeldung = minuten;
        Offen d(optionen);
        QTEST(d.Fenster.SpinEditIntervall->value(), "intervallAngezeigt");
        QTEST(d.Fenster.SpinEditMinuten->value(), "minutenAngezeigt");
    }

    void passwortregel_data()
    {
        QTest::addColumn<QString>("passwort");
        QTest::addColumn<QString>("kopie");
        QTest::addColumn<bool>("ok");
        QTest::newRow("gleich") << "neu1" << "neu1" << true;
        QTest::newRow("verschieden") << "neu1" << "neu2" << false;
        // The two entries must match exactly: case counts, spaces count, and two empty fields are
        // refused.
        QTest::newRow("nur im Fall verschieden") << "Neu" << "neu" << false;
        QTest::newRow("Wiederholung leer") << "neu1" << "" << false;
        QTest::newRow("beide leer") << "" << "" << false;
        QTest::newRow("Leerzeichen zaehlen") << "a b" << "a b" << true;
    }
    void passwortregel()
    {
        QFETCH(QString, passwort);
        QFETCH(QString, kopie);
        QFETCH(bool, ok);
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        Tippe(f.EditPasswort, passwort);
        Tippe(f.EditPasswortKopie, kopie);
        QCOMPARE(f.ButtonOk->isEnabled(), ok);

        // Enter presses "Ok" only while it is enabled.
        QTest::keyClick(f.EditPasswortKopie, Qt::Key_Return);
        QCOMPARE(f.isVisible(), !ok);
        // While OK is disabled, Return leaves the dialog open and the stored password as Beispiel
        // set it.
        QCOMPARE(optionen.Passwort, ok ? passwort : QStringLiteral("geheim"));
    }

    void passwortWiederGleich()
    {
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        // keyClicks without clearing first appends, so OK first turns off and comes back once the
        // copy gets the same x, and the stored password is the old one with x appended.
        QTest::keyClicks(f.EditPasswort, QStringLiteral("x"));
        QVERIFY(!f.ButtonOk->isEnabled());
        QTest::keyClicks(f.EditPasswortKopie, QStringLiteral("x"));
        QVERIFY(f.ButtonOk->isEnabled());
        Klick(f.ButtonOk);
        QCOMPARE(optionen.Passwort, QStringLiteral("geheimx"));
    }

    void minutenNurMitJa()
    {
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        optionen.AutomatischeAbmeldungErlaubt = true;
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        QVERIFY(f.RadioButtonJa->isChecked());
        QVERIFY(f.SpinEditMinuten->isEnabled());
        Klick(f.RadioButtonNein);
        QVERIFY(f.RadioButtonNein->isChecked());
        QVERIFY(!f.SpinEditMinuten->isEnabled());
        Klick(f.RadioButtonJa);
        QVERIFY(f.SpinEditMinuten->isEnabled());
        // Minutes typed while "Yes" was chosen are kept even though "No" is chosen at the end: 25
        // is stored with logout not allowed.
        Tippe(f.SpinEditMinuten, QStringLiteral("25"));
        Klick(f.RadioButtonNein);
        Klick(f.ButtonOk);
        QVERIFY(!optionen.AutomatischeAbmeldungErlaubt);
        QCOMPARE(optionen.ZeitAutomatischeAbmeldung, 25);
    }

    void usbHaken_data()
    {
        QTest::addColumn<QVariant>("erlaubt"); // invalid: the value is missing
        QTest::addColumn<bool>("sichtbar");
        // A missing key or 0 hides the box; -1 and the text "true" show it.
        QTest::newRow("fehlt") << QVariant() << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("-1") << QVariant(-1) << true;
        QTest::newRow("true") << QVariant(QStringLiteral("true")) << true;
    }
    void usbHaken()
    {
        QFETCH(QVariant, erlaubt);
        QFETCH(bool, sichtbar);
        test::TempUmgebung umgebung;
        if (erlaubt.isValid())
            USBErlauben(erlaubt);
        TAnwendungsOptionen optionen = Beispiel();
        optionen.USBDurchNerim = true;
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        Seite(f, 1);
        QCOMPARE(f.CheckBoxUSB->isVisible(), sichtbar);
        if (!sichtbar) {
            // Cleared at once: a cancelled dialog keeps it cleared.
            QVERIFY(!optionen.USBDurchNerim);
            QVERIFY(f.ListBoxueberwacht->isEnabled());
            Klick(f.ButtonAbbruch);
            QVERIFY(!optionen.USBDurchNerim);
            return;
        }
        QVERIFY(optionen.USBDurchNerim);
        QVERIFY(f.CheckBoxUSB->isChecked());
        // A checked box disables the address list; three clicks end unchecked, so OK stores false.
        QVERIFY(!f.ListBoxueberwacht->isEnabled());
        Klick(f.CheckBoxUSB);
        QVERIFY(f.ListBoxueberwacht->isEnabled());
        Klick(f.CheckBoxUSB);
        QVERIFY(!f.ListBoxueberwacht->isEnabled());
        Klick(f.CheckBoxUSB);
        Klick(f.ButtonOk);
        QVERIFY(!optionen.USBDurchNerim);
    }

    void adressliste()
    {
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        Seite(f, 1);
        QListWidget *liste = f.ListBoxueberwacht;
        const auto eintraege = [liste] {
            QStringList texte;
            for (int i = 0; i < liste->count(); ++i)
                texte << liste->item(i)->text();
            return texte;
        };

        WaehleZeile(liste, 1, Qt::LeftButton);
        d.Eingaben = {QStringLiteral("neu-1")};
        QTest::keyClick(liste, Qt::Key_Insert);
        QCOMPARE(eintraege(), (QStringList{"Halle1", "10.0.0.7", "neu-1"}));
        QCOMPARE(d.Eingabefragen,
                 QStringList{"Adresse|Bitte geben Sie den Hostnamen oder die Adresse des Adapters an."});

        // A cancelled input box adds nothing; a confirmed one adds the text unchecked.
        Kontextmenue(liste, 0);
        // Eingaben is empty here, so the input box counts as cancelled and the list keeps 3
        // entries.
        KlickeMenuepunkt(f.PopupMenuAdressen, f.Eintraghinzufuegen);
        QCOMPARE(eintraege().size(), 3);
        d.Eingaben = {QStringLiteral("HALLE1"), QString()};
        Kontextmenue(liste, 0);
        KlickeMenuepunkt(f.PopupMenuAdressen, f.Eintraghinzufuegen);
        QTest::keyClick(liste, Qt::Key_Insert);
        // The menu adds "HALLE1" and Insert adds the empty string: neither is checked against the
        // list.
        QCOMPARE(eintraege(), (QStringList{"Halle1", "10.0.0.7", "neu-1", "HALLE1", ""}));

        WaehleZeile(liste, 1, Qt::LeftButton);
        QTest::keyClick(liste, Qt::Key_Delete);
        QCOMPARE(eintraege(), (QStringList{"Halle1", "neu-1", "HALLE1", ""}));
        Kontextmenue(liste, 1);
        KlickeMenuepunkt(f.PopupMenuAdressen, f.Eintragloeschen);
        QCOMPARE(eintraege(), (QStringList{"Halle1", "HALLE1", ""}));

        // The same address in other case stands once, the first one.
        Klick(f.ButtonOk);
        // "HALLE1" differs from "Halle1" only in case and is dropped in favour of the first; the
        // empty entry is kept.
        QCOMPARE(optionen.USBDeviceListe, (QStringList{"Halle1", ""}));
    }

    void pfadWaehlen()
    {
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;
        QCOMPARE(f.Label2->Pfad(), QStringLiteral("/opt/meridex/meridex.exe"));
        d.Dateiantworten = {QStringLiteral("/neu/a.exe")};
        Klick(f.Button1);
        QCOMPARE(f.Label2->Pfad(), QStringLiteral("/neu/a.exe"));
        // Cancelling the file dialog keeps the file chosen before.
        Klick(f.Button1);
        // Each time, the chooser is opened with the path shown at that moment, and the empty
        // answer to the second call leaves "/neu/a.exe" in place.
        QCOMPARE(d.Dateianfragen, (QStringList{"/opt/meridex/meridex.exe", "/neu/a.exe"}));
        QCOMPARE(f.Label2->Pfad(), QStringLiteral("/neu/a.exe"));
        Klick(f.ButtonOk);
        QCOMPARE(optionen.MeridexDateiPfad, QStringLiteral("/neu/a.exe"));
    }

    void farbknopf()
    {
        TFarbButton knopf;
        QColor antwort;
        QList<QColor> angefragt;
        knopf.SetzeFarbauswahl([&](QWidget *, const QColor &bisher) {
            angefragt << bisher;
            return antwort;
        });
        knopf.SetzeFarbe(clWindow);
        knopf.show();
        QVERIFY(QTest::qWaitForWindowExposed(&knopf));
        QSignalSpy geaendert(&knopf, &TFarbButton::FarbeGeaendert);

        Klick(&knopf);
        QTRY_VERIFY(knopf.Palette()->isVisible());
        // The palette button named "Palettenfarbe9" chooses red, stored as 0x0000FF.
        auto *rot = knopf.Palette()->findChild<QToolButton *>(QStringLiteral("Palettenfarbe9"));
        QVERIFY(rot);
        QTest::mouseClick(rot, Qt::LeftButton);
        QTRY_VERIFY(!knopf.Palette()->isVisible());
        QCOMPARE(knopf.Farbe(), 0x0000FFu);

        Klick(&knopf);
        KlickeMenuepunkt(knopf.Palette(), knopf.Andere()); // cancelled
        QCOMPARE(knopf.Farbe(), 0x0000FFu);
        // The colour is packed with red in the lowest byte: red 1, green 2, blue 3 give 0x030201.
        antwort = QColor(1, 2, 3);
        Klick(&knopf);
        KlickeMenuepunkt(knopf.Palette(), knopf.Andere());
        QCOMPARE(knopf.Farbe(), 0x030201u);
        // The colour dialog was opened with the current red both times, and only the two real
        // changes emitted FarbeGeaendert; the cancelled choice emitted nothing.
        QCOMPARE(angefragt, (QList<QColor>{Qt::red, Qt::red}));
        QCOMPARE(geaendert.size(), 2);
    }

    // The monitoring page keeps its values in the per-user store, only on "Ok",
    // and refuses an address the endpoint could not listen on.
    void ueberwachung()
    {
        test::TempUmgebung umgebung;
        TAnwendungsOptionen optionen = Beispiel();
        {
            Offen d(optionen);
            Toptionsfenster &f = d.Fenster;
            Seite(f, 3);
            QVERIFY(!f.CheckBoxMetriken->isChecked());
            QVERIFY(!f.EditMetrikAdresse->isEnabled());
            QCOMPARE(f.EditMetrikAdresse->text(), QStringLiteral("127.0.0.1"));
            Klick(f.CheckBoxMetriken);
            QVERIFY(f.EditMetrikAdresse->isEnabled());
            // A host name is typed first to check that the page accepts only an address it can
            // listen on.
            Tippe(f.EditMetrikAdresse, QStringLiteral("halle.example"));
            Tippe(f.SpinEditMetrikPort, QStringLiteral("9555"));
            Klick(f.ButtonOk);
            // A host name is refused on the page; nothing is stored.
            QVERIFY(f.isVisible());
            QVERIFY(!f.LabelMetrikStand->text().isEmpty());
            QVERIFY(!TBenutzerwerte::Metriken().Aktiv);
            // A numeric address is accepted, so OK closes the dialog and only now stores active,
            // address and port.
            Tippe(f.EditMetrikAdresse, QStringLiteral("127.0.0.2"));
            Klick(f.ButtonOk);
            QVERIFY(!f.isVisible());
        }
        const TMetrikEinstellungen gespeichert = TBenutzerwerte::Metriken();
        QVERIFY(gespeichert.Aktiv);
        QCOMPARE(gespeichert.Adresse, QStringLiteral("127.0.0.2"));
        QCOMPARE(gespeichert.Port, quint16(9555));

        // A second dialog loads the stored state; unchecking and then cancelling leaves the stored
        // value active.
        Offen d(optionen);
        QVERIFY(d.Fenster.CheckBoxMetriken->isChecked());
        Klick(d.Fenster.CheckBoxMetriken);
        Klick(d.Fenster.ButtonAbbruch);
        QVERIFY(TBenutzerwerte::Metriken().Aktiv);
    }

    void nurBeiOkZurueckgeschrieben_data()
    {
        QTest::addColumn<QString>("ende");
        QTest::newRow("Ok") << "Ok";
        QTest::newRow("Abbruch") << "Abbruch";
        QTest::newRow("Escape") << "Escape";
    }
    void nurBeiOkZurueckgeschrieben()
    {
        QFETCH(QString, ende);
        test::TempUmgebung umgebung;
        // Makes the USB check box visible, so it can be clicked below.
        USBErlauben(1);
        TAnwendungsOptionen optionen = Beispiel();
        const TAnwendungsOptionen vorher = optionen;
        Offen d(optionen);
        Toptionsfenster &f = d.Fenster;

        d.Dateiantworten = {QStringLiteral("/neu/meridex.exe")};
        Klick(f.Button1);
        Tippe(f.EditParameter, QStringLiteral("RO"));
        // Choosing the read-only start also clears "do not start" in the expected record.
        Klick(f.RadioButtonReadonly);
        Tippe(f.EditPasswort, QStringLiteral("neu"));
        Tippe(f.EditPasswortKopie, QStringLiteral("neu"));
        Klick(f.RadioButtonJa);
        Tippe(f.SpinEditMinuten, QStringLiteral("30"));
        Klick(f.CheckBoxUpdate);
        Tippe(f.SpinEditIntervall, QStringLiteral("2000"));
        Seite(f, 1);
        Klick(f.CheckBoxUSB);
        Seite(f, 2);
        Tippe(f.Editgroup[2], QStringLiteral("Stapler"));
        // Group 4 takes red from the palette; group 5 takes the scripted colour through the
        // "other" entry.
        Klick(f.ColorGroup[4]);
        auto *rot = f.ColorGroup[4]->Palette()->findChild<QToolButton *>(QStringLiteral("Palettenfarbe9"));
        QTRY_VERIFY(rot->isVisible());
        QTest::mouseClick(rot, Qt::LeftButton);
        d.Farbantwort = QColor(1, 2, 3);
        Klick(f.ColorGroup[5]);
        KlickeMenuepunkt(f.ColorGroup[5]->Palette(), f.ColorGroup[5]->Andere());

        if (ende == QLatin1String("Ok"))
            Klick(f.ButtonOk);
        else if (ende == QLatin1String("Abbruch"))
            Klick(f.ButtonAbbruch);
        else
            QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        if (ende != QLatin1String("Ok")) {
            QCOMPARE(f.result(), int(QDialog::Rejected));
            // Cancel and Escape must leave the record equal to its copy taken before the dialog
            // opened, even after all of these edits.
            QVERIFY(optionen == vorher);
            return;
        }
        QCOMPARE(f.result(), int(QDialog::Accepted));
        TAnwendungsOptionen erwartet = vorher;
        erwartet.MeridexDateiPfad = QStringLiteral("/neu/meridex.exe");
        erwartet.MeridexParameter = QStringLiteral("RO");
        erwartet.MeridexNichtstarten = false;
        erwartet.MeridexReadonly = true;
        erwartet.Passwort = QStringLiteral("neu");
        erwartet.AutomatischeAbmeldungErlaubt = true;
        erwartet.ZeitAutomatischeAbmeldung = 30;
        erwartet.UpdateCheckAllowed = true;
        erwartet.Timeout = 2000;
        erwartet.USBDurchNerim = true;
        erwartet.GruppenBeschreibungen[2] = QStringLiteral("Stapler");
        erwartet.GruppenFarben[4] = 0x0000FF;
        erwartet.GruppenFarben[5] = 0x030201;
        // The group lists are compared on their own before the whole record, so a failure points
        // at the field that differs.
        QCOMPARE(optionen.GruppenBeschreibungen, erwartet.GruppenBeschreibungen);
        // Untouched colours keep their system colour, not its RGB look.
        QCOMPARE(optionen.GruppenFarben, erwartet.GruppenFarben);
        QCOMPARE(optionen.Timeout, erwartet.Timeout);
        QCOMPARE(optionen.Passwort, erwartet.Passwort);
        QVERIFY(optionen == erwartet);
    }
};

QTEST_MAIN(TestOptionen)
#include "tst_optionen.moc"

/*
 * Drives the properties dialog TSetting with simulated keys and clicks against a main window built
 * over scripted chargers, then checks the charger record, the charger list, tiles, queues, group
 * pages and the saved settings file. Aufbau builds the window, records error boxes and yes/no
 * questions instead of showing them, and decides whether PROGSERIAL lines get a reply. Dialog
 * shows a TSetting without exec so a test can fill it directly. Tests that start from a tile arm
 * BeiOffenemDialog before the tile call that opens the dialog, and the callback does the typing
 * and clicking while that call is under way. The locale is set to German before each test, since
 * expected texts and dates are German.
 */
#include "charger/befehle.h"
#include "charger/usbdevicethread.h"
#include "discovery/ladegeraeteverwaltung.h"
#include "display/designfenster.h"
#include "display/devicefram.h"
#include "display/formsettings.h"
#include "display/frameverwalter.h"
#include "display/scrollbox.h"
#include "display/seiten.h"
#include "ranqueue/ranqueue.h"
#include "settings/einstellungsdokument.h"
#include "ui/fensteraufbau.h"
#include "ui/modalhilfe.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// The reply the scripted bridge gives to any line starting with the PROGSERIAL prefix, passed
// through MitPruefsumme like other bridge lines; Aufbau only sends it while Programmierbar is set.
const QString ProgSerialOk = MitPruefsumme(u"*PIPE:PROGSERIAL:OK");

// The main window over scripted chargers; its error boxes and questions are
// recorded, the questions answered with `Antwort`. PROGSERIAL is confirmed
// while `Programmierbar` is set, else left unanswered.
struct Aufbau {
    FensterAufbau A;
    // Texts of the error boxes in the order raised; the title is dropped. Tests expect it empty or
    // holding exactly one message.
    QStringList Fehler;
    // Texts of the yes/no questions asked, in order; compactMitNeuerSeriennummer expects one about
    // the USB link, other tests none.
    QStringList Fragen;
    // What every question returns; left at yes, the question about the USB link leads to the
    // device-server restart checked by compactMitNeuerSeriennummer.
    bool Antwort = true;
    // Cleared by ohneAntwort and ladegeraetVerschwindet so a new serial is sent but never
    // confirmed and the dialog stays busy.
    bool Programmierbar = true;

    // bilderordner passes a temporary folder here so the picture lists come only from files that
    // test created.
    explicit Aufbau(const QString &programmordner = BinOrdner())
    {
        A.ProgrammOrdner = programmordner;
        A.Baue();
        // The window's error box is replaced by recording the text, so no box waits for a click.
        Fenster().Fehlerhinweis = [this](const QString &, const QString &text) { Fehler << text; };
        Fenster().JaNeinFrage = [this](const QString &, const QString &text) {
            Fragen << text;
            return Antwort;
        };
        // The existing scripted answer is copied into the wrapper below, which handles only
        // PROGSERIAL and hands every other line on to it.
        auto skript = A.Bruecke.Antwort;
        A.Bruecke.Antwort = [this, skript](const QString &serial, const QString &zeile) {
            if (zeile.startsWith(QLatin1String(pipe::ProgSerial)))
                return Programmierbar ? QStringList{ProgSerialOk} : QStringList();
            return skript(serial, zeile);
        };
    }
    Tmainformcorvane &Fenster() { return *A.Fenster; }
    // The default designation is a Compact, whose serial field takes 8 characters; the charger is
    // also put into the user list.
    TUSBDevice *Neu(const QString &serial, const QString &bezeichnung = QStringLiteral("Volmar Compact"))
    {
        TUSBDevice *g = A.Neu(serial, bezeichnung);
        g->SetzeInUserListe(true);
        return g;
    }
    TdeviceFrame *Kachel(TUSBDevice *g)
    {
        // Pending work is processed before the lookup so a tile for a charger added just before
        // can be found; GetFrame may still return null, which callers check.
        FensterAufbau::Verarbeite();
        return Fenster().Frameverwalter().GetFrame(g);
    }
    // True when any line recorded as sent to that serial starts with the PROGSERIAL prefix, that
    // is, when a serial change was attempted.
    bool Programmiert(const QString &serial) const
    {
        for (const QString &zeile : A.Bruecke.Gesendet(serial))
            if (zeile.startsWith(QLatin1String(pipe::ProgSerial)))
                return true;
        return false;
    }
};

// The dialog on the screen, not modal, as a test fills and clicks it.
struct Dialog {
    QStringList Gruppen;
    // Owns the dialog; it is destroyed when the Dialog goes out of scope at the end of the test.
    std::unique_ptr<TSetting> S;
    // Gruppen is declared before S, so it is filled before the TSetting is built with it;
    // felderUndOk reads it afterwards to find the typed group added.
    Dialog(Aufbau &a, TUSBDevice &g, QStringList gruppen = {})
        : Gruppen(std::move(gruppen))
        , S(std::make_unique<TSetting>(g, Gruppen, std::function<void()>(), a.Fenster()))
    {
        // Shown with show, not exec, so control returns to the test at once; result is read after
        // the Ok click.
        S->show();
    }
    TSetting *operator->() const { return S.get(); }
};

// Selecting all and deleting first makes the field end with exactly text, whatever it held;
// keyClicks types one character at a time, as a user would.
void Tippe(QLineEdit *feld, const QString &text)
{
    feld->selectAll();
    QTest::keyClick(feld, Qt::Key_Delete);
    QTest::keyClicks(feld, text);
}

void KlickeZeile(QListWidget *liste, int zeile)
{
    // Item clicks are delivered to the viewport at the centre of the row's visual rectangle; the
    // row must exist and be laid out.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(zeile)).center());
}

QStringList Zeilen(const QListWidget *liste)
{
    // Texts of all rows, top to bottom, for comparing whole lists at once.
    QStringList zeilen;
    for (int i = 0; i < liste->count(); ++i)
        zeilen << liste->item(i)->text();
    return zeilen;
}

// Polls with event processing until the dialog is no longer busy, for at most 30000 ms; false on
// timeout, so a hanging write fails the QVERIFY.
bool WartetAufEnde(TSetting &s) { return QTest::qWaitFor([&] { return !s.Beschaeftigt(); }, 30000); }

} // namespace

// The properties dialog, filled and clicked like a user does.
class TestEigenschaften : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function; texts like "keine Gruppe", "Kein Bild anzeigen" and the date
    // formats are German.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // The fields show the record; "Ok" takes what was typed.
    void felderUndOk()
    {
        Aufbau a;
        // A description for battery group 1; the charger below is put in that group.
        a.A.Laderaum().Anwendungsoptionen.GruppenBeschreibungen[1] = QStringLiteral("Staplerakkus");
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        // Polled before the dialog opens; the rated data and software version checked below are
        // expected after this.
        a.A.Polle(g);
        g->SetzeUserBezeichnung(QStringLiteral("Stapler 7"));
        g->SetzeUserGruppe(QStringLiteral("Halle 1"));
        g->SetzeUserKommentar(QStringLiteral("links hinten"));
        g->SetzeBatteriegruppe(1);
        Dialog s(a, *g, {QStringLiteral("Halle 1"), QStringLiteral("Halle 2")});

        QCOMPARE(s->Editbezeichnung->text(), QStringLiteral("Stapler 7"));
        QCOMPARE(s->ComboBoxgruppe->currentText(), QStringLiteral("Halle 1"));
        QCOMPARE(s->ComboBoxgruppe->count(), 2);
        // Seven entries with "keine Gruppe" first, so the index equals the battery group: group 1
        // is index 1, and one Key_Down later group 2 is taken.
        QCOMPARE(s->ComboBoxbatteriegruppe->count(), 7);
        QCOMPARE(s->ComboBoxbatteriegruppe->itemText(0), QStringLiteral("keine Gruppe"));
        QCOMPARE(s->ComboBoxbatteriegruppe->currentIndex(), 1);
        QCOMPARE(s->kommentarmemo->toPlainText(), QStringLiteral("links hinten"));
        QCOMPARE(s->Edittyp->text(), QStringLiteral("Volmar Compact"));
        QCOMPARE(s->Editnenndaten->text(), QStringLiteral("24V/80A"));
        QCOMPARE(s->Editsoftwareversion->text(), QStringLiteral("V2.15 40000000"));
        QCOMPARE(s->Editletzteaktiveverbindung->text(), DatumUndZeitText(g->ZeitpunktLetzteAktiveVerbindung()));
        // The type is shown read-only.
        QVERIFY(!s->Edittyp->isEnabled());

        Tippe(s->Editbezeichnung, QStringLiteral("Stapler 9"));
        QTest::keyClicks(s->Editbezeichnung2, QStringLiteral("Reserve"));
        // The combo's text is selected so the typed group replaces "Halle 1" instead of being
        // appended.
        s->ComboBoxgruppe->lineEdit()->selectAll();
        QTest::keyClicks(s->ComboBoxgruppe, QStringLiteral("Halle 3"));
        QTest::keyClick(s->ComboBoxbatteriegruppe, Qt::Key_Down);
        // Ctrl+End puts the cursor at the end of the memo, so the typed text is appended: "links
        // hinten" becomes "links hinten, Tor 2".
        QTest::keyClick(s->kommentarmemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(s->kommentarmemo, QStringLiteral(", Tor 2"));
        QTest::mouseClick(s->Button2, Qt::LeftButton);

        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(g->UserBezeichnung(), QStringLiteral("Stapler 9"));
        QCOMPARE(g->UserBezeichnung2(), QStringLiteral("Reserve"));
        QCOMPARE(g->UserGruppe(), QStringLiteral("Halle 3"));
        QCOMPARE(g->Batteriegruppe(), 2);
        QCOMPARE(g->UserKommentar(), QStringLiteral("links hinten, Tor 2"));
        // The dialog writes the typed group into the list it was given.
        QVERIFY(s.Gruppen.contains(QStringLiteral("Halle 3")));
        QVERIFY(a.Fehler.isEmpty());
        // The serial was not touched, so no PROGSERIAL line may have been sent.
        QVERIFY(!a.Programmiert(QStringLiteral("S1")));
    }

    // An adapter takes 8 characters, an HFX 12; a longer serial kept from
    // elsewhere is shown whole and, untouched, is no new serial.
    void seriennummernfeld_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("laenge");
        // The maximum length follows the type: 8 for a Compact, 12 for a Power unit; "ABCDEFGHIJ"
        // has 10 characters, more than a Compact's 8, so the field takes its length from the
        // serial to show it whole.
        QTest::newRow("Compact") << "Volmar Compact" << "S1" << 8;
        QTest::newRow("HFX") << "Power unit" << "S1" << 12;
        QTest::newRow("long serial") << "Volmar Compact" << "ABCDEFGHIJ" << 10;
    }
    void seriennummernfeld()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, serial);
        QFETCH(int, laenge);
        Aufbau a;
        TUSBDevice *g = a.Neu(serial, bezeichnung);
        Dialog s(a, *g);
        QCOMPARE(s->Editseriennummer->maxLength(), laenge);
        QCOMPARE(s->Editseriennummer->text(), serial);
        QTest::mouseClick(s->Button2, Qt::LeftButton);
        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(g->SerienNummer(), serial);
        // Ok on an untouched serial field sends nothing and keeps the serial.
        QVERIFY(!a.Programmiert(serial));
        QVERIFY(a.Fehler.isEmpty());
    }

    // The record got a new serial while the dialog was open (from the
    // dialog's own designer, through another properties dialog): the field,
    // untouched, writes nothing back.
    void seriennummerInzwischenGeaendert()
    {
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        Dialog s(a, *g);
        // The record is renamed behind the open dialog, which still shows "S1".
        QVERIFY(a.A.Laderaum().SetzeSeriennummer(*g, QStringLiteral("NEU1")));
        // Earlier sent lines are dropped so the check below sees only what the Ok click sends.
        a.A.Bruecke.VergissGesendetes();
        QTest::mouseClick(s->Button2, Qt::LeftButton);
        QCOMPARE(s->result(), int(QDialog::Accepted));
        // "NEU1" stays: the field, untouched, does not write the old "S1" back.
        QCOMPARE(g->SerienNummer(), QStringLiteral("NEU1"));
        QVERIFY(!a.Programmiert(QStringLiteral("NEU1")));
    }

    // A serial another charger has, or one with blanks, control characters
    // or umlauts, is refused with a message; the rest of the dialog is taken.
    void abgelehnteSeriennummer_data()
    {
        QTest::addColumn<QString>("neu");
        QTest::addColumn<bool>("tippen");
        QTest::addColumn<QString>("meldung");
        // "tippen" is false for the tab and line-end rows: typed as keys these would move focus or
        // press Enter, so setText places them in the field.
        QTest::newRow("another charger's") << "S2" << true << "existiert bereits";
        QTest::newRow("blank") << "AB 12" << true << "ungueltig";
        QTest::newRow("leading blank") << " AB12" << true << "ungueltig";
        QTest::newRow("tab") << "AB\t12" << false << "ungueltig";
        QTest::newRow("line end") << "AB12\n" << false << "ungueltig";
        QTest::newRow("umlaut") << QStringLiteral("\u00c4B12") << true << "ungueltig";
    }
    void abgelehnteSeriennummer()
    {
        QFETCH(QString, neu);
        QFETCH(bool, tippen);
        QFETCH(QString, meldung);
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        // The second charger supplies the serial already in use for the first row.
        a.Neu(QStringLiteral("S2"));
        Dialog s(a, *g);
        if (tippen)
            Tippe(s->Editseriennummer, neu);
        else
            s->Editseriennummer->setText(neu);
        Tippe(s->Editbezeichnung, QStringLiteral("Stapler 3"));
        QTest::mouseClick(s->Button2, Qt::LeftButton);

        // A refused serial does not keep the dialog open; it is still accepted with the other
        // fields.
        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(a.Fehler.size(), 1);
        // On failure the actual message is printed.
        QVERIFY2(a.Fehler.first().contains(meldung), qPrintable(a.Fehler.first()));
        QCOMPARE(g->SerienNummer(), QStringLiteral("S1"));
        QVERIFY(!a.Programmiert(QStringLiteral("S1")));
        QCOMPARE(g->UserBezeichnung(), QStringLiteral("Stapler 3"));
    }

    // Through the tile: the bridge confirms the new serial, the dialog waits
    // busy, then the record is keyed by it everywhere, with the same tiles,
    // and on Yes the device-server connections are renewed.
    void compactMitNeuerSeriennummer()
    {
        Aufbau a;
        TAnwendungsOptionen &o = a.A.Laderaum().Anwendungsoptionen;
        o.USBDurchNerim = false;
        o.USBDeviceListe = {QStringLiteral("127.0.0.1")};
        a.A.Laderaum().OptionenUebernehmen();
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        TUSBDevice *anderes = a.Neu(QStringLiteral("S2"));
        TdeviceFrame *kachel = a.Kachel(g);
        QVERIFY(kachel);
        // The group copy of the tile is remembered to check later that renaming keeps the same
        // objects.
        TdeviceFrame *gruppenkachel = kachel->Gruppenkopie;
        // Opens the charger list so its first row can be checked for the new serial below.
        a.Fenster().VerwalteLadegeraete();
        // Programs started so far are dropped; only the ones the dialog causes are compared below.
        a.A.Starts.clear();

        bool warBeschaeftigt = false;
        BeiOffenemDialog<TSetting>([&](TSetting *s) {
            Tippe(s->Editseriennummer, QStringLiteral("NEU1"));
            QTest::mouseClick(s->Button2, Qt::LeftButton);
            // Waiting for the charger: busy, no input, no cancel.
            warBeschaeftigt = s->Beschaeftigt() && s->cursor().shape() == Qt::WaitCursor && !s->Button2->isEnabled()
                              && !s->Editseriennummer->isEnabled();
            // Escape while busy must not close the dialog, which is checked with isVisible next.
            QTest::keyClick(s, Qt::Key_Escape);
            warBeschaeftigt = warBeschaeftigt && s->isVisible();
        });
        kachel->ModifySettings();

        QVERIFY(warBeschaeftigt);
        // The first line sent under the old serial is the PROGSERIAL command carrying "NEU1".
        QCOMPARE(a.A.Bruecke.Gesendet(QStringLiteral("S1")).value(0), QStringLiteral(":PIPE:PROGSERIAL:\tNEU1\t001"));
        QCOMPARE(g->SerienNummer(), QStringLiteral("NEU1"));
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("NEU1")), g);
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("S1")), nullptr);
        // The bridge is reopened under the new serial.
        QCOMPARE(a.A.Bruecke.Oeffnungen().last().Serial, QStringLiteral("NEU1"));
        QCOMPARE(a.Fragen.size(), 1);
        QVERIFY(a.Fragen.first().contains(QLatin1String("USB Verbindung getrennt")));
        // Yes to the question disconnects with "/D" and then reconnects with "/C", both for the
        // configured address, in that order.
        QCOMPARE(a.A.Starts, (QList<QStringList>{{"NrConnectDev", "/D", "/I127.0.0.1"},
                                                 {"NrConnectDev", "/C", "/I127.0.0.1"}}));

        // The same tiles, showing the new serial; the other charger untouched.
        QCOMPARE(a.Fenster().Frameverwalter().GetFrame(g), kachel);
        QCOMPARE(kachel->Gruppenkopie, gruppenkachel);
        // Still two tiles: the rename reuses the existing one instead of adding another.
        QCOMPARE(a.Fenster().Frameverwalter().FrameList.size(), 2);
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Seriennummer)->text(), QStringLiteral("SNr.: NEU1"));
        QCOMPARE(anderes->SerienNummer(), QStringLiteral("S2"));
        QCOMPARE(a.Fenster().Verwaltung().VorhandenListe->topLevelItem(0)->text(1), QStringLiteral("NEU1"));

        // The settings file written after the rename lists "NEU1" first and holds no section under
        // the old key "Ladegeraet_S1".
        const TEinstellungsDokument xml = TEinstellungsDokument::AusDatei(a.A.Settingsdatei());
        QCOMPARE(LeseEinstellungString(xml, QStringLiteral("Seriennummerauflistung"),
                                       QStringLiteral("Seriennummer0"), {}),
                 QStringLiteral("NEU1"));
        QString wert;
        QVERIFY(!SucheEinstellung(xml, QStringLiteral("Ladegeraet_S1"), QStringLiteral("UserBezeichnung"), wert));
    }

    // A bridge that never confirms: the old serial stays everywhere, no
    // question, no new bridge, no message; the other fields are taken.
    void ohneAntwort()
    {
        Aufbau a;
        a.Programmierbar = false;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        // A queue entry in battery group 3 is made to check it keeps the old serial when the write
        // fails.
        g->SetzeBatteriegruppe(3);
        a.A.Laderaum().AddCharger2RanqueueList(*g);
        // Openings counted before, so any reopening caused by the dialog would show as a larger
        // count.
        const int oeffnungen = int(a.A.Bruecke.Oeffnungen().size());
        Dialog s(a, *g);
        Tippe(s->Editseriennummer, QStringLiteral("NEU1"));
        Tippe(s->Editbezeichnung, QStringLiteral("Stapler 4"));
        QTest::mouseClick(s->Button2, Qt::LeftButton);
        // Right after Ok the dialog is waiting for the confirmation that never comes; the wait
        // below returns once it gives up.
        QVERIFY(s->Beschaeftigt());
        QVERIFY(WartetAufEnde(*s.S));

        QCOMPARE(s->result(), int(QDialog::Accepted));
        // The PROGSERIAL line was sent under "S1" but, without a reply, the record, its
        // connection, lookup and queue all keep "S1".
        QVERIFY(a.Programmiert(QStringLiteral("S1")));
        QCOMPARE(g->SerienNummer(), QStringLiteral("S1"));
        QCOMPARE(g->Verbindung().SerienNummer(), QStringLiteral("S1"));
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("S1")), g);
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("NEU1")), nullptr);
        QCOMPARE(int(a.A.Bruecke.Oeffnungen().size()), oeffnungen);
        QCOMPARE(a.A.Laderaum().Ranqueue().Warteschlange(3), QStringList{QStringLiteral("S1")});
        QVERIFY(a.Fragen.isEmpty());
        QVERIFY(a.Fehler.isEmpty());
        QCOMPARE(g->UserBezeichnung(), QStringLiteral("Stapler 4"));
    }

    // An HFX takes its serial with "?194": the record gets the one the
    // charger reports, padded to twelve; no question about the USB link.
    void hfx_data()
    {
        QTest::addColumn<bool>("antwortet");
        QTest::addColumn<QString>("ergebnis");
        QTest::newRow("stored") << true << "000000004711";
        QTest::newRow("no answer") << false << "HFX00001";
    }
    void hfx()
    {
        QFETCH(bool, antwortet);
        QFETCH(QString, ergebnis);
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("HFX00001"), QStringLiteral("Power unit"));
        auto skript = a.A.Bruecke.Antwort;
        // A "?194" line is answered by echoing the 12 characters after the prefix in a 194 reply,
        // or not at all. Typing "4711" sends "?194000000004711", padded with eight zeros to
        // twelve, so the echo "000000004711" becomes the serial; without a reply "HFX00001" stays.
        a.A.Bruecke.Antwort = [skript, antwortet](const QString &serial, const QString &zeile) {
            if (zeile.startsWith(QLatin1String("?194")))
                return antwortet ? QStringList{Antwortzeile(QStringLiteral("194"), zeile.mid(4, 12))} : QStringList();
            return skript(serial, zeile);
        };
        Dialog s(a, *g);
        Tippe(s->Editseriennummer, QStringLiteral("4711"));
        QTest::mouseClick(s->Button2, Qt::LeftButton);
        QVERIFY(WartetAufEnde(*s.S));

        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(a.A.Bruecke.Gesendet(QStringLiteral("HFX00001")).value(0), MitPruefsumme(u"?194000000004711"));
        QCOMPARE(g->SerienNummer(), ergebnis);
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(ergebnis), g);
        QVERIFY(a.Fragen.isEmpty());
        // An HFX is never sent PROGSERIAL; its serial goes only through "?194".
        QVERIFY(!a.Programmiert(QStringLiteral("HFX00001")));
    }

    // A ready charger moved to another battery group goes to the end of that
    // group's queue; one whose group stays keeps its place.
    void batteriegruppe_data()
    {
        QTest::addColumn<int>("neueGruppe");
        QTest::addColumn<QStringList>("gruppe1");
        QTest::addColumn<QStringList>("gruppe2");
        QTest::newRow("moved") << 2 << QStringList{"S2"} << QStringList{"S3", "S1"};
        QTest::newRow("kept") << 1 << QStringList{"S1", "S2"} << QStringList{"S3"};
    }
    void batteriegruppe()
    {
        QFETCH(int, neueGruppe);
        QFETCH(QStringList, gruppe1);
        QFETCH(QStringList, gruppe2);
        Aufbau a;
        TLaderaum &l = a.A.Laderaum();
        TUSBDevice *g = nullptr;
        // S1 and S2 in group 1, S3 in group 2, each marked green and queued in this order; g is
        // S1, the first one made.
        for (const auto &[serial, gruppe] : {std::pair{"S1", 1}, std::pair{"S2", 1}, std::pair{"S3", 2}}) {
            TUSBDevice *neu = a.Neu(QLatin1String(serial));
            neu->SetzeBatteriegruppe(gruppe);
            neu->SetzeAmpelgreen(true);
            l.AddCharger2RanqueueList(*neu);
            g = g ? g : neu;
        }
        Dialog s(a, *g);
        // The combo starts at index 1, S1's group, so neueGruppe - 1 presses of Down reach it: one
        // for group 2, none for group 1.
        s->ComboBoxbatteriegruppe->setFocus();
        for (int i = 1; i < neueGruppe; ++i)
            QTest::keyClick(s->ComboBoxbatteriegruppe, Qt::Key_Down);
        // The designation is changed too, so the "kept" row still writes something through Ok.
        Tippe(s->Editbezeichnung, QStringLiteral("Stapler 1"));
        QTest::mouseClick(s->Button2, Qt::LeftButton);

        QCOMPARE(g->Batteriegruppe(), neueGruppe);
        // Moved: S1 leaves group 1, leaving "S2", and is appended after "S3" in group 2. Kept:
        // both queues stay as built.
        QCOMPARE(l.Ranqueue().Warteschlange(1), gruppe1);
        QCOMPARE(l.Ranqueue().Warteschlange(2), gruppe2);
        QVERIFY(a.Fenster().PageControl1().isTabVisible(1));
    }

    // A user group typed that has no page yet gets one when the dialog
    // closes; the group's old page, now empty, goes.
    void neueBenutzergruppe()
    {
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        g->SetzeUserGruppe(QStringLiteral("Halle 1"));
        TdeviceFrame *kachel = a.Kachel(g);
        // Group pages are built so "Halle 1" has a page before the dialog opens.
        a.Fenster().ErzeugeGruppen();
        QVERIFY(a.Fenster().Seiten().SeiteMitTitel(QStringLiteral("Halle 1")) >= 0);

        BeiOffenemDialog<TSetting>([](TSetting *s) {
            s->ComboBoxgruppe->lineEdit()->selectAll();
            QTest::keyClicks(s->ComboBoxgruppe, QStringLiteral("Halle 3"));
            QTest::mouseClick(s->Button2, Qt::LeftButton);
        });
        kachel->ModifySettings();

        const int seite = a.Fenster().Seiten().SeiteMitTitel(QStringLiteral("Halle 3"));
        QVERIFY(seite >= 0);
        // The tile's group copy now sits inside the scroll box of the new page.
        QCOMPARE(kachel->Gruppenkopie->parentWidget(), a.Fenster().Seiten().ScrollBox(seite)->Inhalt());
        // -1 means no page has that title any more.
        QCOMPARE(a.Fenster().Seiten().SeiteMitTitel(QStringLiteral("Halle 1")), -1);
    }

    // Another picture is taken in the size the old one had.
    void bildgroesseBleibt_data()
    {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<int>("zeile"); // in the list
        QTest::addColumn<QString>("neu"); // file name, "" for none
        // "zeile" 1 is "CompactDisplay_small.gif"; with an old "_large.gif" picture the stored
        // file is "CompactDisplay_large.gif", that is, the small name with the old size's suffix.
        // Row 0, "Kein Bild anzeigen", stores nothing.
        QTest::newRow("large") << "_large.gif" << 1 << "CompactDisplay_large.gif";
        QTest::newRow("medium") << "_medium.gif" << 1 << "CompactDisplay_medium.gif";
        QTest::newRow("small") << "_small.gif" << 1 << "CompactDisplay_small.gif";
        QTest::newRow("no picture") << "_large.gif" << 0 << "";
    }
    void bildgroesseBleibt()
    {
        QFETCH(QString, alt);
        QFETCH(int, zeile);
        QFETCH(QString, neu);
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        a.A.Polle(g); // a Compact's folder follows its variant
        g->SetzeUserBild(Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact"), alt));
        // A group-tile picture is set to check the dialog leaves it unchanged.
        g->SetzeUserbildGruppe(QStringLiteral("/gruppe/Compact_small.gif"));
        Dialog s(a, *g);
        QCOMPARE(Zeilen(s->BilderListBox),
                 (QStringList{"Kein Bild anzeigen", "CompactDisplay_small.gif", "Compact_small.gif"}));
        // Row 2, "Compact_small.gif", is preselected because it matches the current picture,
        // whichever size that picture has.
        QCOMPARE(s->BilderListBox->currentRow(), 2);
        QVERIFY(!s->previewimage->Bild().isNull());

        KlickeZeile(s->BilderListBox, zeile);
        // Only row 0 leaves the preview empty.
        QCOMPARE(s->previewimage->Bild().isNull(), zeile == 0);
        QTest::mouseClick(s->Button2, Qt::LeftButton);

        QCOMPARE(g->UserBild(), neu.isEmpty() ? QString() : s->Bilderordner() + neu);
        QCOMPARE(g->UserbildGruppe(), QStringLiteral("/gruppe/Compact_small.gif"));
    }

    // The list holds the small pictures of the type's folder; a missing
    // folder lists none, a file that is no picture previews nothing but is
    // taken all the same, and an unknown type lists "Pictures" itself. The
    // group tile's picture is left to the designer.
    void bilderordner_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QStringList>("liste");
        QTest::newRow("Compact") << "Volmar Compact"
                                 << QStringList{"Kein Bild anzeigen", "A_small.gif", "B_small.gif"};
        QTest::newRow("unknown type") << "Irgendwas" << QStringList{"Kein Bild anzeigen", "X_small.gif"};
        QTest::newRow("missing folder") << "Volmar HF" << QStringList{"Kein Bild anzeigen"};
    }
    void bilderordner()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QStringList, liste);
        // A temporary program folder whose "Pictures" subfolder the test fills itself.
        TempUmgebung programm;
        const QDir bilder(programm.datei(QStringLiteral("Pictures")));
        QVERIFY(QDir().mkpath(bilder.filePath(QStringLiteral("Volmar Compact"))));
        const QString echt =
            Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact"), QStringLiteral("_small.gif"));
        // "A_small.gif" is listed; "A_large.gif" is not, since only small pictures appear;
        // "X_small.gif" sits directly in "Pictures" for the unknown type.
        QVERIFY(QFile::copy(echt, bilder.filePath(QStringLiteral("Volmar Compact/A_small.gif"))));
        QVERIFY(QFile::copy(echt, bilder.filePath(QStringLiteral("Volmar Compact/A_large.gif"))));
        QVERIFY(QFile::copy(echt, bilder.filePath(QStringLiteral("X_small.gif"))));
        // Text files: "B_small.gif" is listed but shows no preview, while "notiz.txt" and
        // "C_small.png" do not appear in the expected list.
        for (const char *name :
             {"Volmar Compact/B_small.gif", "Volmar Compact/notiz.txt", "Volmar Compact/C_small.png"}) {
            QFile datei(bilder.filePath(QLatin1String(name)));
            QVERIFY(datei.open(QIODevice::WriteOnly));
            datei.write("kein Bild\n");
        }
        Aufbau a(programm.pfad());
        TUSBDevice *g = a.Neu(QStringLiteral("S1"), bezeichnung);
        a.A.Polle(g);
        Dialog s(a, *g);
        QCOMPARE(Zeilen(s->BilderListBox), liste);
        // No picture was set, so "Kein Bild anzeigen" is selected.
        QCOMPARE(s->BilderListBox->currentRow(), 0);

        // Each picture row is clicked in turn; only "B_small.gif", which holds text, gives an
        // empty preview.
        for (int zeile = 1; zeile < s->BilderListBox->count(); ++zeile) {
            KlickeZeile(s->BilderListBox, zeile);
            const bool keinBild = s->BilderListBox->item(zeile)->text() == QLatin1String("B_small.gif");
            QCOMPARE(s->previewimage->Bild().isNull(), keinBild);
        }
        QTest::mouseClick(s->Button2, Qt::LeftButton);
        // The last row clicked is the one stored; for a Compact that is "B_small.gif", taken
        // although it is no picture. With only row 0 the picture stays empty.
        const QString erwartet = liste.size() > 1 ? s->Bilderordner() + liste.last() : QString();
        QCOMPARE(g->UserBild(), erwartet);
        QCOMPARE(g->UserbildGruppe(), QString());
    }

    // The charger is deleted while its dialog is open (or its designer, or
    // while its new serial is being written): the dialog closes unconfirmed,
    // nothing crashes, the other charger and its tiles stay.
    void ladegeraetVerschwindet_data()
    {
        QTest::addColumn<QString>("wann");
        QTest::newRow("properties open") << "offen";
        QTest::newRow("serial being written") << "programmierung";
        QTest::newRow("designer open") << "designer";
    }
    void ladegeraetVerschwindet()
    {
        QFETCH(QString, wann);
        Aufbau a;
        // The new serial is never confirmed, so in "programmierung" the dialog is still busy when
        // the charger goes.
        a.Programmierbar = false;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        TUSBDevice *anderes = a.Neu(QStringLiteral("S2"));
        TdeviceFrame *kachel = a.Kachel(g);
        QVERIFY(kachel);
        // Turns null once the dialog object is deleted.
        QPointer<QDialog> gesehen;
        int haengengeblieben = 0;

        // A dialog that stayed open would hang the test: it is closed after
        // a generous while and counted.
        auto loesche = [&a, kachel, &haengengeblieben](QDialog *dialog) {
            // Deleting the tile removes the charger behind the open dialog.
            a.Fenster().KillDeviceFrame(kachel);
            // The dialog is the timer's context, so the timer is dropped with the dialog and fires
            // only if it is still there after 20 seconds.
            QTimer::singleShot(20000, dialog, [dialog, &haengengeblieben] {
                ++haengengeblieben;
                dialog->done(QDialog::Rejected);
            });
        };
        if (wann == QLatin1String("designer")) {
            BeiOffenemDialog<Tdesigner>([&](Tdesigner *d) {
                gesehen = d;
                loesche(d);
            });
            kachel->OeffneDesigner();
        } else {
            BeiOffenemDialog<TSetting>([&](TSetting *s) {
                gesehen = s;
                if (wann == QLatin1String("programmierung")) {
                    Tippe(s->Editseriennummer, QStringLiteral("NEU1"));
                    QTest::mouseClick(s->Button2, Qt::LeftButton);
                }
                loesche(s);
            });
            kachel->ModifySettings();
        }
        // Whatever is still pending is processed before the checks.
        FensterAufbau::Verarbeite();

        // Zero means every dialog closed on its own, without the timer.
        QCOMPARE(haengengeblieben, 0);
        QVERIFY(gesehen.isNull()); // closed and gone with Execute
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("S1")), nullptr);
        // The serial typed in "programmierung" was never registered either.
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("NEU1")), nullptr);
        QCOMPARE(a.A.Laderaum().FindeLadegeraet(QStringLiteral("S2")), anderes);
        QCOMPARE(a.Fenster().Frameverwalter().FrameList.size(), 1);
        QCOMPARE(a.Fenster().Frameverwalter().GetFrame(anderes)->USBDevice(), anderes);
        QVERIFY(a.Fragen.isEmpty());
    }
};

// Creates the application and runs the private slots, with init before each test function.
QTEST_MAIN(TestEigenschaften)
#include "tst_eigenschaften.moc"

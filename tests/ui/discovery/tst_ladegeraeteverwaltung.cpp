/*
 * Qt Test cases for the charger management dialog of the main window. Each test builds the main
 * window with FensterAufbau, adds chargers with Neu and lets them be taken in with Verarbeite. It
 * then works on the dialog's two tree lists: the upper list for chargers in the user list and the
 * lower one for new chargers. Rows are selected by real mouse clicks and adoption uses a synthetic
 * drag enter and drop. The shared context menu is read as a map from text to action, so enabled
 * states can be checked and actions triggered. Results are checked in the lists, the charger
 * objects, the frame manager's tiles and the settings file written when the window goes away.
 */
#include "discovery/ladegeraeteverwaltung.h"
#include "display/designfenster.h"
#include "display/devicefram.h"
#include "display/formsettings.h"
#include "display/frameverwalter.h"
#include "settings/einstellungsdokument.h"
#include "ui/fensteraufbau.h"
#include "ui/modalhilfe.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMimeData>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Reads one column of every top-level row in display order, so a column can be compared as a
// whole.
QStringList Spalte(QTreeWidget *liste, int spalte)
{
    QStringList werte;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        werte << liste->topLevelItem(i)->text(spalte);
    return werte;
}

// Maps action text to action over the menu and one level of submenus; QHash::insert lets a later
// action with the same text replace an earlier one, and value() on a missing text gives a null
// pointer.
QHash<QString, QAction *> Eintraege(QMenu *menue)
{
    QHash<QString, QAction *> alle;
    for (QAction *a : menue->actions()) {
        alle.insert(a->text(), a);
        if (a->menu())
            for (QAction *b : a->menu()->actions())
                alle.insert(b->text(), b);
    }
    return alle;
}

// Clicks the centre of the row's rectangle on the viewport, so selection goes through the view's
// normal mouse handling; zeile must name an existing row.
void Waehle(QTreeWidget *liste, int zeile)
{
    const QRect rechteck = liste->visualItemRect(liste->topLevelItem(zeile));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, rechteck.center());
}

// A drag of `serial` from the lower list released over the upper one.
void LasseFallen(TLadegeraeteliste *ziel, const QString &serial)
{
    // The data carry only the UTF-8 serial, under the list's own MIME type.
    QMimeData daten;
    daten.setData(QLatin1String(TLadegeraeteliste::Mimetyp), serial.toUtf8());
    const QPoint stelle = ziel->viewport()->rect().center();
    QDragEnterEvent betreten(stelle, Qt::CopyAction | Qt::MoveAction, &daten, Qt::LeftButton, {});
    QApplication::sendEvent(ziel->viewport(), &betreten);
    // On failure QVERIFY records it and returns from this helper, so no drop is sent when the list
    // refuses the enter event.
    QVERIFY(betreten.isAccepted());
    QDropEvent fallen(QPointF(stelle), Qt::CopyAction | Qt::MoveAction, &daten, Qt::LeftButton, {});
    QApplication::sendEvent(ziel->viewport(), &fallen);
}

} // namespace

// The charger management dialog: both lists, adoption by drag and drop, the
// shared menu and its rules, deletion of a charger that has no visible tile.
class TestVerwaltung : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test, so each starts with a German default locale whatever the
    // machine's setting is.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void listenUndUebernahmePerDragUndDrop()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        // A1 is put in the user list with a user name, so it appears above with that name in
        // column 2; N1 and N2 are only found and land in the lower list.
        TUSBDevice *alt = a.Neu(QStringLiteral("A1"));
        alt->SetzeInUserListe(true);
        alt->SetzeUserBezeichnung(QStringLiteral("Stapler 1"));
        a.Neu(QStringLiteral("N1"), QStringLiteral("Volmar HF"));
        a.Neu(QStringLiteral("N2"));
        // Verarbeite runs before the dialog opens, so the lists are built from the chargers just
        // added.
        FensterAufbau::Verarbeite();

        TFormladegeraeteverwaltung &v = f.Verwaltung();
        v.show();
        QCOMPARE(v.VorhandenListe->headerItem()->text(6), QStringLiteral("Verbindungsstatus"));
        QCOMPARE(v.VorhandenListe->columnWidth(2), 200);
        QCOMPARE(Spalte(v.VorhandenListe, 0), QStringList{QStringLiteral("1")});
        QCOMPARE(Spalte(v.VorhandenListe, 2), QStringList{QStringLiteral("Stapler 1")});
        QCOMPARE(Spalte(v.NeuListe, 0), (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
        QCOMPARE(Spalte(v.NeuListe, 2), (QStringList{QStringLiteral("Volmar HF"), QStringLiteral("Volmar Compact")}));
        QCOMPARE(Spalte(v.NeuListe, 5), (QStringList{QStringLiteral("Aktiv"), QStringLiteral("Aktiv")}));

        // Logged out, adopting still works: the second new charger, dropped.
        QVERIFY(!f.Angemeldet());
        // Row 1 below is N2; the drop needs a selection in the lower list, as the next case shows.
        Waehle(v.NeuListe, 1);
        LasseFallen(v.VorhandenListe, QStringLiteral("N2"));
        // The adopted charger is appended after A1, and column 0 numbers the rows from 1.
        QCOMPARE(Spalte(v.VorhandenListe, 1), (QStringList{QStringLiteral("A1"), QStringLiteral("N2")}));
        QCOMPARE(Spalte(v.VorhandenListe, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(Spalte(v.NeuListe, 0), QStringList{QStringLiteral("N1")});
        TUSBDevice *n2 = a.Laderaum().FindeLadegeraet(QStringLiteral("N2"));
        QVERIFY(n2->InUserListe());
        // The adopted charger's tile and its group copy are both shown at once.
        TdeviceFrame *kachel = f.Frameverwalter().GetFrame(n2);
        QVERIFY(!kachel->isHidden());
        QVERIFY(!kachel->Gruppenkopie->isHidden());

        // Nothing selected below: a drop changes nothing.
        v.NeuListe->clearSelection();
        // With no selection the drop adopts nothing, even though the dragged data name N1.
        LasseFallen(v.VorhandenListe, QStringLiteral("N1"));
        QCOMPARE(v.VorhandenListe->topLevelItemCount(), 2);
        QVERIFY(!a.Laderaum().FindeLadegeraet(QStringLiteral("N1"))->InUserListe());

        // It is saved with the next save.
        a.Fenster.reset();
        const auto dokument = TEinstellungsDokument::AusDatei(a.Settingsdatei());
        QVERIFY(LeseEinstellungBoolean(dokument, QStringLiteral("Ladegeraet_N2"), QStringLiteral("InUserListe"), false));
        QVERIFY(!LeseEinstellungBoolean(dokument, QStringLiteral("Ladegeraet_N1"), QStringLiteral("InUserListe"), true));
    }

    void menueRegeln()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        a.Neu(QStringLiteral("C1"))->SetzeInUserListe(true);
        a.Neu(QStringLiteral("H1"), QStringLiteral("Volmar HF"));
        FensterAufbau::Verarbeite();
        TFormladegeraeteverwaltung &v = f.Verwaltung();
        v.show();

        // Nothing selected: every action is off.
        auto e = Eintraege(v.PopupMenue(v.VorhandenListe));
        QVERIFY(!e.value("Ladegeraet loeschen")->isEnabled());
        QVERIFY(!e.value("Ladegeraet identifizieren")->isEnabled());
        QVERIFY(!v.AmpletestDevice);

        // Logged out: no lamp test, no deletion.
        Waehle(v.VorhandenListe, 0);
        e = Eintraege(v.PopupMenue(v.VorhandenListe));
        QCOMPARE(v.AmpletestDevice, a.Laderaum().FindeLadegeraet(QStringLiteral("C1")));
        QVERIFY(v.PopupFrame);
        QVERIFY(!e.value("Ladegeraet loeschen")->isEnabled());
        QVERIFY(!e.value("Ladegeraet identifizieren")->isEnabled());
        QVERIFY(!e.value("Eigenschaften")->isEnabled());
        QVERIFY(!e.value("Designer")->isEnabled());

        // Logged in, an adopted charger gets properties, designer, deletion and identification; of
        // the lamp tests C1 gets "Wartungsfrei" and "Alles aus" but not "Orange".
        f.SetzeAngemeldet(true);
        e = Eintraege(v.PopupMenue(v.VorhandenListe));
        QVERIFY(e.value("Eigenschaften")->isEnabled());
        QVERIFY(e.value("Designer")->isEnabled());
        QVERIFY(e.value("Ladegeraet loeschen")->isEnabled());
        QVERIFY(e.value("Ladegeraet identifizieren")->isEnabled());
        QVERIFY(e.value("Ampeltest Wartungsfrei")->isEnabled());
        QVERIFY(e.value("Ampeltest Alles aus")->isEnabled());
        QVERIFY(!e.value("Ampeltest Orange")->isEnabled());

        // For H1 in the lower list the lamp tests swap: "Orange" on, "Wartungsfrei" off.
        Waehle(v.NeuListe, 0);
        e = Eintraege(v.PopupMenue(v.NeuListe));
        QVERIFY(!e.value("Ampeltest Wartungsfrei")->isEnabled());
        QVERIFY(e.value("Ampeltest Orange")->isEnabled());
        // A charger not adopted has no design and no properties yet.
        QVERIFY(!e.value("Eigenschaften")->isEnabled());
        QVERIFY(!e.value("Designer")->isEnabled());
    }

    // "Eigenschaften" and "Designer" open the dialogs of the chosen charger's
    // tile, once the menu has gone.
    void dialogeDerKachel()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        a.Neu(QStringLiteral("C1"))->SetzeInUserListe(true);
        TUSBDevice *zweites = a.Neu(QStringLiteral("C2"));
        zweites->SetzeInUserListe(true);
        FensterAufbau::Verarbeite();
        f.SetzeAngemeldet(true);
        TFormladegeraeteverwaltung &v = f.Verwaltung();
        v.show();
        // Row 1 is C2, so the dialogs must show the second charger, not the first.
        Waehle(v.VorhandenListe, 1);

        QStringList gezeigt;
        // The handler is set up before the action is triggered, so it is waiting when the dialog
        // opens; it records what it saw and closes the dialog, and qWaitFor waits up to 30 s for
        // that.
        BeiOffenemDialog<TSetting>([&gezeigt](TSetting *s) {
            gezeigt << s->Editseriennummer->text();
            QTest::mouseClick(s->Button1, Qt::LeftButton);
        });
        Eintraege(v.PopupMenue(v.VorhandenListe)).value("Eigenschaften")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return gezeigt.size() == 1; }, 30000));
        BeiOffenemDialog<Tdesigner>([&gezeigt](Tdesigner *d) {
            gezeigt << d->Label(&TAngezeigteWerte::Name)->objectName();
            QTest::mouseClick(d->Buttoncancel, Qt::LeftButton);
        });
        Eintraege(v.PopupMenue(v.VorhandenListe)).value("Designer")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return gezeigt.size() == 2; }, 30000));
        // The properties dialog showed C2's serial, and the designer's name label is the object
        // called "Labelname".
        QCOMPARE(gezeigt, (QStringList{"C2", "Labelname"}));
    }

    void neuesLoeschenUndWiederFinden()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        a.Neu(QStringLiteral("N1"));
        FensterAufbau::Verarbeite();
        f.SetzeAngemeldet(true);
        TFormladegeraeteverwaltung &v = f.Verwaltung();
        v.show();
        QStringList fragen;
        // Replacing JaNeinFrage answers yes without a message box and records title and text
        // joined by '|'.
        f.JaNeinFrage = [&](const QString &titel, const QString &text) {
            fragen << titel + QLatin1Char('|') + text;
            return true;
        };
        Waehle(v.NeuListe, 0);
        Eintraege(v.PopupMenue(v.NeuListe)).value("Ladegeraet loeschen")->trigger();
        QCOMPARE(fragen, QStringList{QStringLiteral(
                             "Bitte bestaetigen.|Dass Ladegeraet wird unwiederruflich geloscht. Sind Sie sicher ?")});
        // Deletion completes later, so the test polls up to 10 s until the charger is gone;
        // a.Bruecke must then have been sent the shutdown command for N1.
        QTRY_VERIFY_WITH_TIMEOUT(!a.Laderaum().FindeLadegeraet(QStringLiteral("N1")), 10000);
        QVERIFY(a.Bruecke.Gesendet(QStringLiteral("N1")).contains(QStringLiteral(":PIPE:SHUTDOWN")));
        QCOMPARE(v.NeuListe->topLevelItemCount(), 0);
        // A charger never adopted leaves no tile behind, so the frame list is empty.
        QVERIFY(f.Frameverwalter().FrameList.isEmpty());

        // Still plugged in: two scans later it is listed as new again.
        a.Neu(QStringLiteral("N1"));
        FensterAufbau::Verarbeite();
        QCOMPARE(Spalte(v.NeuListe, 0), QStringList{QStringLiteral("N1")});
    }
};

QTEST_MAIN(TestVerwaltung)
#include "tst_ladegeraeteverwaltung.moc"

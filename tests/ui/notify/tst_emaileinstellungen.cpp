/*
 * Tests the mail events dialog through real mouse and key input, with German captions. A helper
 * fills the options so that each event's recipients carry that event's own name and the active
 * flags alternate. A fixture replaces the input box and the message calls with scripted lists. The
 * tests check the groups and rows against a fixed table and that every caption fits. They check
 * that double clicks on recipient cells change only the dialog until "Ok", and that a refused
 * address is reported and not taken. They also check that Escape discards edits and that header
 * clicks report the column number without sorting.
 */
#include "notify/clsemailsendsettings.h"
#include "util/uebersetzung.h"

#include "fixtures/tempumgebung.h"

#include <QtTest>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace corvane;

namespace {

// Every event carries its own name, so a row shows whose data it holds.
TAnwendungsOptionen Namensoptionen()
{
    TAnwendungsOptionen o;
    // The flag flips before each assignment, so the first event is active, the second inactive,
    // and so on.
    bool aktiv = false;
    for (const TEmailEreignisFeld &e : EmailEreignisFelder) {
        // The pointer to member picks each event out of EmailEreignisse in the order of
        // EmailEreignisFelder.
        TEMailEreignis &ereignis = o.EmailEreignisse.*(e.Feld);
        ereignis.Aktiv = aktiv = !aktiv;
        ereignis.Empfaenger1 = QLatin1String(e.Name) + QStringLiteral("@eins.test");
        ereignis.Empfaenger2 = QLatin1String(e.Name) + QStringLiteral("@zwei.test");
    }
    return o;
}

// A double click as the platform delivers it: press, release, double click, release.
void Doppelt(QWidget *ziel, const QPoint &stelle)
{
    // The click gives the press and release, and mouseDClick adds the double click. The last
    // release closes the sequence.
    QTest::mouseClick(ziel, Qt::LeftButton, {}, stelle);
    QTest::mouseDClick(ziel, Qt::LeftButton, {}, stelle);
    QTest::mouseRelease(ziel, Qt::LeftButton, {}, stelle);
}

// What a cell needs beside its text: the check box and the item margins.
int Markenplatz(QWidget *liste)
{
    const QStyle *stil = liste->style();
    // The reserve is the indicator width plus three times the focus margin plus one. For example,
    // a 13 px indicator with a 2 px margin gives 13 + 3 × 3 = 22 px.
    return stil->pixelMetric(QStyle::PM_IndicatorWidth) + 3 * (stil->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
}

QString NameVon(QTreeWidgetItem *zeile) { return zeile->text(1).section(QLatin1Char('@'), 0, 0); }

// The events dialog, filled and shown, with a scripted input box and messages.
struct Offen {
    explicit Offen(TAnwendungsOptionen &optionen)
    {
        // Every question is logged as "title|question|current text". With no scripted input left,
        // the box counts as cancelled; otherwise the next input replaces the text.
        Fenster.SetzeEingabe([this](QWidget *, const QString &titel, const QString &frage, QString &text) {
            Fragen << titel + QLatin1Char('|') + frage + QLatin1Char('|') + text;
            if (Eingaben.isEmpty())
                return false;
            text = Eingaben.takeFirst();
            return true;
        });
        // Only the message text is logged, and no box is shown.
        Fenster.SetzeHinweis([this](QWidget *, const QString &, const QString &text) { Hinweise << text; });
        Fenster.Fuelle(optionen);
        Fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Fenster));
    }

    QRect Rechteck(int zeile, int spalte)
    {
        QTreeWidget *liste = Fenster.ListViewemail;
        // Scrolling first makes the cell's visual rectangle lie in the viewport where clicks land.
        liste->scrollToItem(Fenster.Zeile(zeile));
        return liste->visualRect(liste->indexFromItem(Fenster.Zeile(zeile), spalte));
    }
    QPoint Zelle(int zeile, int spalte) { return Rechteck(zeile, spalte).center(); }
    void Doppelklick(int zeile, int spalte)
    {
        // The double click goes to the viewport, because that widget receives the tree's mouse
        // events.
        Doppelt(Fenster.ListViewemail->viewport(), Zelle(zeile, spalte));
    }

    TEmaileinstellungen Fenster;
    QStringList Fragen, Eingaben, Hinweise;
};

} // namespace

// The mail events dialog with real clicks and keys.
class TestEmaileinstellungen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The translation catalog is loaded in German so that the captions match the table below.
        SetzeKatalogOrdner(test::BinOrdner() + QStringLiteral("/translations"));
        Spracheeinstellen(QStringLiteral("de"));
    }

    // The 36 rows stand in their groups, in the order the user sees, each
    // showing its own event; "Ok" without changes writes back what was there.
    void zeilenInIhrenGruppen()
    {
        // Expected groups in screen order, each with its rows as "caption:event".
        struct TErwartet {
            const char *Gruppe;
            QStringList Zeilen; // caption:event
        };
        const TErwartet erwartet[] = {
            {"Corvane Ereignisse",
             {"Start Corvane:Corvane_Start", "Ende Corvane:Corvane_Ende", "User angemeldet:Corvane_Login",
              "User abgemeldet:Corvane_Logout"}},
            {"Ampelereignisse",
             {"Ampel Aus:Ampel_Aus", "Ampel Gelb:Ampel_Gelb", "Ampel Gruen:Ampel_Gruen", "Ampel Rot:Ampel_Rot",
              "Ampel Orange:Ampel_Orange", "Ampel Wartungsfrei:Ampel_Wartungsfrei"}},
            {"Volmar Ereignisse",
             {"Warte auf Batterie:Event_WarteaufBatterie",
              "Einschaltverzoegerung:Event_Einschaltverzoegerung",
              "Anfangsblinken:Event_Anfangsblinken",
              "Sulfatationszeit:Event_Sulfatationszeit",
              "Hauptladung:Event_Hauptladung",
              "Nachladung:Event_Nachladung",
              "Puls-Pause:Event_PulsPause",
              "Puls-Phase:Event_PulsPhase",
              "Ladeende:Event_Ladeende",
              "Konservierungsladung:Event_Konservierungsladung",
              "Geraetestoerung:Event_Geraetestoerung",
              "Ladeunterbrechung:Event_Ladeunterbrechung",
              "Testbetrieb:Event_Testbetrieb",
              "Kalibriermodus:Event_Kalibriermodus",
              "Nicht initialisiert:Event_Nichtinitialisiert",
              "Ladeunterbrechung Funk:Event_LadeunterbrechungFunk",
              "Ausgleichsladenpause:Event_Ausgleichsladenpause",
              "Ausgleichsladen:Event_Ausgleichsladen",
              "Quickcharge Pause Hauptladung:Event_QuickchargePauseHauptladung",
              "Quickcharge Pause Nachladen:Event_QuickchargePauseNachladen",
              "Suche Akkulink:Event_SucheAkkulink",
              "Suche Akkulink Ende:Event_SucheAkkulinkEnde",
              "Unbekannter Zustand:Event_UnbekannterZustand",
              "Elektrolystand nicht in Ordnung:Event_Elektrolytfehler"}},
            {"Verbindungsereignisse",
             {"Verbindung hergestellt:VerbindungHergestellt", "Verbindung verloren:VerbindungVerloren"}},
        };
        // The original record stays constant for comparison, and the dialog gets a copy to write
        // into.
        const TAnwendungsOptionen vorher = Namensoptionen();
        TAnwendungsOptionen optionen = vorher;
        Offen d(optionen);
        QTreeWidget *liste = d.Fenster.ListViewemail;
        QCOMPARE(d.Fenster.windowTitle(), QStringLiteral("Emaileinstellungen"));
        QCOMPARE(liste->headerItem()->text(0), QStringLiteral("Ereignis"));
        QCOMPARE(liste->headerItem()->text(2), QStringLiteral("Emailempfaenger 2"));
        // Four groups sit at the top level, holding 4 + 6 + 24 + 2 = 36 rows.
        QCOMPARE(liste->topLevelItemCount(), 4);
        int zeilen = 0;
        for (int g = 0; g < 4; ++g) {
            QTreeWidgetItem *kopf = liste->topLevelItem(g);
            QCOMPARE(kopf->text(0), QLatin1String(erwartet[g].Gruppe));
            QVERIFY(kopf->isExpanded());
            QStringList gesehen;
            for (int i = 0; i < kopf->childCount(); ++i) {
                QTreeWidgetItem *zeile = kopf->child(i);
                gesehen << zeile->text(0) + QLatin1Char(':') + NameVon(zeile);
                // The check box and the second recipient belong to the same event.
                const auto feld = std::find_if(std::begin(EmailEreignisFelder), std::end(EmailEreignisFelder),
                                               [&](const TEmailEreignisFeld &e) { return NameVon(zeile) == e.Name; });
                QVERIFY(feld != std::end(EmailEreignisFelder));
                // A checked row must match the event's active flag, which alternates as
                // Namensoptionen set it.
                QCOMPARE(zeile->checkState(0) == Qt::Checked, (vorher.EmailEreignisse.*(feld->Feld)).Aktiv);
                QCOMPARE(zeile->text(2), NameVon(zeile) + QStringLiteral("@zwei.test"));
                ++zeilen;
            }
            QCOMPARE(gesehen, erwartet[g].Zeilen);
        }
        // Zeile counts rows across all groups, so the total must equal AnzahlZeilen.
        QCOMPARE(zeilen, TEmaileinstellungen::AnzahlZeilen);
        // Every row can be scrolled into view, its caption whole.
        for (int i = 0; i < TEmaileinstellungen::AnzahlZeilen; ++i) {
            QTreeWidgetItem *zeile = d.Fenster.Zeile(i);
            const QRect zelle = d.Rechteck(i, 0);
            QVERIFY2(liste->viewport()->rect().contains(zelle), qPrintable(zeile->text(0)));
            // A caption fits if its text width plus the check box reserve is no wider than its
            // cell.
            QVERIFY2(liste->fontMetrics().horizontalAdvance(zeile->text(0)) + Markenplatz(liste) <= zelle.width(),
                     qPrintable(zeile->text(0)));
        }

        QTest::mouseClick(d.Fenster.ButtonOk, Qt::LeftButton);
        QCOMPARE(d.Fenster.result(), int(QDialog::Accepted));
        // "Ok" with nothing edited writes back a record equal to the original and asks nothing.
        QVERIFY(optionen == vorher);
        QVERIFY(d.Fragen.isEmpty());
    }

    // Double clicks on recipient cells ask for the text; the event name, a
    // group header and the empty area below the rows ask nothing. The record
    // changes only with "Ok".
    void empfaengerBearbeiten()
    {
        TAnwendungsOptionen optionen = Namensoptionen();
        // Row 7 is "Ampel Rot": rows 0 to 3 are the first group, and Aus, Gelb and Gruen take rows
        // 4 to 6.
        optionen.EmailEreignisse.Ampel_Rot.Aktiv = true;
        TAnwendungsOptionen vorher = optionen;
        Offen d(optionen);
        TEmaileinstellungen &f = d.Fenster;

        // A double click on the name column asks nothing.
        d.Doppelklick(7, 0); // "Ampel Rot", its name
        QVERIFY(d.Fragen.isEmpty());

        d.Eingaben << QStringLiteral("Leitstand <leitstand@halle.test>, nacht@halle.test");
        d.Doppelklick(7, 1);
        // The question offers recipient 1's current text, and the answer shows in the cell at
        // once.
        QCOMPARE(d.Fragen, QStringList{"Emailempfaenger|Bitte geben Sie die Mailadresse an|Ampel_Rot@eins.test"});
        QCOMPARE(f.Zeile(7)->text(1), QStringLiteral("Leitstand <leitstand@halle.test>, nacht@halle.test"));
        // The record stays untouched until the dialog is accepted.
        QVERIFY(optionen == vorher);

        d.Eingaben << QString(); // an empty text clears the recipient
        // Row 34 is 4 + 6 + 24, the first row of the last group.
        d.Doppelklick(34, 2);    // "Verbindung hergestellt"
        QCOMPARE(f.Zeile(34)->text(2), QString());
        // No scripted input is left, so the box returns false and the cell keeps its text.
        d.Doppelklick(35, 2); // cancelled: stays
        QCOMPARE(f.Zeile(35)->text(2), QStringLiteral("VerbindungVerloren@zwei.test"));
        // Three questions were asked: the edit of row 7 and the two on rows 34 and 35.
        QCOMPARE(d.Fragen.size(), 3);

        // Unchecking keeps the recipients (Space on the row's name).
        QTest::mouseClick(f.ListViewemail->viewport(), Qt::LeftButton, {}, d.Rechteck(7, 0).topRight() + QPoint(-4, 4));
        QCOMPARE(f.ListViewemail->currentItem(), f.Zeile(7));
        QTest::keyClick(f.ListViewemail, Qt::Key_Space);
        QCOMPARE(f.Zeile(7)->checkState(0), Qt::Unchecked);

        // With the largest group folded away the list has room below its rows.
        QTreeWidgetItem *volmar = f.Gruppe(1);
        volmar->setExpanded(false);
        QTreeWidgetItem *verbindungen = f.Gruppe(3);
        verbindungen->setExpanded(false); // not foldable: stays open
        QVERIFY(verbindungen->isExpanded());
        QTreeWidget *liste = f.ListViewemail;
        const QRect letzte = liste->visualItemRect(f.Zeile(35));
        // The last row ends more than 10 px above the viewport bottom, so a point 8 px below it is
        // empty area.
        QVERIFY(letzte.bottom() + 10 < liste->viewport()->height());
        Doppelt(liste->viewport(), QPoint(letzte.center().x() + 200, letzte.bottom() + 8));
        Doppelt(liste->viewport(), liste->visualItemRect(f.Gruppe(2)).center());
        // Neither the empty area nor the header row added a question.
        QCOMPARE(d.Fragen.size(), 3);

        // Return accepts the dialog.
        QTest::keyClick(&f, Qt::Key_Return);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        const TMoeglicherEmailereignisse &e = optionen.EmailEreignisse;
        QVERIFY(!e.Ampel_Rot.Aktiv);
        QCOMPARE(e.Ampel_Rot.Empfaenger1, QStringLiteral("Leitstand <leitstand@halle.test>, nacht@halle.test"));
        QCOMPARE(e.Ampel_Rot.Empfaenger2, QStringLiteral("Ampel_Rot@zwei.test"));
        QCOMPARE(e.VerbindungHergestellt.Empfaenger2, QString());
        // The original is given exactly the two expected changes, so full equality proves that
        // nothing else changed.
        vorher.EmailEreignisse.Ampel_Rot = e.Ampel_Rot;
        vorher.EmailEreignisse.VerbindungHergestellt.Empfaenger2.clear();
        QVERIFY(optionen == vorher);
    }

    // An address the mail sender would refuse is named in a message and not taken.
    void abgelehnterEmpfaenger()
    {
        TAnwendungsOptionen optionen = Namensoptionen();
        const TAnwendungsOptionen vorher = optionen;
        Offen d(optionen);
        // The addresses are separated by a space instead of a comma. The message must quote the
        // input and mention commas, and the cell keeps its old text.
        d.Eingaben << QStringLiteral("meister@halle.test werkstatt@halle.test");
        d.Doppelklick(0, 2);
        QCOMPARE(d.Hinweise.size(), 1);
        QVERIFY2(d.Hinweise[0].contains(QStringLiteral("\"meister@halle.test werkstatt@halle.test\"")),
                 qPrintable(d.Hinweise[0]));
        QVERIFY(d.Hinweise[0].contains(QStringLiteral("Kommas")));
        QCOMPARE(d.Fenster.Zeile(0)->text(2), QStringLiteral("Corvane_Start@zwei.test"));

        // "Abbruch" (Escape) leaves the record as it was, edits or not.
        d.Eingaben << QStringLiteral("werkstatt@halle.test");
        d.Doppelklick(0, 2);
        // The accepted text shows in the cell, but Escape rejects the dialog, so the record stays
        // as it was.
        QCOMPARE(d.Fenster.Zeile(0)->text(2), QStringLiteral("werkstatt@halle.test"));
        QTest::keyClick(&d.Fenster, Qt::Key_Escape);
        QCOMPARE(d.Fenster.result(), int(QDialog::Rejected));
        QVERIFY(optionen == vorher);
    }

    // A click on a column header shows the column's number and sorts nothing.
    void spaltenkopfZeigtNummer()
    {
        TAnwendungsOptionen optionen = Namensoptionen();
        Offen d(optionen);
        QHeaderView *kopf = d.Fenster.ListViewemail->header();
        // The clicks land in the middle of header sections 2, 0 and 1, in that order.
        for (int spalte : {2, 0, 1})
            QTest::mouseClick(kopf->viewport(), Qt::LeftButton, {},
                              QPoint(kopf->sectionViewportPosition(spalte) + kopf->sectionSize(spalte) / 2,
                                     kopf->height() / 2));
        // Each click reports its column number, in click order.
        QCOMPARE(d.Hinweise, (QStringList{"2", "0", "1"}));
        // Row 0 is still the first child of the first group, so nothing was sorted.
        QCOMPARE(d.Fenster.ListViewemail->topLevelItem(0)->child(0), d.Fenster.Zeile(0));
    }
};

QTEST_MAIN(TestEmaileinstellungen)
#include "tst_emaileinstellungen.moc"

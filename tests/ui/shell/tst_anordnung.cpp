// Arranging tiles in the main window, driven like a user does: mouse events
// through the window (Qt's own hit-test), keys to the focus widget, clicks on
// the tab bar.
#include "display/devicefram.h"
#include "display/farben.h"
#include "display/frameverwalter.h"
#include "display/ranqueueseite.h"
#include "display/scrollbox.h"
#include "display/seiten.h"
#include "settings/einstellungsdokument.h"
#include "ui/fensteraufbau.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;
using TAusrichtung = TAnordner::TAusrichtung;

namespace {

// An adopted charger whose tiles stand at `position` (overview and group
// page alike), `panel` large unless empty.
TUSBDevice *Kachelgeraet(FensterAufbau &a, const QString &serial, QPoint position, QSize panel = {},
                         const QString &gruppe = {})
{
    // The device is put in the user list with the given group, and the same values go to its
    // overview and group layouts, so both tiles start at position.
    TUSBDevice *geraet = a.Neu(serial);
    geraet->SetzeInUserListe(true);
    geraet->SetzeUserGruppe(gruppe);
    geraet->SetzeUserBezeichnung(QStringLiteral("Stapler ") + serial);
    TAngezeigteWerte werte = geraet->AngezeigteWerte();
    werte.Fensterposition.Left = position.x();
    werte.Fensterposition.Top = position.y();
    // QSize() is empty, so by default the panel keeps its existing size.
    if (!panel.isEmpty()) {
        werte.Panel.Width = panel.width();
        werte.Panel.Height = panel.height();
    }
    geraet->SetzeAngezeigteWerte(werte);
    geraet->SetzeAngezeigteWerteInGruppe(werte);
    return geraet;
}

// False if the window is never exposed or never becomes active; activation matters because keys
// are sent to QApplication::focusWidget.
[[nodiscard]] bool Zeige(Tmainformcorvane &f)
{
    f.show();
    if (!QTest::qWaitForWindowExposed(&f))
        return false;
    f.activateWindow();
    return QTest::qWaitForWindowActive(&f);
}

// The overview page's tile for the device, as held by the frame manager.
TdeviceFrame *Kachel(Tmainformcorvane &f, TUSBDevice *geraet) { return f.Frameverwalter().GetFrame(geraet); }

// Mouse events at a point of `w`, sent to the window as the platform would.
void Druecke(Tmainformcorvane &f, QWidget *w, QPoint p, Qt::KeyboardModifiers m = {},
             Qt::MouseButton b = Qt::LeftButton)
{
    // The point is mapped from w into window coordinates and the press goes to the window handle,
    // so w itself is not addressed.
    QTest::mousePress(f.windowHandle(), b, m, w->mapTo(&f, p));
}
void Lasse(Tmainformcorvane &f, QWidget *w, QPoint p, Qt::KeyboardModifiers m = {},
           Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseRelease(f.windowHandle(), b, m, w->mapTo(&f, p));
}
void Klicke(Tmainformcorvane &f, QWidget *w, QPoint p, Qt::KeyboardModifiers m = {})
{
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, m, w->mapTo(&f, p));
}
void Rechtsklick(Tmainformcorvane &f, QWidget *w, QPoint p)
{
    Druecke(f, w, p, {}, Qt::RightButton);
    Lasse(f, w, p, {}, Qt::RightButton);
}
// `w` moves along: the path is fixed in window coordinates at the press.
void Ziehe(Tmainformcorvane &f, QWidget *w, QPoint von, QPoint weg)
{
    // The start is fixed once; four moves follow at quarter steps, rounded by QPoint's division:
    // for weg (37, 37) they reach start plus (9, 9), (19, 19), (28, 28) and (37, 37), and the
    // release lands exactly on start + weg.
    const QPoint start = w->mapTo(&f, von);
    QTest::mousePress(f.windowHandle(), Qt::LeftButton, {}, start);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(f.windowHandle(), start + weg * i / 4);
    QTest::mouseRelease(f.windowHandle(), Qt::LeftButton, {}, start + weg);
}

void ZeigeSeite(Tmainformcorvane &f, int seite)
{
    // Clicking the centre of the tab's rectangle switches pages through the tab bar itself rather
    // than by setting the index.
    QTabBar *reiter = f.PageControl1().tabBar();
    QTest::mouseClick(reiter, Qt::LeftButton, {}, reiter->tabRect(seite).center());
}

// The popup that is open now, closed on the way out.
QMenu *OffenesMenue()
{
    // Null when no popup is open or the popup is not a QMenu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}
void SchliesseMenues()
{
    // Closes nested popups one at a time; the limit of five ends the loop even if closing does not
    // remove a popup.
    for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

QPoint Position(const TAnzeigeInformationen &p) { return QPoint(p.Left, p.Top); }

} // namespace

class TestAnordnung : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test function, so each starts with the German default locale.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // A test that fails with a menu open leaves it open; cleanup closes it so it cannot catch the
    // next test's clicks.
    void cleanup() { SchliesseMenues(); }

    void ziehenUndTastenMitScrollversatz()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *geraet = Kachelgeraet(a, QStringLiteral("L1"), QPoint(205, 90));
        // Far to the right, so that the page scrolls sideways.
        Kachelgeraet(a, QStringLiteral("L2"), QPoint(3000, 40));
        FensterAufbau::Verarbeite();
        QVERIFY(Zeige(f));
        f.SetzeAngemeldet(true);
        // Ausrichten switches snapping on and Verschiebenaktivieren1 the arrange mode; the tool
        // then works on the overview's content widget.
        f.Ausrichten->trigger();
        QVERIFY(f.Ausrichten->isChecked());
        f.Verschiebenaktivieren1->trigger();
        QVERIFY(f.cyResizer1().Aktiv());
        QCOMPARE(f.cyResizer1().Flaeche(), f.ScrollBox1().Inhalt());

        FensterAufbau::Verarbeite();
        // L2 at x 3000 makes the content wide enough to scroll; the comparison checks the bar
        // really took 100, so the tile at page x 205 appears at viewport x 105.
        f.ScrollBox1().horizontalScrollBar()->setValue(100);
        QCOMPARE(f.ScrollBox1().horizontalScrollBar()->value(), 100);
        TdeviceFrame *kachel = Kachel(f, geraet);
        QCOMPARE(kachel->mapTo(f.ScrollBox1().viewport(), QPoint(0, 0)), QPoint(105, 90));

        // A press on a label takes the whole tile; 37 px land on the grid of 8.
        QLabel *label = kachel->Beschriftung(TdeviceFrame::Bezeichnung);
        QVERIFY(label->isVisible() && !label->text().isEmpty());
        // Page position 205 + 37 = 242 snaps to 240, shown at viewport 140 after the 100 px
        // scroll; 90 + 37 = 127 snaps to 128.
        Ziehe(f, label, label->rect().center(), QPoint(37, 37));
        QCOMPARE(f.cyResizer1().Auswahl(), QList<QWidget *>{kachel});
        QCOMPARE(kachel->mapTo(f.ScrollBox1().viewport(), QPoint(0, 0)), QPoint(140, 128));
        // Stored with the scroll offset: where the tile stands on the page.
        QCOMPARE(Position(geraet->AngezeigteWerte().Fensterposition), QPoint(240, 128));

        // Arrow keys: one grid step, with Ctrl one pixel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Right moves one grid step: 240 + 8 = 248.
        QCOMPARE(Position(geraet->AngezeigteWerte().Fensterposition), QPoint(248, 128));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
        // Ctrl+Up moves one pixel, 128 to 127, leaving the tile off the grid.
        QCOMPARE(Position(geraet->AngezeigteWerte().Fensterposition), QPoint(248, 127));

        // The settings file gets it at the next save.
        a.Fenster.reset();
        const auto dokument = TEinstellungsDokument::AusDatei(a.Settingsdatei());
        const QString abschnitt = QStringLiteral("Ladegeraet_L1");
        // The default -1 makes a missing key fail the comparison.
        QCOMPARE(LeseEinstellungInteger(dokument, abschnitt, QStringLiteral("AngezeigteWerte.Fensterposition.Left"), -1),
                 248);
        QCOMPARE(LeseEinstellungInteger(dokument, abschnitt, QStringLiteral("AngezeigteWerte.Fensterposition.Top"), -1),
                 127);
    }

    void ohneEinrastenUndOhneModusBleibtDieKachelFrei()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *geraet = Kachelgeraet(a, QStringLiteral("L1"), QPoint(205, 90));
        FensterAufbau::Verarbeite();
        QVERIFY(Zeige(f));
        f.SetzeAngemeldet(true);
        TdeviceFrame *kachel = Kachel(f, geraet);
        QLabel *label = kachel->Beschriftung(TdeviceFrame::Bezeichnung);

        // Mode off: a drag moves nothing.
        Ziehe(f, label, label->rect().center(), QPoint(37, 37));
        // Arrange mode is off, so the drag leaves the tile at (205, 90).
        QCOMPARE(kachel->pos(), QPoint(205, 90));

        f.Verschiebenaktivieren1->trigger();
        QVERIFY(!f.Ausrichten->isChecked());
        Ziehe(f, label, label->rect().center(), QPoint(37, 37));
        // Snapping is off, so the drag adds exactly: 205 + 37 = 242 and 90 + 37 = 127.
        QCOMPARE(Position(geraet->AngezeigteWerte().Fensterposition), QPoint(242, 127));
    }

    void ausrichten_data()
    {
        QTest::addColumn<int>("eintrag");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::addColumn<QPoint>("c");
        // B (300, 40) 101 x 61 is selected first, then A (20, 200) 81 x 41,
        // then C (150, 330) 121 x 101. A is the leftmost.
        QTest::newRow("Linksbuendig") << 0 << QPoint(300, 200) << QPoint(300, 40) << QPoint(300, 330);
        // Left and right align on B, the first selected, not on A: right edge 300 + 101 = 401, so
        // A goes to 401 - 81 = 320 and C to 401 - 121 = 280.
        QTest::newRow("Rechtsbuendig") << 1 << QPoint(320, 200) << QPoint(300, 40) << QPoint(280, 330);
        QTest::newRow("Oben") << 2 << QPoint(20, 40) << QPoint(300, 40) << QPoint(150, 40);
        // B's bottom is 40 + 61 = 101, so A goes to 101 - 41 = 60 and C to 101 - 101 = 0.
        QTest::newRow("Unten") << 3 << QPoint(20, 60) << QPoint(300, 40) << QPoint(150, 0);
        // Centres meet B's 40 + 30.5 = 70.5: A at 50 + 20.5 and C at 20 + 50.5.
        QTest::newRow("Vertikal zentrieren") << 4 << QPoint(20, 50) << QPoint(300, 40) << QPoint(150, 20);
        // Here the reference is A, the leftmost: its centre 20 + 40.5 = 60.5 puts B at 10 and C at
        // 0.
        QTest::newRow("Horizontal zentrieren, am linken") << 5 << QPoint(20, 200) << QPoint(10, 40) << QPoint(0, 330);
    }
    void ausrichten()
    {
        QFETCH(int, eintrag);
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(QPoint, c);
        FensterAufbau aufbau;
        Tmainformcorvane &f = aufbau.Baue();
        TUSBDevice *ga = Kachelgeraet(aufbau, QStringLiteral("A"), QPoint(20, 200), QSize(80, 40));
        TUSBDevice *gb = Kachelgeraet(aufbau, QStringLiteral("B"), QPoint(300, 40), QSize(100, 60));
        TUSBDevice *gc = Kachelgeraet(aufbau, QStringLiteral("C"), QPoint(150, 330), QSize(120, 100));
        FensterAufbau::Verarbeite();
        QVERIFY(Zeige(f));
        f.SetzeAngemeldet(true);
        f.Verschiebenaktivieren1->trigger();
        // The tile is one pixel larger than its panel in each direction, which gives the sizes
        // used in the data rows.
        QCOMPARE(Kachel(f, gc)->size(), QSize(121, 101));

        // A plain click selects B; the Shift clicks add A and then C, and the selection keeps that
        // order.
        Klicke(f, Kachel(f, gb), QPoint(50, 30));
        Klicke(f, Kachel(f, ga), QPoint(40, 20), Qt::ShiftModifier);
        Klicke(f, Kachel(f, gc), QPoint(60, 50), Qt::ShiftModifier);
        QCOMPARE(f.cyResizer1().Auswahl(),
                 (QList<QWidget *>{Kachel(f, gb), Kachel(f, ga), Kachel(f, gc)}));

        // eintrag picks one of the six alignment commands by index.
        f.Ausrichtungen[size_t(eintrag)]->trigger();
        QCOMPARE(Kachel(f, ga)->pos(), a);
        QCOMPARE(Kachel(f, gb)->pos(), b);
        QCOMPARE(Kachel(f, gc)->pos(), c);
        // The stored position follows the tile, so the alignment is kept in the device values too.
        QCOMPARE(Position(ga->AngezeigteWerte().Fensterposition), a);
        QCOMPARE(Position(gb->AngezeigteWerte().Fensterposition), b);
        QCOMPARE(Position(gc->AngezeigteWerte().Fensterposition), c);
    }

    void kontextmenues()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *geraet = Kachelgeraet(a, QStringLiteral("L1"), QPoint(40, 40));
        FensterAufbau::Verarbeite();
        QVERIFY(Zeige(f));
        TdeviceFrame *kachel = Kachel(f, geraet);
        QWidget *inhalt = f.ScrollBox1().Inhalt();
        // A point on the content with no tile under it.
        const QPoint leer(900, 600);

        // Logged out the page menu opens, with every entry disabled.
        Rechtsklick(f, inhalt, leer);
        QCOMPARE(OffenesMenue(), f.PopupMenu1);
        // The page menu's target is the scroll box clicked, which the background colour command
        // later uses.
        QCOMPARE(f.PopupZiel(), &f.ScrollBox1());
        QVERIFY(!f.Hintergrundfarbe1->isEnabled());
        QVERIFY(!f.Ausrichten->isEnabled());
        QVERIFY(!f.Ausrichten1->menuAction()->isEnabled());
        SchliesseMenues();

        f.SetzeAngemeldet(true);
        QVERIFY(f.Hintergrundfarbe1->isEnabled() && f.Ausrichten->isEnabled());
        QVERIFY(f.Ausrichten1->menuAction()->isEnabled());
        f.Verschiebenaktivieren1->trigger();

        // A right click on the picture of a tile: the tile's own menu, whose
        // "Ansicht" holds the page menu's commands.
        QVERIFY(kachel->Bild()->isVisible());
        // The right click on the tile's picture also selects the tile.
        Rechtsklick(f, kachel->Bild(), QPoint(5, 5));
        QMenu *menue = OffenesMenue();
        QVERIFY(menue);
        QCOMPARE(menue->parentWidget(), kachel);
        QCOMPARE(f.cyResizer1().Auswahl(), QList<QWidget *>{kachel});
        // The page menu is a submenu of the tile menu, enabled here because the user is logged in.
        QVERIFY(menue->actions().contains(f.PopupMenu1->menuAction()));
        QVERIFY(f.PopupMenu1->menuAction()->isEnabled());
        QCOMPARE(f.PopupMenu1->title(), QStringLiteral("Ansicht"));
        QCOMPARE(f.PopupMenu1->actions(),
                 (QList<QAction *>{f.Hintergrundfarbe1, f.Ausrichten, f.Ausrichten1->menuAction()}));
        QCOMPARE(f.Ausrichten1->actions().size(), 6);
        SchliesseMenues();

        // The empty page still has the page menu while arranging.
        Rechtsklick(f, inhalt, leer);
        QCOMPARE(OffenesMenue(), f.PopupMenu1);
        SchliesseMenues();
        // The right clicks moved nothing, even with arrange mode on.
        QCOMPARE(kachel->pos(), QPoint(40, 40));
    }

    void modusFolgtDerSeiteUndEndetBeimAnmeldewechsel()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *nord = Kachelgeraet(a, QStringLiteral("N1"), QPoint(40, 40), {}, QStringLiteral("Nord"));
        nord->SetzeBatteriegruppe(1);
        TUSBDevice *sued = Kachelgeraet(a, QStringLiteral("S1"), QPoint(40, 40), {}, QStringLiteral("Sued"));
        FensterAufbau::Verarbeite();
        f.ShowBatteryGroups();
        QVERIFY(Zeige(f));
        const int seiteNord = f.Seiten().SeiteMitTitel(QStringLiteral("Nord"));
        const int seiteSued = f.Seiten().SeiteMitTitel(QStringLiteral("Sued"));
        // Index 0 is the overview and 1 the Ranqueue page, so group pages start at 2.
        QVERIFY(seiteNord >= 2 && seiteSued >= 2);
        const QList<QAction *> datei = f.Datei1->actions();
        // The arrange entry sits directly after Abmelden1; value() gives null if Abmelden1 is
        // missing or last.
        QCOMPARE(datei.value(datei.indexOf(f.Abmelden1) + 1), f.Verschiebenaktivieren1);
        QVERIFY(!f.Verschiebenaktivieren1->isEnabled());
        QVERIFY(f.Verschiebenaktivieren1->isCheckable() && !f.Verschiebenaktivieren1->isChecked());

        f.SetzeAngemeldet(true);
        QVERIFY(f.Verschiebenaktivieren1->isEnabled());
        ZeigeSeite(f, seiteNord);
        // Showing a page alone does not start the mode.
        QVERIFY(!f.cyResizer1().Aktiv());
        f.Verschiebenaktivieren1->trigger();
        // The tool's area follows the current page's content while the mode is on.
        QCOMPARE(f.cyResizer1().Flaeche(), f.Seiten().ScrollBox(seiteNord)->Inhalt());
        ZeigeSeite(f, seiteSued);
        QCOMPARE(f.cyResizer1().Flaeche(), f.Seiten().ScrollBox(seiteSued)->Inhalt());
        // A group tile moves in its own layout only.
        TdeviceFrame *gruppenkachel = Kachel(f, sued)->Gruppenkopie;
        Ziehe(f, gruppenkachel, QPoint(20, 20), QPoint(16, 8));
        QCOMPARE(f.cyResizer1().Auswahl(), QList<QWidget *>{gruppenkachel});
        // The group copy moves from (40, 40) by (16, 8) to (56, 48) in the group layout; the
        // overview position stays.
        QCOMPARE(Position(sued->AngezeigteWerteInGruppe().Fensterposition), QPoint(56, 48));
        QCOMPARE(Position(sued->AngezeigteWerte().Fensterposition), QPoint(40, 40));

        // On the Ranqueue page the tool sits on the invisible box: nothing to arrange.
        ZeigeSeite(f, 1);
        QCOMPARE(f.cyResizer1().Flaeche(), f.RanqueueSeite().ScrollBox2()->Inhalt());
        // Switching pages leaves nothing selected.
        QVERIFY(f.cyResizer1().Auswahl().isEmpty());
        ZeigeSeite(f, 0);
        QCOMPARE(f.cyResizer1().Flaeche(), f.ScrollBox1().Inhalt());

        // Unchecked: off, and page changes leave it off.
        f.Verschiebenaktivieren1->trigger();
        QVERIFY(!f.cyResizer1().Aktiv());
        ZeigeSeite(f, seiteNord);
        QVERIFY(!f.cyResizer1().Aktiv());

        // Logging out ends the mode and locks the entries.
        f.Verschiebenaktivieren1->trigger();
        QVERIFY(f.cyResizer1().Aktiv());
        f.Abmelden1->trigger();
        QVERIFY(!f.cyResizer1().Aktiv());
        QVERIFY(!f.Verschiebenaktivieren1->isChecked() && !f.Verschiebenaktivieren1->isEnabled());
        QVERIFY(!f.Hintergrundfarbe1->isEnabled() && !f.Ausrichten->isEnabled());
        QVERIFY(!f.Ausrichten1->menuAction()->isEnabled());
        ZeigeSeite(f, seiteSued);
        QVERIFY(!f.cyResizer1().Aktiv());
        // Calling the page change handler directly does not restart the mode either.
        f.PageControl1Change();
        QVERIFY(!f.cyResizer1().Aktiv());

        // A login after a login ends it as well.
        f.SetzeAngemeldet(true);
        QVERIFY(!f.Verschiebenaktivieren1->isChecked());
        f.Verschiebenaktivieren1->trigger();
        QVERIFY(f.cyResizer1().Aktiv());
        // A second login while arranging stops the mode and unchecks the entry but leaves it
        // enabled.
        f.SetzeAngemeldet(true);
        QVERIFY(!f.cyResizer1().Aktiv());
        QVERIFY(!f.Verschiebenaktivieren1->isChecked() && f.Verschiebenaktivieren1->isEnabled());
    }

    void hintergrundfarbeJeSeiteGespeichertUndWiederhergestellt()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        Kachelgeraet(a, QStringLiteral("N1"), QPoint(40, 40), {}, QStringLiteral("Nord"));
        Kachelgeraet(a, QStringLiteral("S1"), QPoint(40, 40), {}, QStringLiteral("Sued"));
        FensterAufbau::Verarbeite();
        QVERIFY(Zeige(f));
        f.SetzeAngemeldet(true);
        const int seiteSued = f.Seiten().SeiteMitTitel(QStringLiteral("Sued"));
        // 0 overview, 1 Ranqueue, 2 Nord, 3 Sued; the saved colours below are keyed by this index.
        QCOMPARE(seiteSued, 3);

        QList<QColor> vorgaben;
        QColor antwort;
        // Replaces the colour dialog: records the preset colour and returns false, as a cancel,
        // while antwort is invalid, otherwise writes antwort back.
        f.FarbDialog = [&](QColor &farbe) {
            vorgaben << farbe;
            if (!antwort.isValid())
                return false;
            farbe = antwort;
            return true;
        };
        // No page menu opened yet: nothing to colour, no dialog.
        f.Hintergrundfarbe1->trigger();
        QVERIFY(vorgaben.isEmpty());

        // The menu opened on the group page "Sued", created at run time.
        ZeigeSeite(f, seiteSued);
        TScrollBox *sued = f.Seiten().ScrollBox(seiteSued);
        Rechtsklick(f, sued->Inhalt(), QPoint(900, 600));
        QCOMPARE(OffenesMenue(), f.PopupMenu1);
        SchliesseMenues();
        QCOMPARE(f.PopupZiel(), sued);
        antwort = QColor(10, 20, 30);
        f.Hintergrundfarbe1->trigger();
        // A page never coloured presets the dialog with white.
        QCOMPARE(vorgaben, QList<QColor>{QColor(Qt::white)});
        // The colour is stored with red in the low byte: (10, 20, 30) becomes 0x1E140A, with blue
        // 30 = 0x1E, green 20 = 0x14 and red 10 = 0x0A.
        QCOMPARE(sued->Farbe(), 0x001E140Au);
        // The grabbed pixel shows the new colour is actually painted.
        QCOMPARE(sued->Inhalt()->grab().toImage().pixelColor(900, 600), QColor(10, 20, 30));

        // Cancelled: unchanged, and the dialog was preset with the page's colour.
        antwort = QColor();
        f.Hintergrundfarbe1->trigger();
        QCOMPARE(vorgaben.last(), QColor(10, 20, 30));
        QCOMPARE(sued->Farbe(), 0x001E140Au);

        ZeigeSeite(f, 0);
        Rechtsklick(f, f.ScrollBox1().Inhalt(), QPoint(900, 600));
        SchliesseMenues();
        antwort = QColor(200, 0, 0);
        f.Hintergrundfarbe1->trigger();
        // Red 200 = 0xC8 lands in the low byte.
        QCOMPARE(f.ScrollBox1().Farbe(), 0x000000C8u);

        // Stored by page index at the next save ...
        a.Fenster.reset();
        const auto dokument = TEinstellungsDokument::AusDatei(a.Settingsdatei());
        // Pages 1 and 2 were never coloured and keep white.
        const QList<int> erwartet{0xC8, 0xFFFFFF, 0xFFFFFF, 0x1E140A};
        for (int seite = 0; seite < erwartet.size(); ++seite)
            QCOMPARE(LeseEinstellungInteger(dokument, QStringLiteral("Allgemein"),
                                            QStringLiteral("Farbe_%1").arg(seite), -1),
                     erwartet[seite]);

        // ... and given back to the pages of the same index at the next start.
        Tmainformcorvane &neu = a.Baue();
        QCOMPARE(neu.Seiten().SeiteMitTitel(QStringLiteral("Sued")), 3);
        for (int seite = 0; seite < erwartet.size(); ++seite)
            QCOMPARE(neu.Seiten().ScrollBox(seite)->Farbe(), quint32(erwartet[seite]));
    }

    void seiteWegDannKeinZiel()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *geraet = Kachelgeraet(a, QStringLiteral("N1"), QPoint(40, 40), {}, QStringLiteral("Nord"));
        FensterAufbau::Verarbeite();
        QVERIFY(Zeige(f));
        f.SetzeAngemeldet(true);
        const int seite = f.Seiten().SeiteMitTitel(QStringLiteral("Nord"));
        ZeigeSeite(f, seite);
        // The right click on the Nord page makes its scroll box the target.
        Rechtsklick(f, f.Seiten().ScrollBox(seite)->Inhalt(), QPoint(900, 600));
        SchliesseMenues();
        QVERIFY(f.PopupZiel());

        // The group's last charger leaves it: the page goes, and with it the target.
        geraet->SetzeUserGruppe(QString());
        // ErzeugeGruppen followed by DeleteEmptyTabs removes the emptied group's page, and the
        // target is cleared with it.
        f.ErzeugeGruppen();
        f.DeleteEmptyTabs();
        QCOMPARE(f.Seiten().SeiteMitTitel(QStringLiteral("Nord")), -1);
        QVERIFY(!f.PopupZiel());
        int dialoge = 0;
        f.FarbDialog = [&](QColor &) {
            ++dialoge;
            return true;
        };
        // Without a target the colour command opens no dialog.
        f.Hintergrundfarbe1->trigger();
        QCOMPARE(dialoge, 0);
    }

    void rasterHaekchenBleibtProBenutzer()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        f.SetzeAngemeldet(true);
        // Snapping is off by default; once on, the grid is 8 and resizing with the mouse stays
        // off.
        QVERIFY(!f.Ausrichten->isChecked());
        QVERIFY(!f.cyResizer1().Einrasten());
        f.Ausrichten->trigger();
        QVERIFY(f.cyResizer1().Einrasten());
        QCOMPARE(f.cyResizer1().Raster(), 8);
        QVERIFY(!f.cyResizer1().MausGroessenaenderung());

        a.Fenster.reset();
        Tmainformcorvane &zweites = a.Baue();
        // The rebuilt window restores the check, even before anyone logs in.
        QVERIFY(zweites.Ausrichten->isChecked());
        QVERIFY(zweites.cyResizer1().Einrasten());
        zweites.SetzeAngemeldet(true);
        zweites.Ausrichten->trigger();
        QVERIFY(!zweites.cyResizer1().Einrasten());

        a.Fenster.reset();
        // Unchecking is restored the same way at the next build.
        QVERIFY(!a.Baue().Ausrichten->isChecked());
    }
};

QTEST_MAIN(TestAnordnung)
#include "tst_anordnung.moc"

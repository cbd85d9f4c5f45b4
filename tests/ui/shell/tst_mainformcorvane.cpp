/*
 * Drives the main window Tmainformcorvane through the FensterAufbau fixture as Qt Test slots, each
 * of which builds its own window, adds chargers with Neu, pumps events with Verarbeite and then
 * checks tiles, pages, title, mails or the settings file. Time is moved with a.Uhr.Vorstellen
 * instead of being waited for, and timer slots such as LogouttimerTimer and ZeichentaktTimer are
 * called directly rather than left to fire. TippePasswort must be queued before the action that
 * opens the modal password dialog, because that action blocks until the dialog closes. The two
 * lookup helpers read tab captions and the tiles on a named page, and init sets a German locale
 * before every test so formatted text compares against fixed German strings.
 */
#include "display/devicefram.h"
#include "display/frameverwalter.h"
#include "display/ranqueueseite.h"
#include "display/rqframe.h"
#include "display/scrollbox.h"
#include "display/seiten.h"
#include "ui/fensteraufbau.h"
#include "fixtures/smtptestserver.h"
#include "notify/emailbenachrichtigung.h"
#include "ranqueue/ranqueue.h"
#include "settings/einstellungsdokument.h"
#include "shell/dlgpassword.h"
#include "util/utils.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Answers the modal password dialog as a user would, once it is open.
void TippePasswort(const QString &text, bool bestaetigen)
{
    // A zero-delay timer runs only once control is back in an event loop, which here is the
    // dialog's own modal loop, so the lambda finds the open dialog. Queued after the trigger
    // instead, it would never run while the trigger blocks.
    QTimer::singleShot(0, [text, bestaetigen] {
        auto *dialog = qobject_cast<TPasswordDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->Password, text);
        // Return typed into the focused line edit accepts the dialog; Escape sent to the dialog
        // rejects it.
        if (bestaetigen)
            QTest::keyClick(dialog->Password, Qt::Key_Return);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

QStringList Seitentitel(Tmainformcorvane &f)
{
    QStringList titel;
    // Walks every index below count, so the list also holds tabs that are currently hidden.
    for (int i = 0; i < f.PageControl1().count(); ++i)
        titel << f.PageControl1().tabText(i);
    return titel;
}

// The tiles in the scroll box of the page with this caption.
QList<TdeviceFrame *> KachelnAufSeite(Tmainformcorvane &f, const QString &titel)
{
    const int seite = f.Seiten().SeiteMitTitel(titel);
    // No page has that caption: the empty list makes the caller's size check fail instead of
    // dereferencing a missing scroll box.
    if (seite < 0)
        return {};
    // Only direct children of the scroll content count, so widgets nested inside a tile are not
    // picked up as tiles.
    return f.Seiten().ScrollBox(seite)->Inhalt()->findChildren<TdeviceFrame *>(Qt::FindDirectChildrenOnly);
}

} // namespace

// The main window: staged start, login, device events, pages and groups,
// Ranqueue, deletion and the configuration menus.
class TestMainform : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test slot, so every test gets German date and number formatting regardless
    // of the machine's locale.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void anmeldungMitPasswort()
    {
        // A local SMTP server receives the login and logout mails; the test cannot go on without
        // it.
        TSmtpTestServer smtp;
        QVERIFY2(smtp.Laeuft(), qPrintable(smtp.Fehler()));
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        a.Neu(QStringLiteral("L1"));
        FensterAufbau::Verarbeite();
        TAnwendungsOptionen &o = a.Laderaum().Anwendungsoptionen;
        o.Emaileinstellungen.Host = QStringLiteral("127.0.0.1");
        o.Emaileinstellungen.Port = smtp.Port();
        o.Emaileinstellungen.AbsenderAdresse = QStringLiteral("corvane@halle.example");
        o.Emaileinstellungen.DefaultEmpfaenger = QStringLiteral("leitstand@halle.example");
        o.EmailEreignisse.Corvane_Login.Aktiv = true;
        o.EmailEreignisse.Corvane_Logout.Aktiv = true;
        // The options are edited in place first and taken over in one step, after host, port,
        // addresses and both mail events are set.
        a.Laderaum().OptionenUebernehmen();
        QVERIFY(f.windowTitle().endsWith(QStringLiteral(" 40718263 [Abgemeldet]")));
        QVERIFY(!f.Ladegeraeteverwaltung1->isEnabled());

        // Cancelled: nothing changes, no mail.
        TippePasswort(QStringLiteral("Quorbel"), false);
        // trigger blocks inside the dialog until the queued answer closes it, so the check below
        // sees the result.
        f.Anmelden1->trigger();
        QVERIFY(!f.Angemeldet());

        // Right password: menus, tile menus, title, mail.
        TippePasswort(QStringLiteral("Quorbel"), true);
        f.Anmelden1->trigger();
        QVERIFY(f.Angemeldet());
        QCOMPARE(f.windowTitle(), QStringLiteral("Corvane ") + VersionAlsText() + QStringLiteral(" 40718263 [Angemeldet]"));
        QVERIFY(f.Ladegeraeteverwaltung1->isEnabled());
        QVERIFY(f.Konfigurationspeichernunter1->isEnabled());
        QVERIFY(f.Abmelden1->isVisible() && !f.Anmelden1->isVisible());
        // Both the device tile and the group tile of the charger must switch to administrator
        // menus on login.
        QVERIFY(f.Frameverwalter().FrameList.first()->Adminmenues());
        QVERIFY(f.Frameverwalter().GruppenList.first()->Adminmenues());

        // One letter in the other case: logged out again, with the logout mail.
        TippePasswort(QStringLiteral("quorbel"), true);
        // While logged in, the image double click asks for the password again; a case mismatch
        // counts as wrong and ends the session.
        f.ImageanmeldenDblClick();
        QVERIFY(!f.Angemeldet());
        QVERIFY(!f.Frameverwalter().FrameList.first()->Adminmenues());
        QVERIFY(!f.Konfigurationspeichernunter1->isEnabled());

        // The cancelled attempt sent nothing, so exactly the login and then the logout mail are
        // expected, in that order.
        const QList<QJsonObject> mails = smtp.Mails(2);
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0].value("subject").toString(), QStringLiteral("Der Administrator hat sich angemeldet."));
        QCOMPARE(mails[1].value("subject").toString(), QStringLiteral("Der Administrator hat sich abgemeldet."));
    }

    void automatischeAbmeldungAufDerTestuhr()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TAnwendungsOptionen &o = a.Laderaum().Anwendungsoptionen;
        o.ZeitAutomatischeAbmeldung = 10;

        // Not allowed: stays logged in however long nothing happens.
        f.SetzeAngemeldet(true);
        // One hour passes without any activity while automatic logout is still disallowed, and the
        // tick must leave the login as it is.
        a.Uhr.Vorstellen(60 * 60 * 1000);
        f.LogouttimerTimer();
        QVERIFY(f.Angemeldet());

        o.AutomatischeAbmeldungErlaubt = true;
        f.SetzeAngemeldet(true);
        f.show();
        // A mouse move every few minutes keeps the administrator in.
        for (int i = 0; i < 5; ++i) {
            // Five gaps of four minutes make twenty minutes in total, but each gap stays under the
            // ten-minute limit because the mouse move resets it.
            a.Uhr.Vorstellen(4 * 60 * 1000);
            QTest::mouseMove(&f, QPoint(100 + i, 100));
            f.LogouttimerTimer();
            QVERIFY(f.Angemeldet());
        }
        // So does a key press.
        a.Uhr.Vorstellen(9 * 60 * 1000);
        // Nine minutes after the last mouse move a key press resets the limit; two minutes later
        // the tick sees only two idle minutes, not eleven.
        QTest::keyClick(&f, Qt::Key_Shift);
        a.Uhr.Vorstellen(2 * 60 * 1000);
        f.LogouttimerTimer();
        QVERIFY(f.Angemeldet());
        // Ten minutes without either: out at the next tick.
        a.Uhr.Vorstellen(10 * 60 * 1000 + 1000);
        f.LogouttimerTimer();
        QVERIFY(!f.Angemeldet());
        // The logout also stops the timer, so no further ticks arrive while logged out.
        QVERIFY(!f.Logouttimer.isActive());
    }

    void ersterStartMeldetAnUndOeffnetDieOptionen()
    {
        FensterAufbau a;
        a.ErsterStart = true;
        Tmainformcorvane &f = a.Baue();
        QVERIFY(f.Angemeldet());
        // OptionenGeoeffnet counts how often the options dialog was opened; a first start opens it
        // exactly once.
        QCOMPARE(a.OptionenGeoeffnet, 1);
        QVERIFY(a.Laderaum().ErsterStart());
    }

    void zugangscodeHaeltAngemeldet()
    {
        FensterAufbau a;
        // A start argument carrying the access code logs in at once, and the menu logout then has
        // no effect.
        a.Argumente << QStringLiteral("/VORK\u00c4STENODER");
        Tmainformcorvane &f = a.Baue();
        QVERIFY(f.Angemeldet());
        QVERIFY(f.windowTitle().endsWith(QStringLiteral("[Angemeldet]")));
        f.Abmelden1->trigger();
        QVERIFY(f.Angemeldet());

        FensterAufbau b;
        b.Argumente << QStringLiteral("-plumberhatrot");
        // The second build shows that a leading dash and a different letter case are still
        // accepted, the third that one extra character makes the argument no match.
        QVERIFY(b.Baue().Angemeldet());
        FensterAufbau c;
        c.Argumente << QStringLiteral("PlumberHatRotX");
        QVERIFY(!c.Baue().Angemeldet());
    }

    void zehnEreignisseEinKachelpaar()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *geraet = a.Neu(QStringLiteral("L1"));
        for (int i = 0; i < 10; ++i)
            a.Laderaum().DevicePresentChange(geraet);
        FensterAufbau::Verarbeite();
        QCOMPARE(f.Frameverwalter().FrameList.size(), 1);
        QCOMPARE(f.Frameverwalter().GruppenList.size(), 1);
        QCOMPARE(f.Frameverwalter().GruppenList.first()->objectName(), QStringLiteral("Deviceframe1"));
        // The group tile takes the first free name, the device tile the second.
        QCOMPARE(f.Frameverwalter().FrameList.first()->objectName(), QStringLiteral("Deviceframe2"));
        // A new charger is not adopted: its tiles are hidden.
        QVERIFY(f.Frameverwalter().FrameList.first()->isHidden());

        // A second object with the same serial gets no tiles of its own.
        TUSBDevice *zwilling = a.Neu(QStringLiteral("L2"));
        QVERIFY(zwilling);
        // Polling the first charger fills its rated data from the fixture's device values into the
        // one existing tile.
        a.Polle(geraet);
        FensterAufbau::Verarbeite();
        QVERIFY(f.Frameverwalter().FrameList.first()->Beschriftung(TdeviceFrame::Nenndaten)->text()
                == QStringLiteral("24V / 80A"));
    }

    // After a pass over the change queue, reports wait for the end of the
    // interval, which then brings every one of them; after a quiet interval
    // the next report is shown at once. (A long interval, so that only the
    // test ends it.)
    void aenderungenWartenAufDenZeichentakt()
    {
        FensterAufbau a;
        // An hour-long interval so that only the direct ZeichentaktTimer call below ends it.
        a.ZeichenabstandMs = 3600 * 1000;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *eins = a.Neu(QStringLiteral("L1"));
        FensterAufbau::Verarbeite();
        QCOMPARE(f.Frameverwalter().FrameList.size(), 1);
        TdeviceFrame *kachel = f.Frameverwalter().GetFrame(eins);
        // The first pass has started the interval.
        QVERIFY(f.Zeichentakt.isActive());

        a.Polle(eins);
        TUSBDevice *zwei = a.Neu(QStringLiteral("L2"));
        FensterAufbau::Verarbeite();
        // Inside the interval neither the poll nor the new charger reach the display: placeholder
        // text, traffic light at -1, no tile for the second charger.
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Nenndaten)->text(), QStringLiteral("---V / ---A"));
        QCOMPARE(kachel->Ampelzustand(), -1);
        QVERIFY(!f.Frameverwalter().GetFrame(zwei));

        // Ending the interval by hand flushes everything that waited; because work was done, the
        // interval is started again.
        f.ZeichentaktTimer();
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Nenndaten)->text(), QStringLiteral("24V / 80A"));
        QCOMPARE(kachel->Ampelzustand(), 4);
        QVERIFY(f.Frameverwalter().GetFrame(zwei));
        QVERIFY(f.Zeichentakt.isActive());

        // The interval ends with nothing waiting: the next report goes through at once.
        f.Zeichentakt.stop();
        f.ZeichentaktTimer();
        // With the timer stopped and nothing left waiting, this report must show up without
        // another tick.
        a.Polle(zwei);
        FensterAufbau::Verarbeite();
        QCOMPARE(f.Frameverwalter().GetFrame(zwei)->Beschriftung(TdeviceFrame::Nenndaten)->text(),
                 QStringLiteral("24V / 80A"));
    }

    void gruppenseitenKommenUndGehen()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        TUSBDevice *eins = a.Neu(QStringLiteral("L1"));
        eins->SetzeUserGruppe(QStringLiteral("Halle Nord"));
        eins->SetzeInUserListe(true);
        TUSBDevice *zwei = a.Neu(QStringLiteral("L2"));
        zwei->SetzeUserGruppe(QStringLiteral("halle nord")); // differs only in case
        TUSBDevice *drei = a.Neu(QStringLiteral("L3"));      // no group
        Q_UNUSED(drei);
        FensterAufbau::Verarbeite();

        // The two fixed pages come first, then one page per group caption; the lower-case spelling
        // creates no page of its own.
        QCOMPARE(Seitentitel(f), (QStringList{QStringLiteral("Gesamtansicht"), QStringLiteral("Ranqueue"),
                                              QStringLiteral("Halle Nord")}));
        // Only the exact spelling finds the page; the other tile stays off every page.
        const QList<TdeviceFrame *> nord = KachelnAufSeite(f, QStringLiteral("Halle Nord"));
        QCOMPARE(nord.size(), 1);
        QCOMPARE(nord.first()->USBDevice(), eins);
        QVERIFY(!nord.first()->isHidden());
        // The overview page holds all three tiles, grouped or not.
        QCOMPARE(KachelnAufSeite(f, QStringLiteral("Gesamtansicht")).size(), 3);

        // Deleting asks; No keeps everything.
        f.JaNeinFrage = [](const QString &, const QString &) { return false; };
        f.Frameverwalter().GetFrame(eins)->DeleteMe();
        FensterAufbau::Verarbeite();
        QCOMPARE(f.Frameverwalter().FrameList.size(), 3);

        // Yes: the bridge is told to end, charger and tiles go, the empty page goes.
        f.JaNeinFrage = [](const QString &, const QString &) { return true; };
        // Clears the messages recorded so far, so the check below sees only what this deletion
        // sent to the bridge.
        a.Bruecke.VergissGesendetes();
        f.Frameverwalter().GetFrame(eins)->DeleteMe();
        // The removal completes asynchronously, so the count is polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f.Frameverwalter().FrameList.size(), 2, 10000);
        QVERIFY(a.Bruecke.Gesendet(QStringLiteral("L1")).contains(QStringLiteral(":PIPE:SHUTDOWN")));
        QCOMPARE(f.Frameverwalter().GruppenList.size(), 2);
        QVERIFY(!a.Laderaum().FindeLadegeraet(QStringLiteral("L1")));
        QCOMPARE(Seitentitel(f), (QStringList{QStringLiteral("Gesamtansicht"), QStringLiteral("Ranqueue")}));
        // Every remaining device and group tile belongs to one of the two chargers that were not
        // deleted.
        for (TdeviceFrame *k : f.Frameverwalter().FrameList + f.Frameverwalter().GruppenList)
            QVERIFY(k->USBDevice() == zwei || k->USBDevice() == drei);
        // The freed names are used again.
        a.Neu(QStringLiteral("L4"));
        FensterAufbau::Verarbeite();
        // The new charger's tiles take the two names freed by the deletion, not fresh ones.
        QCOMPARE(f.Frameverwalter().GruppenList.last()->objectName(), QStringLiteral("Deviceframe1"));
        QCOMPARE(f.Frameverwalter().FrameList.last()->objectName(), QStringLiteral("Deviceframe2"));
    }

    // Each entry of gruppen is the battery group of one charger; the expected rows, columns and
    // font points follow from how many distinct groups 1 to 6 appear.
    void ranqueueRaster_data()
    {
        QTest::addColumn<QList<int>>("gruppen");
        QTest::addColumn<int>("zeilen");
        QTest::addColumn<int>("spalten");
        QTest::addColumn<int>("punkte");
        QTest::newRow("0") << QList<int>{0, 0} << 1 << 0 << 140;
        QTest::newRow("1") << QList<int>{3} << 1 << 1 << 320;
        // Worked row: three chargers, two of them in groups 5 and 2, give one row of two panels at
        // 240 points, shown as group 2 then group 5.
        QTest::newRow("2: groups 2 and 5") << QList<int>{5, 2, 0} << 1 << 2 << 240;
        QTest::newRow("3") << QList<int>{1, 2, 3} << 2 << 2 << 140;
        QTest::newRow("4") << QList<int>{1, 2, 3, 4} << 2 << 2 << 140;
        QTest::newRow("5") << QList<int>{1, 2, 3, 4, 5} << 2 << 3 << 140;
        // Duplicates and group 9 drop out, leaving groups 1 to 6: two rows of three panels.
        QTest::newRow("6") << QList<int>{6, 5, 4, 3, 2, 1, 1, 9} << 2 << 3 << 140;
    }
    void ranqueueRaster()
    {
        QFETCH(QList<int>, gruppen);
        QFETCH(int, zeilen);
        QFETCH(int, spalten);
        QFETCH(int, punkte);
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        for (int i = 0; i < gruppen.size(); ++i)
            a.Neu(QStringLiteral("R%1").arg(i))->SetzeBatteriegruppe(gruppen[i]);
        f.ShowBatteryGroups();
        TRanqueueSeite &seite = f.RanqueueSeite();
        QCOMPARE(seite.Zeilen(), zeilen);
        QCOMPARE(seite.Spalten(), spalten);
        // Expected panels: only groups 1 to 6, ascending, each once, whatever order and repetition
        // the data row has.
        QList<int> erwartet;
        for (int g = 1; g <= 6; ++g)
            if (gruppen.contains(g))
                erwartet << g;
        QList<int> gezeigt;
        for (TRanqueueFrame *panel : seite.Panels()) {
            gezeigt << panel->GruppenNummer;
            QCOMPARE(panel->objectName(), QStringLiteral("BatteryFrame%1").arg(panel->GruppenNummer));
            QCOMPARE(panel->Labelbatterie->Punktgroesse(), punkte);
            QCOMPARE(panel->Labelbatteriegruppe->text(), QStringLiteral("Gruppe %1").arg(panel->GruppenNummer));
        }
        QCOMPARE(gezeigt, erwartet);
        // Tab 1 is the Ranqueue page; it is shown only when at least one panel exists.
        QCOMPARE(f.PageControl1().isTabVisible(1), !erwartet.isEmpty());
    }

    void ranqueueZeigtDieAmLaengstenFertigeBatterie()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        QList<TUSBDevice *> geraete;
        for (const char *serial : {"B1", "B2", "B3"}) {
            TUSBDevice *g = a.Neu(QLatin1String(serial));
            g->SetzeBatteriegruppe(1);
            g->SetzeUserBezeichnung(QStringLiteral("Batterie ") + QLatin1String(serial));
            a.Geraete[g->SerienNummer()].Daten[QStringLiteral("005")] = QStringLiteral("001"); // red
            a.Polle(g);
            geraete << g;
        }
        f.ShowBatteryGroups();
        FensterAufbau::Verarbeite();
        TRanqueueFrame *panel = f.RanqueueSeite().Panels().value(0);
        QVERIFY(panel);
        // With every battery still red, the panel shows the placeholder instead of a name.
        QCOMPARE(panel->Labelbatterie->text(), QStringLiteral("---"));

        // Green at 10:00, 10:05 and 10:10 (each confirmed half a second later).
        a.Uhr.Vorstellen(2 * 3600 * 1000);
        for (TUSBDevice *g : geraete) {
            a.Geraete[g->SerienNummer()].Daten[QStringLiteral("005")] = QStringLiteral("004");
            // Each change is polled twice, one second apart, so the second poll confirms it.
            for (int runde = 0; runde < 2; ++runde) {
                a.Polle(g);
                FensterAufbau::Verarbeite();
                a.Uhr.Vorstellen(1000);
            }
            // Subtracts the two seconds already spent so that the next charger turns green exactly
            // five minutes after this one.
            a.Uhr.Vorstellen(5 * 60 * 1000 - 2000);
        }
        // The queue for group 1 is ordered by how long each battery has been finished, longest
        // first.
        QCOMPARE(a.Laderaum().Ranqueue().Warteschlange(1),
                 (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")}));
        QCOMPARE(panel->Labelbatterie->text(), QStringLiteral("Batterie B1"));
        // The finish time on the label comes from the fixture clock and is formatted in German
        // style.
        QVERIFY2(panel->Labelbeendetseit->text().startsWith(QStringLiteral("Ladung beendet seit: 13.12.26 10:00")),
                 qPrintable(panel->Labelbeendetseit->text()));

        // B1 taken away: B2 moves up.
        a.Geraete[QStringLiteral("B1")].Daten[QStringLiteral("005")] = QStringLiteral("001");
        // Red again and confirmed by a second poll, B1 leaves the queue and the panel moves on to
        // the next battery.
        for (int runde = 0; runde < 2; ++runde) {
            a.Polle(geraete[0]);
            FensterAufbau::Verarbeite();
            a.Uhr.Vorstellen(1000);
        }
        QCOMPARE(panel->Labelbatterie->text(), QStringLiteral("Batterie B2"));
        QVERIFY(panel->Labelbeendetseit->text().contains(QStringLiteral("10:05")));
    }

    void geschlossenWaehrendDesGestuftenStarts()
    {
        FensterAufbau a;
        const QList<TLadegeraetDaten> gespeichert{Ladegeraet(QStringLiteral("S1"), QStringLiteral("Volmar Compact"),
                                                             QStringLiteral("Stapler 1"))};
        // One stored charger gives the staged start something it would load and could later write
        // back.
        QVERIFY(SchreibeEinstellungen(a.Settingsdatei(), gespeichert, {}, QStringLiteral("/nirgends/")));
        // The raw bytes are kept so the file can be compared byte for byte after the window is
        // gone.
        const QByteArray vorher = [&] {
            QFile datei(a.Settingsdatei());
            return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
        }();
        // Built without completing the start, so only Starttimer drives the staged loading.
        Tmainformcorvane &f = a.Baue(false);
        f.show();
        QVERIFY(f.Starttimer.isActive());
        f.close();
        // Real time passes so that any start step still queued would have run by now.
        QTest::qWait(400);
        QVERIFY(!f.Gestartet());
        // Destroying the window runs its shutdown path, which must leave the settings file
        // untouched and leave the shutdown marker file behind.
        a.Fenster.reset();
        // Nothing was loaded, so nothing may be written over the stored chargers.
        QFile datei(a.Settingsdatei());
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QCOMPARE(datei.readAll(), vorher);
        QVERIFY(QFile::exists(ShutdownMarkerPfad()));
    }

    void vieleUndSeltsameGespeicherteLadegeraete()
    {
        FensterAufbau a;
        QList<TLadegeraetDaten> geraete;
        // Five hundred chargers in seven groups, placed on a grid of twenty columns 230 apart and
        // rows 450 apart.
        for (int i = 0; i < 500; ++i) {
            TLadegeraetDaten d = Ladegeraet(QStringLiteral("V%1").arg(i, 4, 10, QLatin1Char('0')),
                                            QStringLiteral("Volmar Compact"), QStringLiteral("Stapler %1").arg(i),
                                            QStringLiteral("Halle %1").arg(i % 7), i % 7, (i % 20) * 230,
                                            (i / 20) * 450);
            geraete << d;
        }
        // Entries 1 to 6 carry far-off positions, malformed font strings and
        // ten-thousand-character names and groups, none of which may stop loading.
        geraete[1].AngezeigteWerte.Fensterposition = {-5000, -70000, 0, 0, {}, false};
        geraete[2].AngezeigteWerte.Fensterposition = {2000000000, 2000000000, 0, 0, {}, false};
        geraete[3].AngezeigteWerte.Name.Schriftart = QStringLiteral("Arial,99999999999,10,clRot,,,");
        geraete[4].AngezeigteWerte.Name2.Schriftart = QStringLiteral(",,,,");
        geraete[5].UserBezeichnung = QString(10000, QLatin1Char('X'));
        geraete[6].UserGruppe = QString(10000, QLatin1Char('G'));
        QVERIFY(SchreibeEinstellungen(a.Settingsdatei(), geraete, {}, QStringLiteral("/nirgends/")));
        Tmainformcorvane &f = a.Baue();
        // Loading five hundred tiles is staged, so up to sixty seconds are allowed.
        QTRY_COMPARE_WITH_TIMEOUT(f.Frameverwalter().FrameList.size(), 500, 60000);
        // A far negative position is kept as stored, not moved into view.
        QCOMPARE(f.Frameverwalter().GetFrame(a.Laderaum().FindeLadegeraet(QStringLiteral("V0001")))->pos(),
                 QPoint(-5000, -70000));
        QCOMPARE(f.PageControl1().count(), 2 + 7 + 1); // "Halle 0" .. "Halle 6" and the long one
        // Destroying the window saves the settings; reading the file afterwards shows all chargers
        // and the long name written back whole.
        a.Fenster.reset();
        const auto dokument = TEinstellungsDokument::AusDatei(a.Settingsdatei());
        QCOMPARE(LeseEinstellungInteger(dokument, QStringLiteral("Allgemein"), QStringLiteral("AnzahlGeraete"), -1), 500);
        QCOMPARE(LeseEinstellungString(dokument, QStringLiteral("Ladegeraet_V0005"), QStringLiteral("UserBezeichnung"), {}).size(),
                 10000);
    }

    void konfigurationSpeichernUndLaden()
    {
        FensterAufbau a;
        Tmainformcorvane &f = a.Baue();
        a.Neu(QStringLiteral("K1"))->SetzeUserBezeichnung(QStringLiteral("vorher"));
        // Saved first so that the copy made below still holds the value "vorher".
        QVERIFY(a.Laderaum().SpeichereEinstellungen());
        const QString kopie = a.Umgebung.datei(QStringLiteral("kopie.settings"));
        // The file dialog is replaced by a lambda that returns the copy's path.
        f.SpeichernUnterDialog = [&] { return kopie; };
        f.Konfigurationspeichernunter1Click();
        QVERIFY(QFile::exists(kopie));

        // Loading a copy: the copy replaces the file, the restart helper is
        // started, the window closes, and its final save writes nothing.
        a.Laderaum().FindeLadegeraet(QStringLiteral("K1"))->SetzeUserBezeichnung(QStringLiteral("nachher"));
        QStringList hinweise;
        f.Hinweis = [&](const QString &, const QString &text) { hinweise << text; };
        f.OeffnenDialog = [&] { return kopie; };
        f.show();
        f.GespeicherteKonfigurationladen1Click();
        QCOMPARE(hinweise, QStringList{QStringLiteral(
                               "Corvane wird neu gestartet. Der Neustart kann bis zu fuenf Sekunden dauern")});
        // Starts records the processes the window launched; the restart helper must be among them.
        QVERIFY(a.Starts.contains(QStringList{QStringLiteral("VurariRO")}));
        QVERIFY(!f.isVisible());
        // After the window is destroyed the file still holds "vorher", so the final save did not
        // write the later change.
        a.Fenster.reset();
        const auto dokument = TEinstellungsDokument::AusDatei(a.Settingsdatei());
        QCOMPARE(LeseEinstellungString(dokument, QStringLiteral("Ladegeraet_K1"), QStringLiteral("UserBezeichnung"), {}),
                 QStringLiteral("vorher"));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainform)
#include "tst_mainformcorvane.moc"

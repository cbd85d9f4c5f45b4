/*
 * Tests the history window offscreen on a sample history database. The first test opens the window
 * and sets a period of its own. It checks the chart, tables and status, samples a pixel of a phase
 * band, compares the export with a direct CSV write of the same period, and steps a preset by
 * keyboard. The second test checks that ZeigeVerlauf keeps one window per serial as a child of the
 * main widget. It also checks that an unknown serial gets its own window with the error shown and
 * export disabled, and that closing that window leaves one.
 */
#include "fixtures/stillerladeraum.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/verlaufsbeispiel.h"
#include "history/verlaufsdiagramm.h"
#include "history/verlaufsexport.h"
#include "history/verlaufsfenster.h"
#include "history/verlaufsschreiber.h"
#include "laderaum.h"
#include "settings/einstellungsdatei.h"

#include <QBuffer>
#include <QChart>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {
// Turns a sample minute into epoch milliseconds: Min(0) is BeispielBeginn, and Min(-30) is half an
// hour before it.
qint64 Min(qint64 minute) { return BeispielBeginn + minute * BeispielMinute; }
} // namespace

// The history window offscreen, driven by clicks and keys.
class TestVerlaufsfenster : public QObject {
    Q_OBJECT
private slots:
    void zeitraumAnzeigenUndExportieren()
    {
        TempUmgebung umgebung;
        const QString datei = umgebung.datei(QStringLiteral("Verlauf.sqlite"));
        QVERIFY(SchreibeBeispielverlauf(datei));

        TVerlaufsfenster fenster(datei, BeispielSerial, QStringLiteral("Stapler 7"));
        // The spy counts finished loads: one when the window opens, two after "Anzeigen", three
        // after the keyboard preset.
        QSignalSpy geladen(&fenster, &TVerlaufsfenster::Geladen);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QVERIFY(fenster.windowTitle().contains(QLatin1String("Stapler 7 (VF0001)")));
        // It opens on the last 24 hours, long after the sample.
        QTRY_COMPARE_WITH_TIMEOUT(geladen.size(), 1, 20000);
        QVERIFY(fenster.Daten().Fehler.isEmpty());
        // The opening period ends long after the sample, so no measurements load.
        QCOMPARE(fenster.Daten().Messwerte, 0);

        // The user's own period: the sample's four hours.
        fenster.DateTimeEditVon->setDateTime(QDateTime::fromMSecsSinceEpoch(Min(-30)));
        // The new period runs from 30 minutes before the sample's start to 270 minutes after it.
        fenster.DateTimeEditBis->setDateTime(QDateTime::fromMSecsSinceEpoch(Min(270)));
        // Setting the dates by hand moves the preset box to its last entry.
        QCOMPARE(fenster.ComboBoxZeitraum->currentIndex(), fenster.ComboBoxZeitraum->count() - 1);
        QTest::mouseClick(fenster.ButtonAnzeigen, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(geladen.size(), 2, 20000);
        // The chosen period yields 16 voltage points, a first temperature of 20.0 at minute 0, 4
        // bands, 1 cycle row and 14 event rows.
        QCOMPARE(fenster.Diagramm->ReiheSpannung()->count(), 16);
        QCOMPARE(fenster.Diagramm->ReiheTemperatur()->at(0), QPointF(double(Min(0)), 20.0));
        QCOMPARE(fenster.Diagramm->Baender().size(), 4);
        QCOMPARE(fenster.TabelleZyklen->model()->rowCount(), 1);
        QCOMPARE(fenster.TabelleEreignisse->model()->rowCount(), 14);
        // The status text opens with the measurement count, which is 16 here.
        QVERIFY2(fenster.LabelStatus->text().startsWith(QLatin1String("16 ")), qPrintable(fenster.LabelStatus->text()));

        // The main charge is painted as its band behind the lines.
        QChart *chart = fenster.Diagramm->chart();
        // This finds the x position of minute 70 on the voltage series. The y value 0 only
        // completes the point.
        const QPointF mitte = chart->mapToPosition(QPointF(double(Min(70)), 0), fenster.Diagramm->ReiheSpannung());
        // The point lies two pixels below the top of the plot area and is carried from chart to
        // scene to view coordinates, so it hits the band and not a line.
        const QPoint punkt = fenster.Diagramm->mapFromScene(chart->mapToScene(QPointF(mitte.x(), chart->plotArea().top() + 2)));
        const QImage bild = fenster.Diagramm->viewport()->grab().toImage();
        // The alpha byte is masked off, so only the RGB values have to match the band colour.
        QCOMPARE(bild.pixelColor(punkt).rgb() & 0xffffff,
                 TVerlaufsdiagramm::Bandfarbe(TPhasengruppe::Hauptladung).rgb() & 0xffffff);

        // "Exportieren" writes the shown period, as the command line would.
        const QString ziel = umgebung.datei(QStringLiteral("export.csv"));
        // Replacing the file question with a lambda returns the target path without opening a
        // dialog.
        fenster.FrageExportdatei = [ziel] { return ziel; };
        QSignalSpy exportiert(&fenster, &TVerlaufsfenster::Exportiert);
        QTest::mouseClick(fenster.ButtonExportieren, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(exportiert.size(), 1, 20000);
        // The signal's first argument tells whether the export succeeded.
        QCOMPARE(exportiert[0][0].toBool(), true);
        QFile geschrieben(ziel);
        QVERIFY(geschrieben.open(QIODevice::ReadOnly));
        QBuffer erwartet;
        erwartet.open(QIODevice::WriteOnly);
        // The expected bytes come from SchreibeVerlaufCsv over the same database, serial and the
        // window's current Von and Bis, so both outputs must be identical.
        TVerlaufsexport auftrag{datei, BeispielSerial, fenster.Daten().Von, fenster.Daten().Bis};
        QCOMPARE(int(SchreibeVerlaufCsv(auftrag, erwartet)), int(TExportergebnis::Ok));
        QCOMPARE(geschrieben.readAll(), erwartet.data());
        QVERIFY(fenster.LabelStatus->text().contains(ziel));

        // A preset from the keyboard loads at once.
        fenster.ComboBoxZeitraum->setFocus();
        fenster.ComboBoxZeitraum->setCurrentIndex(0);
        // From index 0, Key_Down moves to index 1, and that loads without a click on "Anzeigen".
        QTest::keyClick(fenster.ComboBoxZeitraum, Qt::Key_Down);
        QCOMPARE(fenster.ComboBoxZeitraum->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(geladen.size(), 3, 20000);
        // The new period spans more than six days, which is 6 × 86,400,000 ms.
        QVERIFY(fenster.Daten().Bis - fenster.Daten().Von > 6 * 86'400'000LL);
    }

    void zeigeVerlaufOeffnetEinFensterJeLadegeraet()
    {
        TempUmgebung umgebung;
        // The sample goes to the file that StandardDatei derives from the default settings file,
        // which is where ZeigeVerlauf is expected to read.
        QVERIFY(SchreibeBeispielverlauf(TVerlaufsschreiber::StandardDatei(TEinstellungsdatei::StandardSettingsdatei())));
        TLaderaum laderaum(nullptr, StilleEinrichtung());
        laderaum.ErzeugeVariablen();

        QWidget hauptfenster;
        ZeigeVerlauf(&hauptfenster, laderaum, BeispielSerial);
        // A second call for the same serial must raise the existing window instead of adding
        // another.
        ZeigeVerlauf(&hauptfenster, laderaum, BeispielSerial);
        const auto offen = hauptfenster.findChildren<TVerlaufsfenster *>();
        QCOMPARE(offen.size(), 1);
        QVERIFY(offen[0]->isVisible());
        QSignalSpy geladen(offen[0], &TVerlaufsfenster::Geladen);
        QTRY_COMPARE_WITH_TIMEOUT(geladen.size(), 1, 20000);
        QVERIFY2(offen[0]->Daten().Fehler.isEmpty(), qPrintable(offen[0]->Daten().Fehler));
        // The charger's name is read from the history, not from the room.
        QCOMPARE(offen[0]->Daten().Ladegeraet.Name, QStringLiteral("Stapler 7"));

        // Another serial gets its own window, which says there is no history.
        ZeigeVerlauf(&hauptfenster, laderaum, QStringLiteral("NIE1"));
        // Windows are named "Verlauf:" followed by the serial, which makes them findable by name.
        auto *anderes = hauptfenster.findChild<TVerlaufsfenster *>(QStringLiteral("Verlauf:NIE1"));
        QVERIFY(anderes);
        QSignalSpy geladenAnderes(anderes, &TVerlaufsfenster::Geladen);
        QTRY_COMPARE_WITH_TIMEOUT(geladenAnderes.size(), 1, 20000);
        QVERIFY(!anderes->Daten().Fehler.isEmpty());
        QCOMPARE(anderes->LabelStatus->text(), anderes->Daten().Fehler);
        // The unknown serial shows its error in the status line and disables export.
        QVERIFY(!anderes->ButtonExportieren->isEnabled());

        QTest::mouseClick(anderes->ButtonSchliessen, Qt::LeftButton);
        // This is polled, because the closed window may leave the child list only after events
        // have run.
        QTRY_COMPARE(hauptfenster.findChildren<TVerlaufsfenster *>().size(), 1);
        laderaum.Schliessen();
    }
};

QTEST_MAIN(TestVerlaufsfenster)
#include "tst_verlaufsfenster.moc"

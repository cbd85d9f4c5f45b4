/*
 * Tests the application object TLaderaum without windows, with a temporary environment and a
 * starter that only records program launches. Aufbau bundles that environment, the launch log and
 * a Frontend that counts DATA_UPDATE events. Einrichtung turns off the standard sources and the
 * scan thread, and Gestartet reads the log back for one program. Each test calls ErzeugeVariablen
 * before anything else and ends with Schliessen or the object's destruction. Together the tests
 * cover the first start, the restart with saved chargers, the options dialog, the change queue
 * filled from several threads, and deleting a charger.
 */
#include "charger/usbdevice.h"
#include "discovery/startnerim.h"
#include "discovery/usbverwalter.h"
#include "ereignisse.h"
#include "fixtures/tempumgebung.h"
#include "laderaum.h"
#include "settings/einstellungsdokument.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QtTest>

#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

// Counts the events a frontend receives.
class Frontend : public QObject {
public:
    int DataUpdates = 0;
    bool event(QEvent *e) override
    {
        // Only DATA_UPDATE is counted and consumed by returning true; every other event gets
        // QObject's usual handling.
        if (e->type() == DATA_UPDATE) {
            ++DataUpdates;
            return true;
        }
        return QObject::event(e);
    }
};

struct Aufbau {
    TempUmgebung Umgebung;
    QList<QStringList> Starts;
    Frontend Oberflaeche;

    TLaderaum::TEinrichtung Einrichtung()
    {
        TLaderaum::TEinrichtung e;
        e.ProgrammOrdner = QStringLiteral("/opt/corvane");
        e.StandardQuellen = false;
        e.ScanThreadStarten = false;
        // No process is launched: each start is logged as program file name plus arguments and
        // reported as succeeded, so later code that depends on the start going through still runs.
        e.Starter = [this](const QString &programm, const QStringList &argumente) {
            Starts << (QStringList{QFileInfo(programm).fileName()} + argumente);
            return true;
        };
        return e;
    }
    QStringList Gestartet(const QString &programm) const
    {
        // One entry per matching start, in launch order, with the arguments joined by single
        // blanks.
        QStringList zeilen;
        for (const QStringList &s : Starts)
            if (s.first() == programm)
                zeilen << s.mid(1).join(QLatin1Char(' '));
        return zeilen;
    }
};

// A charger as the USB scan adopts it, with the user's data filled in.
TUSBDevice *Neu(TLaderaum &laderaum, const QString &serial, int gruppe)
{
    laderaum.USBDeviceVerwalter().NeuesDeviceHinzufuegen(serial, QStringLiteral("Volmar Compact"));
    // The result is dereferenced without a check, so the serial must be one that
    // NeuesDeviceHinzufuegen accepts.
    TUSBDevice *geraet = laderaum.FindeLadegeraet(serial);
    geraet->SetzeUserBezeichnung(QStringLiteral("Stapler ") + serial);
    geraet->SetzeBatteriegruppe(gruppe);
    geraet->SetzeInUserListe(true);
    return geraet;
}

} // namespace

// The application object without windows: start, change queue, deletion and
// the ordered end.
class TestLaderaum : public QObject {
    Q_OBJECT
private slots:
    void ersterStartUndGeordnetesEnde()
    {
        Aufbau a;
        {
            TLaderaum laderaum(&a.Oberflaeche, a.Einrichtung());
            // The shutdown marker is absent while the object is alive and appears only after
            // Schliessen and destruction (checked below).
            QVERIFY(!QFile::exists(ShutdownMarkerPfad()));
            laderaum.ErzeugeVariablen();
            // True because the fresh temporary environment holds no settings file; the default
            // poll interval of 5000 ms is then in effect.
            QVERIFY(laderaum.ErsterStart());
            QVERIFY(laderaum.USBDeviceVerwalter().DataLoaded());
            QCOMPARE(laderaum.Kontext().PollIntervallMs.load(), 5000);
            // The device-server pass runs once the start is done (no addresses yet).
            QVERIFY(a.Gestartet(QStringLiteral("NrConnectDev")).isEmpty());
            laderaum.Schliessen();
        }
        QVERIFY(QFile::exists(ShutdownMarkerPfad()));
        QVERIFY(QFile::exists(TEinstellungsdatei::StandardSettingsdatei()));
    }

    void gespeicherteLadegeraeteUndGeraeteserver()
    {
        Aufbau a;
        {
            TLaderaum laderaum(&a.Oberflaeche, a.Einrichtung());
            laderaum.ErzeugeVariablen();
            Neu(laderaum, QStringLiteral("S1"), 2);
            Neu(laderaum, QStringLiteral("S 2"), 0);
            // After the restart, this Timeout comes back as the poll interval (750 ms), and the
            // address drives the device-server runs.
            laderaum.Anwendungsoptionen.Timeout = 750;
            laderaum.Anwendungsoptionen.USBDeviceListe = {QStringLiteral("127.0.0.1")};
            laderaum.Schliessen();
        }
        // Cleared so that only the second start's launches are compared.
        a.Starts.clear();
        TLaderaum laderaum(&a.Oberflaeche, a.Einrichtung());
        laderaum.ErzeugeVariablen();
        QVERIFY(!laderaum.ErsterStart());
        QCOMPARE(laderaum.USBDeviceVerwalter().GetAnzahlDevices(), 2);
        TUSBDevice *s2 = laderaum.FindeLadegeraet(QStringLiteral("S 2"));
        QVERIFY(s2);
        QCOMPARE(s2->UserBezeichnung(), QStringLiteral("Stapler S 2"));
        QVERIFY(s2->InUserListe());
        QVERIFY(s2->DevicePresent());
        QCOMPARE(s2->ZeitpunktLetzteAktiveVerbindung(), 0.0); // no mail until it answers itself
        QCOMPARE(laderaum.Kontext().PollIntervallMs.load(), 750);
        const QStringList bruecken = a.Gestartet(QStringLiteral("Linkagent"));
        // One Linkagent launch per saved charger, first S1, whose arguments begin with "Corvane S1
        // ".
        QCOMPARE(bruecken.size(), 2);
        QVERIFY(bruecken[0].startsWith(QStringLiteral("Corvane S1 ")));
        QCOMPARE(a.Gestartet(QStringLiteral("NrConnectDev")), QStringList{"/C /I127.0.0.1"});
        laderaum.Schliessen();
        // Schliessen adds a "/D" run for the same address after the "/C" run made at start.
        QCOMPARE(a.Gestartet(QStringLiteral("NrConnectDev")), (QStringList{"/C /I127.0.0.1", "/D /I127.0.0.1"}));
    }

    void nachDemOptionendialog()
    {
        Aufbau a;
        // Points the catalogue at the built translations so that Uebersetze can return "Group" for
        // English.
        SetzeKatalogOrdner(BinOrdner() + QStringLiteral("/translations"));
        TLaderaum laderaum(&a.Oberflaeche, a.Einrichtung());
        laderaum.ErzeugeVariablen();
        const QString datei = TEinstellungsdatei::StandardSettingsdatei();
        QVERIFY(!QFile::exists(datei));
        a.Starts.clear();
        TAnwendungsOptionen &optionen = laderaum.Anwendungsoptionen;
        optionen.Sprache = QStringLiteral("en");
        optionen.Timeout = 1000;
        optionen.USBDeviceListe = {QStringLiteral("127.0.0.1")};

        // Cancelled: nothing saved or applied, but the stored language is set again.
        Spracheeinstellen(QStringLiteral("de"));
        // The direct switch to "de" shows that cancelling goes back to the language held in the
        // options, here "en", while file, poll interval and device server stay untouched.
        laderaum.OptionendialogBeendet(false);
        QCOMPARE(AktuelleSprache(), QStringLiteral("en"));
        QCOMPARE(Uebersetze("Gruppe"), QStringLiteral("Group"));
        QVERIFY(!QFile::exists(datei));
        QCOMPARE(laderaum.Kontext().PollIntervallMs.load(), 5000);
        QVERIFY(a.Gestartet(QStringLiteral("NrConnectDev")).isEmpty());

        optionen.Sprache = QStringLiteral("de");
        // Accepting saves the settings file, applies Timeout 1000 as the poll interval, runs the
        // "/C" pass and starts the Nerim timer.
        laderaum.OptionendialogBeendet(true);
        QCOMPARE(Uebersetze("Gruppe"), QStringLiteral("Gruppe"));
        QVERIFY(QFile::exists(datei));
        QCOMPARE(laderaum.Kontext().PollIntervallMs.load(), 1000);
        QCOMPARE(a.Gestartet(QStringLiteral("NrConnectDev")), QStringList{"/C /I127.0.0.1"});
        QVERIFY(laderaum.Nerim().nerimtimer().isActive());
        laderaum.Schliessen();
        Spracheeinstellen(QString());
    }

    void aenderungswarteschlange()
    {
        Aufbau a;
        TLaderaum laderaum(&a.Oberflaeche, a.Einrichtung());
        laderaum.ErzeugeVariablen();
        TUSBDevice *s1 = Neu(laderaum, QStringLiteral("S1"), 1);
        TUSBDevice *s2 = Neu(laderaum, QStringLiteral("S2"), 1);
        // The first drain and processEvents take away the reports made while adding S1 and S2, and
        // their announcement; the counter is then reset so that only the flood below counts.
        laderaum.HoleAenderungen();
        QCoreApplication::processEvents();
        a.Oberflaeche.DataUpdates = 0;

        // Four threads report at once; one drain takes everything, in order
        // per thread, and one event announced it.
        std::vector<std::thread> melder;
        for (int t = 0; t < 4; ++t)
            melder.emplace_back([&, t] {
                // Four threads times 250 reports give 1000, with odd t reporting s1 and even t
                // reporting s2.
                for (int i = 0; i < 250; ++i)
                    laderaum.DevicePresentChange(t % 2 ? s1 : s2);
            });
        for (auto &m : melder)
            m.join();
        const QList<TUSBDevice *> erste = laderaum.HoleAenderungen();
        // All 1000 entries come back, so repeated reports of the same charger are kept, not
        // merged.
        QCOMPARE(erste.size(), 1000);
        QVERIFY(laderaum.HoleAenderungen().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(a.Oberflaeche.DataUpdates, 1);
        // Once drained, the next report is announced again.
        laderaum.DevicePresentChange(s1);
        QCoreApplication::processEvents();
        QCOMPARE(a.Oberflaeche.DataUpdates, 2);
        laderaum.HoleAenderungen();

        // A deleted charger leaves the queue, its battery group and the list.
        s1->SetzeAmpelgreen(true);
        laderaum.AddCharger2RanqueueList(*s1);
        laderaum.DevicePresentChange(s1);
        laderaum.DevicePresentChange(s2);
        laderaum.LoescheLadegeraet(s1);
        QCOMPARE(laderaum.HoleAenderungen(), QList<TUSBDevice *>{s2});
        QVERIFY(laderaum.Ranqueue().Warteschlange(1).isEmpty());
        QVERIFY(!laderaum.FindeLadegeraet(QStringLiteral("S1")));
        QCOMPARE(laderaum.USBDeviceVerwalter().GetAnzahlDevices(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLaderaum)
#include "tst_laderaum.moc"

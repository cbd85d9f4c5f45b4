/*
 * Saves one charger through TVerwalterBestand into a settings file, then loads that file into a
 * fresh TUSBDeviceVerwalter and compares the records. The first manager, store and file live in an
 * inner block and are destroyed before loading starts, so only the file on disk carries the data.
 * Loading must call the completion callback exactly once and the per-device callback at least
 * once.
 */
#include "settings/verwalterbestand.h"

#include "charger/usbdevice.h"
#include "discovery/usbaufzaehlung.h"
#include "settings/ladegeraetabbild.h"

#include "../charger/ladegeraetaufbau.h"

#include <QtTest>

using namespace corvane;
using namespace std::chrono_literals;

// Stored chargers become records of the device manager and come back out of
// it unchanged.
class TestVerwalterBestand : public QObject {
    Q_OBJECT
private slots:
    void speichernUndLadenUeberDenVerwalter()
    {
        test::LadegeraetAufbau a;
        const QString pfad = a.Umgebung.datei(QStringLiteral("Corvane.settings"));
        TUSBAufzaehlung aufzaehlung({}, nullptr);

        // Taken from the live device before saving; the loaded device must match it except for
        // presence.
        TLadegeraetDaten erwartet;
        {
            TUSBDeviceVerwalter verwalter(a.Kontext, aufzaehlung, {}, nullptr, {1h, false});
            verwalter.NeuesDeviceHinzufuegen(QStringLiteral("12 34"), QStringLiteral("Volmar Compact"));
            TUSBDevice &g = *verwalter.Device(0);
            g.SetzeUserBezeichnung(QStringLiteral("Lader Nord"));
            g.SetzeBatteriegruppe(2);
            TZustandsinformationen z;
            z.IstStrom = 12.5;
            z.Zustand = 7;
            g.SetzeAktuellerZustand(z);
            erwartet = DatenVon(g);

            TAnwendungsOptionen optionen;
            TVerwalterBestand bestand(verwalter, a.Kontext, {});
            TEinstellungsdatei datei(pfad, optionen);
            // Loading below sets the same two values before reading this file back.
            datei.SetzeGeheimnisse(QStringLiteral("p"), QStringLiteral("q"));
            datei.SetzeBestand(&bestand);
            QVERIFY(datei.SpeicherLadegeraeteeinstellungen());
        }

        // A new manager with no devices, so the one found after loading can only have come from
        // the file.
        TUSBDeviceVerwalter verwalter(a.Kontext, aufzaehlung, {}, nullptr, {1h, false});
        int ereignisse = 0;
        int abgeschlossen = 0;
        TVerwalterBestand bestand(verwalter, a.Kontext, [&](TUSBDevice *) { ++ereignisse; }, [&] { ++abgeschlossen; });
        TAnwendungsOptionen optionen;
        TEinstellungsdatei datei(pfad, optionen);
        datei.SetzeGeheimnisse(QStringLiteral("p"), QStringLiteral("q"));
        datei.SetzeBestand(&bestand);
        datei.LadeLadegeraeteEinstellungen();

        QCOMPARE(verwalter.GetAnzahlDevices(), 1);
        QCOMPARE(abgeschlossen, 1);
        QVERIFY(ereignisse >= 1); // marking it present went through the bound handler
        TUSBDevice &g = *verwalter.Device(0);
        QVERIFY(g.DevicePresent());
        // A loaded device has no time of last active connection yet, although it is marked
        // present.
        QCOMPARE(g.ZeitpunktLetzteAktiveVerbindung(), 0.0);
        QCOMPARE(g.SerienNummer(), QStringLiteral("12 34"));
        // Presence is the only field expected to change between the saved and the loaded record.
        erwartet.DevicePresent = true;
        QCOMPARE(DatenVon(g), erwartet);
    }
};

QTEST_GUILESS_MAIN(TestVerwalterBestand)
#include "tst_verwalterbestand.moc"

/*
 * Tests the metrics endpoint as the application object TLaderaum runs it. Aufbau builds that
 * object with a quiet setup whose program folder is a temporary directory. TBenutzerwerte stores
 * the per-user metrics values, and OptionenUebernehmen reads them again to create, keep, replace
 * or drop the TMetrikServer. The tests cover reading hand-written values with their fallbacks,
 * switching the endpoint on and off, what the metrics text contains and leaves out, and recovery
 * from a port that is already in use.
 */
#include "charger/usbdevice.h"
#include "discovery/usbverwalter.h"
#include "laderaum.h"
#include "metrics/metrikserver.h"
#include "settings/benutzerwerte.h"

#include "fixtures/stillerladeraum.h"
#include "fixtures/tempumgebung.h"
#include "metrikhilfe.h"

#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// The application object without windows, USB or bridges, in its own config folder.
struct Aufbau {
    // Kept alive as long as the test object, so the per-user values and the program folder stay in
    // the temporary place.
    TempUmgebung Umgebung;

    std::unique_ptr<TLaderaum> Laderaum()
    {
        TLaderaum::TEinrichtung e = StilleEinrichtung();
        e.ProgrammOrdner = Umgebung.pfad();
        return std::make_unique<TLaderaum>(nullptr, std::move(e));
    }
};

// Settings that are switched on, on the loopback address, with the given port, in the order Aktiv,
// Adresse, Port.
TMetrikEinstellungen An(quint16 port)
{
    return {true, QStringLiteral("127.0.0.1"), port};
}

// True when a connection to the loopback port opens within the 10 s limit of Verbinde.
bool Erreichbar(quint16 port)
{
    QTcpSocket client;
    return Verbinde(client, port);
}

} // namespace

// The metrics endpoint as the application object runs it: switched on and off
// by the per-user values, fed from the device manager's records.
class TestMetrikenLaderaum : public QObject {
    Q_OBJECT
private slots:
    void einstellungen_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("aktiv");
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<int>("port");
        QTest::newRow("nothing stored") << QString() << false << "127.0.0.1" << 9464;
        QTest::newRow("stored") << "Aktiv=1\nAdresse=192.0.2.7\nPort=9500" << true << "192.0.2.7" << 9500;
        // "true" counts as on, and the quotes and surrounding blanks of the address are removed;
        // the missing port falls back to 9464.
        QTest::newRow("written by hand") << "Aktiv=true\nAdresse=\" 10.1.1.1 \"" << true << "10.1.1.1" << 9464;
        QTest::newRow("port zero") << "Aktiv=0\nPort=0" << false << "127.0.0.1" << 9464;
        // 70000 is above the largest 16-bit port (65535), so the port falls back to the default,
        // as it does for 0 and for text.
        QTest::newRow("port too big") << "Port=70000" << false << "127.0.0.1" << 9464;
        QTest::newRow("port no number") << "Port=abc\nAdresse=" << false << "127.0.0.1" << 9464;
    }
    void einstellungen()
    {
        QFETCH(QString, ini);
        QFETCH(bool, aktiv);
        QFETCH(QString, adresse);
        QFETCH(int, port);
        TempUmgebung umgebung;
        QDir().mkpath(QFileInfo(TBenutzerwerte::Ablage()).path());
        QFile datei(TBenutzerwerte::Ablage());
        QVERIFY(datei.open(QIODevice::WriteOnly));
        // The [Allgemein] section sits in front so the later check can show that writing the
        // metrics values leaves Sprache in place.
        datei.write("[Allgemein]\nSprache=de\n\n[Metriken]\n" + ini.toUtf8() + "\n");
        datei.close();
        const TMetrikEinstellungen werte = TBenutzerwerte::Metriken();
        QCOMPARE(werte.Aktiv, aktiv);
        QCOMPARE(werte.Adresse, adresse);
        QCOMPARE(int(werte.Port), port);

        // Written back and read again, beside the other per-user values.
        TBenutzerwerte::SetzeMetriken(werte);
        // Writing the values back and reading them again must give the same values.
        QVERIFY(TBenutzerwerte::Metriken() == werte);
        QCOMPARE(TBenutzerwerte::Sprache(), QStringLiteral("de"));
    }

    void anUndAus()
    {
        Aufbau a;
        auto laderaum = a.Laderaum();
        // A password and a default recipient are set so the metrics text can be checked to contain
        // neither of them.
        laderaum->Anwendungsoptionen.Passwort = QStringLiteral("GeheimesWort");
        laderaum->Anwendungsoptionen.Emaileinstellungen.DefaultEmpfaenger = QStringLiteral("leitstand@example.org");
        laderaum->ErzeugeVariablen();
        QVERIFY(!laderaum->Metriken()); // off unless switched on

        const quint16 port = FreierPort();
        TBenutzerwerte::SetzeMetriken(An(port));
        // The endpoint starts only when the stored values are applied again, not when they are
        // written.
        laderaum->OptionenUebernehmen();
        QVERIFY(laderaum->Metriken() && laderaum->Metriken()->Lauscht());
        QCOMPARE(laderaum->Metriken()->Port(), port);

        // A charger added after the server started still shows up in the next answer, and the
        // user's designation and battery group are set on the same record.
        laderaum->USBDeviceVerwalter().NeuesDeviceHinzufuegen(QStringLiteral("S1"), QStringLiteral("Volmar Compact"));
        TUSBDevice *s1 = laderaum->FindeLadegeraet(QStringLiteral("S1"));
        s1->SetzeUserBezeichnung(QStringLiteral("Stapler \"Nord\""));
        s1->SetzeBatteriegruppe(4);
        const QByteArray text = TAntwort(HoleMetriken(port)).Rumpf;
        const auto proben = Proben(text);
        QCOMPARE(proben.value("corvane_chargers"), QByteArray("1"));
        // Inner quotes in the designation come out escaped as backslash-quote, an unset group
        // gives an empty label, and the battery group is text.
        const QByteArray praesent =
            "corvane_charger_present{serial=\"S1\",designation=\"Stapler \\\"Nord\\\"\",group=\"\",battery_group=\"4\"}";
        QCOMPARE(proben.value(praesent), QByteArray("1"));
        QCOMPARE(proben.value("corvane_poll_interval_seconds"), QByteArray("5"));
        QVERIFY(!text.contains("GeheimesWort"));
        // No "@" anywhere, so no part of the recipient address can appear.
        QVERIFY(!text.contains("@"));

        // Applying unchanged values keeps the server; off closes the port.
        const TMetrikServer *server = laderaum->Metriken();
        laderaum->OptionenUebernehmen();
        // Applying unchanged values keeps the very same server object.
        QCOMPARE(laderaum->Metriken(), server);
        TBenutzerwerte::SetzeMetriken({false, QStringLiteral("127.0.0.1"), port});
        laderaum->OptionenUebernehmen();
        QVERIFY(!laderaum->Metriken());
        QVERIFY(!Erreichbar(port));

        // A different port gives a new server that answers there.
        const quint16 anderer = quint16(port + 1);
        TBenutzerwerte::SetzeMetriken(An(anderer));
        laderaum->OptionenUebernehmen();
        QCOMPARE(TAntwort(HoleMetriken(anderer)).Statuszeile, QByteArray("HTTP/1.1 200 OK"));

        // The settings file stays as it is: the endpoint's values are not in it.
        QVERIFY(laderaum->SpeichereEinstellungen());
        QFile datei(laderaum->Einstellungen().Settingsdatei());
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QVERIFY(!datei.readAll().contains("Metrik"));
    }

    // A taken port is reported and the program runs on; applying the
    // options again once it is free gets the endpoint going.
    void portBesetzt()
    {
        Aufbau a;
        // A QTcpServer on port 0 gets a free port from the system and keeps it occupied until it
        // is reset.
        auto besetzt = std::make_unique<QTcpServer>();
        QVERIFY(besetzt->listen(QHostAddress::LocalHost, 0));
        const quint16 port = besetzt->serverPort();
        TBenutzerwerte::SetzeMetriken(An(port));

        auto laderaum = a.Laderaum();
        laderaum->ErzeugeVariablen();
        // Loading the program data still finishes although the endpoint could not listen.
        QVERIFY(laderaum->USBDeviceVerwalter().DataLoaded());
        const TMetrikServer *metriken = laderaum->Metriken();
        // The server object exists and reports its address and a non-empty error, but does not
        // listen.
        QVERIFY(metriken && !metriken->Lauscht());
        QCOMPARE(metriken->Anschrift(), QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(!metriken->Fehler().isEmpty());
        laderaum->USBDeviceVerwalter().NeuesDeviceHinzufuegen(QStringLiteral("S1"), QStringLiteral("Volmar Compact"));
        QCOMPARE(laderaum->USBDeviceVerwalter().GetAnzahlDevices(), 1);

        // Destroying the occupying server frees the port, so applying the options again can bind
        // to it.
        besetzt.reset();
        laderaum->OptionenUebernehmen();
        QVERIFY(laderaum->Metriken()->Lauscht());
        QCOMPARE(Proben(TAntwort(HoleMetriken(port)).Rumpf).value("corvane_chargers"), QByteArray("1"));
    }
};

QTEST_GUILESS_MAIN(TestMetrikenLaderaum)
#include "tst_metrikenladeraum.moc"

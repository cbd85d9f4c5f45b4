/*
 * Tests giving a charger a new serial: which serials count as valid for each charger kind, the HFX
 * "?194" job, and the re-key across lookup, bridge, battery-group queue, mail header and saved
 * settings. Aufbau runs TLaderaum on the virtual TTestUhr and hands every bridge line to the
 * scripted TTestLadegeraet of its serial. Poll threads are off, so exchanges happen only when a
 * test asks for them. The settings file lies in the temporary environment, where
 * GespeicherteSerien reads it back after a save. SetzeSeriennummer either succeeds completely or
 * leaves every key untouched.
 */
#include "charger/befehle.h"
#include "charger/seriennummer.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "discovery/usbverwalter.h"
#include "fixtures/stillerladeraum.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"
#include "laderaum.h"
#include "notify/emailbenachrichtigung.h"
#include "ranqueue/ranqueue.h"
#include "settings/einstellungsdatei.h"
#include "settings/einstellungsdokument.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// The application object on virtual time with scripted chargers behind the
// in-memory bridge; no poll threads, no scan, no programs started.
struct Aufbau {
    TempUmgebung Umgebung;
    TTestUhr Uhr;
    TTestBruecke Bruecke;
    QHash<QString, TTestLadegeraet> Geraete; // by serial; fixed before the first job
    std::unique_ptr<TLaderaum> Laderaum;

    Aufbau()
    {
        // An unknown serial gets an empty list, which the bridge treats as a charger that stays
        // silent.
        Bruecke.Antwort = [this](const QString &serial, const QString &zeile) {
            const auto geraet = Geraete.constFind(serial);
            return geraet == Geraete.constEnd() ? QStringList() : (*geraet)(zeile);
        };
        TLaderaum::TEinrichtung e = StilleEinrichtung();
        e.ProgrammOrdner = Umgebung.pfad();
        e.Settingsdatei = Umgebung.datei(QStringLiteral("Corvane.settings"));
        e.PollThreadsStarten = false;
        e.Uhr = &Uhr;
        e.Bruecken = &Bruecke;
        // No frontend object; ErzeugeVariablen follows at once because Neu needs the device
        // manager it sets up.
        Laderaum = std::make_unique<TLaderaum>(nullptr, std::move(e));
        Laderaum->ErzeugeVariablen();
    }

    TUSBDevice &Neu(const QString &serial, const QString &bezeichnung = QStringLiteral("Volmar Compact"))
    {
        Laderaum->USBDeviceVerwalter().NeuesDeviceHinzufuegen(serial, bezeichnung);
        // Dereferenced unchecked, so the serial must be accepted by NeuesDeviceHinzufuegen.
        return *Laderaum->FindeLadegeraet(serial);
    }

    // Serials of the chargers the saved settings file lists, in order.
    QStringList GespeicherteSerien() const
    {
        // Only the values of the "Seriennummerauflistung" section are collected, in file order, so
        // the order of the chargers is checked too.
        const TEinstellungsDokument xml =
            TEinstellungsDokument::AusDatei(Umgebung.datei(QStringLiteral("Corvane.settings")));
        QStringList serien;
        for (const TEinstellungsAbschnitt &a : xml.Abschnitte())
            if (a.Name() == QLatin1String("Seriennummerauflistung"))
                for (const auto &eintrag : a.Eintraege())
                    serien << eintrag.Wert;
        return serien;
    }
};

} // namespace

// A charger's new serial: which serials a user may give, the "?194" job of an
// HFX, and the record keyed by the new serial wherever a serial is a key.
class TestSeriennummer : public QObject {
    Q_OBJECT
private slots:
    void gueltigeSeriennummern_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("art");
        QTest::addColumn<bool>("gueltig");
        QTest::newRow("adapter") << "FT4XK2AB" << int(TVolmarCompact) << true;
        QTest::newRow("punctuation") << "A-1_B.2" << int(TKelvor) << true;
        QTest::newRow("empty") << "" << int(TVolmarCompact) << false;
        // An 8-character serial passes and a 9-character one fails on a Volmar Compact, while an
        // HFX takes 12 and refuses 13.
        QTest::newRow("9 on an adapter") << "123456789" << int(TVolmarCompact) << false;
        QTest::newRow("12 on an HFX") << "123456789012" << int(TVolmarHFX) << true;
        QTest::newRow("13 on an HFX") << "1234567890123" << int(TVolmarHFX) << false;
        // Blanks, tabs, line ends, an umlaut and DEL are refused, whereas hyphen, underscore and
        // dot pass (row "punctuation").
        QTest::newRow("blank inside") << "AB 12" << int(TVolmarCompact) << false;
        QTest::newRow("leading blank") << " AB12" << int(TVolmarCompact) << false;
        QTest::newRow("tab") << "AB\t12" << int(TVolmarHFX) << false;
        QTest::newRow("line end") << "AB12\r\n" << int(TVolmarHFX) << false;
        QTest::newRow("umlaut") << QStringLiteral("AB\u00c412") << int(TVolmarCompact) << false;
        QTest::newRow("delete") << "AB\x7f" "1" << int(TVolmarCompact) << false;
    }
    void gueltigeSeriennummern()
    {
        QFETCH(QString, serial);
        QFETCH(int, art);
        QFETCH(bool, gueltig);
        QCOMPARE(IstGueltigeSeriennummer(serial, TUSBKind(art)), gueltig);
    }

    // "?194" with the serial padded to twelve; only an accepted answer that
    // carries a valid serial gives one.
    void hfxAuftrag_data()
    {
        QTest::addColumn<QString>("antwort"); // the charger's answer data; "-" silence
        QTest::addColumn<QString>("ergebnis"); // "-": none
        QTest::newRow("stored") << "000000004711" << "000000004711";
        QTest::newRow("another than asked") << "000000009999" << "000000009999";
        QTest::newRow("silence") << "-" << "-";
        QTest::newRow("failure line") << "*Lesefehler" << "-";
        QTest::newRow("blanks") << "0000 0004711" << "-";
        QTest::newRow("too short") << "4711" << "-";
    }
    void hfxAuftrag()
    {
        QFETCH(QString, antwort);
        QFETCH(QString, ergebnis);
        Aufbau a;
        TUSBDevice &geraet = a.Neu(QStringLiteral("HFX1"), QStringLiteral("Power unit"));
        // Clears what was sent while adding the charger, so value(0) below is the job's first
        // line.
        a.Bruecke.VergissGesendetes();
        // Only "?194" lines are answered: "-" stays silent, a "*" text is returned as a failure
        // line as it is, and anything else is wrapped as a 194 answer.
        a.Bruecke.Antwort = [antwort](const QString &, const QString &zeile) -> QStringList {
            if (!zeile.startsWith(QLatin1String("?194")) || antwort == QLatin1String("-"))
                return {};
            if (antwort.startsWith(QLatin1Char('*')))
                return {antwort};
            return {Antwortzeile(QStringLiteral("194"), antwort)};
        };
        int meldungen = 0;
        std::optional<QString> gespeichert;
        // The callback must fire exactly once, with nullopt when no usable serial came back.
        a.Laderaum->StarteHFXSeriennummer(geraet, QStringLiteral("4711"), [&](std::optional<QString> s) {
            ++meldungen;
            gespeichert = s;
        });
        // Waits up to 30 s, processing events, because the job finishes asynchronously even on the
        // virtual clock.
        QTRY_COMPARE_WITH_TIMEOUT(meldungen, 1, 30000);

        // "4711" is left-padded with zeros to twelve characters, "000000004711", and goes after
        // "?194" with the checksum appended.
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("HFX1")).value(0), MitPruefsumme(u"?194000000004711"));
        // The "another than asked" row shows that the serial the charger answers is reported, not
        // the one requested.
        QCOMPARE(gespeichert.value_or(QStringLiteral("-")), ergebnis);
        QCOMPARE(geraet.SerienNummer(), QStringLiteral("HFX1")); // the caller re-keys
    }

    // After the re-key the record answers to the new serial only: a bridge of
    // its own, its place at the head of its battery group, the saved file and
    // the mails; the old bridge is told to end.
    void neuerSchluessel()
    {
        Aufbau a;
        TUSBDevice &erster = a.Neu(QStringLiteral("S1"));
        TUSBDevice &zweiter = a.Neu(QStringLiteral("S2"));
        erster.SetzeBatteriegruppe(2);
        zweiter.SetzeBatteriegruppe(2);
        a.Laderaum->AddCharger2RanqueueList(erster);
        a.Laderaum->AddCharger2RanqueueList(zweiter);
        QList<int> koepfe;
        // Records each battery group whose queue head changes, so the re-key is seen to report
        // group 2 exactly once.
        a.Laderaum->Ranqueue().OnKopfGeaendert = [&](int gruppe) { koepfe << gruppe; };
        // The old port is kept to show that the new serial gets a fresh connection.
        const int alterPort = erster.Verbindung().Port();
        a.Bruecke.VergissGesendetes();

        QVERIFY(a.Laderaum->SetzeSeriennummer(erster, QStringLiteral("NEU1")));

        QCOMPARE(a.Laderaum->FindeLadegeraet(QStringLiteral("NEU1")), &erster);
        QCOMPARE(a.Laderaum->FindeLadegeraet(QStringLiteral("S1")), nullptr);
        QCOMPARE(erster.Verbindung().SerienNummer(), QStringLiteral("NEU1"));
        QVERIFY(erster.Verbindung().Port() != alterPort);
        QCOMPARE(a.Bruecke.Oeffnungen().last().Serial, QStringLiteral("NEU1"));
        // The old bridge receives nothing but the shutdown control line.
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("S1")), QStringList{QStringLiteral(":PIPE:SHUTDOWN")});
        // NEU1 keeps S1's head position, ahead of S2.
        QCOMPARE(a.Laderaum->Ranqueue().Warteschlange(2), (QStringList{"NEU1", "S2"}));
        QCOMPARE(koepfe, QList<int>{2});

        QStringList kopf;
        BildeEmailKopf(TLadegeraetMailStand::Von(erster), kopf);
        QVERIFY(kopf.join(QLatin1Char('\n')).contains(QLatin1String("NEU1")));
        // The old serial appears nowhere in the header that TLadegeraetMailStand::Von builds.
        QVERIFY(!kopf.join(QLatin1Char('\n')).contains(QLatin1String("S1")));

        QVERIFY(a.Laderaum->SpeichereEinstellungen());
        QCOMPARE(a.GespeicherteSerien(), (QStringList{"NEU1", "S2"}));
    }

    // Refused re-keys change nothing: no bridge, no queue entry, no key.
    void abgelehnt_data()
    {
        QTest::addColumn<QString>("neu");
        // S2 is already held by the second charger, so the new serial would clash.
        QTest::newRow("held by another") << "S2";
        QTest::newRow("with a blank") << "N 1";
        QTest::newRow("too long") << "NEU123456";
        QTest::newRow("empty") << "";
    }
    void abgelehnt()
    {
        QFETCH(QString, neu);
        Aufbau a;
        TUSBDevice &erster = a.Neu(QStringLiteral("S1"));
        a.Neu(QStringLiteral("S2"));
        erster.SetzeBatteriegruppe(1);
        a.Laderaum->AddCharger2RanqueueList(erster);
        // The open count is taken before the call to prove that a refusal opens no new bridge.
        const int oeffnungen = int(a.Bruecke.Oeffnungen().size());

        QVERIFY(!a.Laderaum->SetzeSeriennummer(erster, neu));

        QCOMPARE(erster.SerienNummer(), QStringLiteral("S1"));
        QCOMPARE(a.Laderaum->FindeLadegeraet(QStringLiteral("S1")), &erster);
        QCOMPARE(int(a.Bruecke.Oeffnungen().size()), oeffnungen);
        QCOMPARE(a.Laderaum->Ranqueue().Warteschlange(1), QStringList{QStringLiteral("S1")});
        QVERIFY(a.Bruecke.Gesendet(QStringLiteral("S1")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSeriennummer)
#include "tst_seriennummer.moc"

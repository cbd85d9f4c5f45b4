/*
 * Unit tests of TUSBDevice on virtual time. They cover the type taken from the name, the display
 * layout, parsing of nominal data and software version, and port assignment. They also cover line
 * exchange through the worker, identification, poll cycles per type, and silence with rescans and
 * the reinit file. Further cases test presence, debouncing of green and the free functions for
 * state names and lamps. Each test builds a LadegeraetAufbau holding a context, virtual clock,
 * scripted bridge and notification recorder, and `a.Neu` adds a record with a serial and scripted
 * answers. Poll cycles run by calling PolleAnlage directly, and the clock moves only through
 * command time-outs or Uhr.Vorstellen, so durations are compared exactly.
 */
#include "charger/befehle.h"
#include "charger/ladezustand.h"
#include "charger/usbdevicethread.h"
#include "ladegeraetaufbau.h"

#include <QSettings>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

// The charger record: creation, setters, identification, poll cycle and the
// traffic-light rules, on virtual time against scripted chargers.
class TestUSBDevice : public QObject {
    Q_OBJECT

    static int Anzahl(const QStringList &zeilen, const QString &anfang)
    {
        // Counts lines that begin with the given prefix, so commands can be counted whatever
        // checksum follows them.
        int n = 0;
        for (const QString &z : zeilen)
            n += z.startsWith(anfang) ? 1 : 0;
        return n;
    }

private slots:
    void artAusBezeichnung_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<int>("art");
        // Matching is exact and case-sensitive: "Volmar " with a trailing blank is a Compact but
        // "Volmar" alone is unknown, and "Power unit" alone is HFX while its NI and 50 Hz variants
        // are Kelvor.
        QTest::newRow("Kelvor Expert") << "Kelvor Expert" << int(TKelvor);
        QTest::newRow("Power unit") << "Power unit" << int(TVolmarHFX);
        QTest::newRow("Power unit NI") << "Power unit NI" << int(TKelvor);
        QTest::newRow("Power unit 50 Hz") << "Power unit 50 Hz" << int(TKelvor);
        QTest::newRow("Power unit HF") << "Power unit HF" << int(TVolmarCompact);
        QTest::newRow("Volmar mit Blank") << "Volmar " << int(TVolmarCompact);
        QTest::newRow("Volmar ohne Blank") << "Volmar" << int(TUnknown);
        QTest::newRow("Volmar HF") << "Volmar HF" << int(TVolmarHF);
        QTest::newRow("Funk") << "USB-Funk-Modul" << int(TFunkModul);
        QTest::newRow("Gross/klein zaehlt") << "volmar compact" << int(TUnknown);
        QTest::newRow("leer") << "" << int(TUnknown);
    }
    void artAusBezeichnung()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(int, art);
        LadegeraetAufbau a;
        // A record built from the context alone, with no serial and so no link.
        TUSBDevice geraet(bezeichnung, a.Kontext);
        QCOMPARE(int(geraet.Art()), art);
        QCOMPARE(geraet.Bezeichnung(), bezeichnung);
    }

    void anfangslayout()
    {
        LadegeraetAufbau a;
        TUSBDevice funk(QStringLiteral("USB-Funk-Modul"), a.Kontext);
        TUSBDevice compact(QStringLiteral("Volmar Compact"), a.Kontext);
        const TAngezeigteWerte f = funk.AngezeigteWerte();
        const TAngezeigteWerte c = compact.AngezeigteWerte();
        // Member pointers over all captions: the radio module shows only its serial, while the
        // Compact shows every field.
        for (auto beschriftung : Beschriftungen) {
            QCOMPARE((f.*beschriftung).Visible, beschriftung == &TAngezeigteWerte::Seriennummer);
            QVERIFY((c.*beschriftung).Visible);
        }
        QCOMPARE(c.Name.Schriftart, QStringLiteral("Tahoma,14,1000,clBlack"));
        QCOMPARE(c.Name2.Schriftart, QStringLiteral("Tahoma,8,0000,clBlack"));
        QCOMPARE(c.LetzterKontakt.Top, 419);
        QCOMPARE(c.Panel.Height, 440);
        QCOMPARE(c.Image.Width, 107);
        QCOMPARE(c.Fensterposition.Left, 0);
        QVERIFY(!c.ShowAsRahmen);
        QVERIFY(c.PositionenEingestellt);
        // The view inside a group must equal the plain view of the same record.
        QCOMPARE(compact.AngezeigteWerteInGruppe(), c);
        QCOMPARE(compact.Versatz(), 10);
    }

    void nenndaten_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spannung");
        QTest::addColumn<int>("strom");
        // The text is split at slashes, with voltage first and current second and leading zeros
        // ignored; HFX's third field is not used, text that is not a number reads as 0, and the
        // text itself is kept verbatim.
        QTest::newRow("Compact") << "Volmar Compact" << "024/080" << 24 << 80;
        QTest::newRow("HF") << "Volmar HF" << "0048/0100" << 48 << 100;
        QTest::newRow("HFX") << "Power unit" << "048/080/0" << 48 << 80;
        QTest::newRow("keine Zahl") << "Volmar Compact" << "abc/d" << 0 << 0;
        QTest::newRow("Fehlerzeile") << "Volmar HF" << "eben" << 0 << 0;
    }
    void nenndaten()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, text);
        QFETCH(int, spannung);
        QFETCH(int, strom);
        LadegeraetAufbau a;
        TUSBDevice geraet(bezeichnung, a.Kontext);
        geraet.SetzeNennDaten(text);
        QCOMPARE(geraet.NennSpannung(), spannung);
        QCOMPARE(geraet.NennStrom(), strom);
        QCOMPARE(geraet.NennDaten(), text);
    }

    void softwareversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zahl");
        QTest::addColumn<bool>("display");
        // "V" plus major and minor is read as a number times 100, so "V3.02" gives 302 and "V2.0"
        // gives 200 with its minor filled out; the display flag depends on the number after the
        // blank.
        QTest::newRow("3.02") << "V3.02 11111111" << 302 << false;
        QTest::newRow("1.80") << "V1.80" << 180 << false;
        QTest::newRow("2.0 wird aufgefuellt") << "V2.0" << 200 << false;
        QTest::newRow("mit Display") << "V2.15 52938176" << 215 << true;
        QTest::newRow("keine Zahl") << "Vx.yz" << 0 << false;
        QTest::newRow("leer") << "" << 0 << false;
    }
    void softwareversion()
    {
        QFETCH(QString, text);
        QFETCH(int, zahl);
        QFETCH(bool, display);
        LadegeraetAufbau a;
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), a.Kontext);
        geraet.SetzeSoftwareversionAsString(text);
        QCOMPARE(geraet.SoftwareversionInt(), zahl);
        QCOMPARE(geraet.MitDisplay(), display);
    }

    void portsUndStart()
    {
        LadegeraetAufbau a;
        auto eins = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("A1"), {});
        auto zwei = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("A2"), {});
        auto drei = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("A3"), {});
        // Each new link takes the next port from 6010 upward.
        QCOMPARE(eins->Verbindung().Port(), 6010);
        QCOMPARE(zwei->Verbindung().Port(), 6011);
        QCOMPARE(drei->Verbindung().Port(), 6012);
        zwei.reset();
        auto vier = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("A4"), {});
        // Ports are not reused: after A2 is released, the fourth record gets 6013, not 6011.
        QCOMPARE(vier->Verbindung().Port(), 6013);
        QVERIFY(vier->Verbindung().Running());

        // A second serial moves the link to a new port; the old bridge is told to end.
        eins->SetzeSerienNummer(QStringLiteral("B1"));
        // The serial change opens a fifth link on the next free number, 6014.
        QCOMPARE(eins->Verbindung().Port(), 6014);
        // The old link for A1 received exactly one line, the shutdown.
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("A1")), QStringList{QString::fromLatin1(pipe::Shutdown)});
        QCOMPARE(a.Bruecke.Oeffnungen().last().Serial, QStringLiteral("B1"));
        // Five opens in total: four records plus the reopen under B1.
        QCOMPARE(a.Bruecke.Oeffnungen().size(), 5);
    }

    void freigabeSchliesstBruecke()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("A1"), {});
        QCOMPARE(a.Bruecke.OffeneLinks(), 1);
        geraet.reset();
        QCOMPARE(a.Bruecke.OffeneLinks(), 0);
        // Releasing the record closes its link, and its last line was the shutdown.
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("A1")).last(), QString::fromLatin1(pipe::Shutdown));
    }

    void austausch()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("A1"), {{"002", "V3.02"}});
        TUSBDeviceThread &w = geraet->Verbindung();

        // The line is passed with its checksum already appended and is recorded as sent unchanged;
        // the last argument is the time-out in ms.
        QVERIFY(w.fuehrebefelaus(QStringLiteral("?00200209"), true, 1000));
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("A1")).last(), QStringLiteral("?00200209"));
        // The buffer holds the answer line with CRLF appended.
        QCOMPARE(w.Empfangspuffer(), Antwortzeile("002", "V3.02") + "\r\n");
        QVERIFY(geraet->DatenEinmalEmpfangen());

        // An unanswered command costs its time-out and leaves no data.
        const qint64 vorher = a.Uhr.Millisekunden();
        QVERIFY(!w.fuehrebefelaus(MitPruefsumme(u"?005"), true, 1000));
        // The unanswered command moves the virtual clock by exactly its 1000 ms time-out.
        QCOMPARE(a.Uhr.Millisekunden() - vorher, 1000);
        // A time-out of 0 fails even though ?002 has an answer.
        QVERIFY(!w.fuehrebefelaus(MitPruefsumme(u"?002"), true, 0));
    }

    void austauschSonderfaelle()
    {
        LadegeraetAufbau a;
        QStringList antwort;
        auto geraet = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), a.Kontext);
        // `antwort` is captured by reference, so each step below changes the reply before sending;
        // it is set before the serial, so the link uses it from the start.
        a.Bruecke.Antwort = [&](const QString &, const QString &) { return antwort; };
        geraet->SetzeSerienNummer(QStringLiteral("A1"));
        TUSBDeviceThread &w = geraet->Verbindung();

        antwort = {QStringLiteral("*Lesefehler")};
        // A failure line counts as an answer, so the call succeeds, but it is not stored as data.
        QVERIFY(w.fuehrebefelaus(MitPruefsumme(u"?002"), true, 1000));
        QVERIFY(!geraet->DatenEinmalEmpfangen());

        QString falsch = Antwortzeile("002", "V3.02");
        // The last character is raised by one, wrapping '9' to '0', so the checksum no longer fits
        // and the answer is rejected, leaving the buffer empty.
        falsch[falsch.size() - 1] = QLatin1Char(falsch.back() == QLatin1Char('9') ? '0' : falsch.back().unicode() + 1);
        antwort = {falsch};
        QVERIFY(!w.fuehrebefelaus(MitPruefsumme(u"?002"), true, 500));
        QVERIFY(w.Empfangspuffer().isEmpty());

        antwort = {Antwortzeile("005", "004"), Antwortzeile("002", "V3.02")};
        // With false as second argument, both answer lines end up in the buffer in order, each
        // followed by CRLF.
        QVERIFY(w.fuehrebefelaus(MitPruefsumme(u"?002"), false, 500));
        QCOMPARE(w.Empfangspuffer(), antwort[0] + "\r\n" + antwort[1] + "\r\n");
        QVERIFY(geraet->DatenEinmalEmpfangen());

        antwort = {Antwortzeile("075", "1")};
        // A prefix before the checksummed command is sent unchanged, and the ?075 answer is still
        // accepted.
        QVERIFY(w.fuehrebefelaus(QStringLiteral("SETTIMEOUT16000") + MitPruefsumme(u"?075"), true, 500));
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("A1")).last(), QStringLiteral("SETTIMEOUT16000") + MitPruefsumme(u"?075"));
    }

    void identifikationCompact()
    {
        LadegeraetAufbau a;
        auto daten = CompactDaten();
        // Only the "027" answer differs from the base table, and it selects the CA_BC_3KW variant.
        daten["027"] = "005";
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), daten);
        int statisch = 0;
        geraet->OnStaticDataChanged = [&](TUSBDevice *) { ++statisch; };
        geraet->FrageStandardinformationenAb();
        // The static-data callback fires exactly once per identification.
        QCOMPARE(statisch, 1);
        QCOMPARE(int(geraet->Compactart()), int(CA_BC_3KW));
        QVERIFY(geraet->MitDisplay()); // the variant alone gives the display
        QCOMPARE(geraet->SoftwareversionInt(), 215);
        QCOMPARE(geraet->NennStrom(), 80);
        QVERIFY(geraet->IstIdentifiziert());
    }

    void identifikationKelvorWirdHFX()
    {
        LadegeraetAufbau a;
        // A Kelvor whose software string carries this suffix is re-typed as HFX.
        auto geraet = a.Neu(QStringLiteral("Kelvor Expert"), QStringLiteral("K1"),
                            {{"002", "V4.01 61470385"}, {"001", "048/080/0"}, {"032", "b"}});
        geraet->FrageStandardinformationenAb();
        QCOMPARE(int(geraet->Art()), int(TVolmarHFX));
        QCOMPARE(int(geraet->Compactart()), int(CA_BC_HFX_HALVERN));
        QCOMPARE(geraet->NennSpannung(), 48);
        const QStringList gesendet = a.Bruecke.Gesendet(QStringLiteral("K1"));
        // Exactly three queries are sent, in this order.
        QCOMPARE(gesendet, (QStringList{MitPruefsumme(u"?002"), MitPruefsumme(u"?001"), MitPruefsumme(u"?032")}));
        QVERIFY(!geraet->IstIdentifiziert()); // only a Compact ever completes
    }

    void identifikationOhneAntwort()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), {});
        int statisch = 0;
        geraet->OnStaticDataChanged = [&](TUSBDevice *) { ++statisch; };
        const qint64 vorher = a.Uhr.Millisekunden();
        geraet->FrageStandardinformationenAb();
        QCOMPARE(statisch, 1);
        // With no answers, each of the three commands waits out its 1000 ms, and the callback
        // still fires once.
        QCOMPARE(a.Uhr.Millisekunden() - vorher, 3000); // three commands of 1000 ms
        QCOMPARE(geraet->SoftwareversionInt(), 0);
    }

    void pollzyklusCompact_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<double>("strom");
        // Both rows share the same current answer, which reads ten times larger on a charger with
        // a display.
        QTest::newRow("mit Display") << "V2.15 52938176" << 123.4;
        QTest::newRow("ohne Display") << "V2.15 40000000" << 12.34;
    }
    void pollzyklusCompact()
    {
        QFETCH(QString, version);
        QFETCH(double, strom);
        LadegeraetAufbau a;
        auto daten = CompactDaten();
        daten["002"] = version;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), daten);
        int zustaende = 0;
        geraet->OnStateChanged = [&](TUSBDevice *) { ++zustaende; };
        // Runs one cycle on the test thread: identification, then the poll queries.
        geraet->Verbindung().PolleAnlage();

        const TZustandsinformationen z = geraet->AktuellerZustand();
        QVERIFY(geraet->DevicePresent());
        QCOMPARE(zustaende, 1);
        QCOMPARE(z.Ampelzustand, 4);
        QCOMPARE(z.IstSpannung, 48.123);
        QCOMPARE(z.IstStrom, strom);
        QCOMPARE(z.IstTemperatur, 25.0);
        QCOMPARE(z.BetriebsStunden, 10.0);
        QCOMPARE(z.Zustand, 4);
        // The charge time is stored as a day-time value, and here it converts to 01:02:05.
        QCOMPARE(QDateTimeAusZeit(z.Ladezeit).time(), QTime(1, 2, 5));
        QVERIFY(z.Elektrolytmangelread);
        QVERIFY(!z.Elektrolytmangel);
        QCOMPARE(geraet->GetZustandsBezeichnung(), QStringLiteral("Hauptladung"));
        // One connection notice, then one state notice for the first cycle.
        QCOMPARE(a.Post.Aufrufe(), (QStringList{"Verbindung C1", "Zustand C1"}));

        // Identified now: the next cycle skips straight to the poll queries.
        a.Bruecke.VergissGesendetes();
        geraet->Verbindung().PolleAnlage();
        // The cycle still opens with the ?002 probe, but the ?033 query is not sent again.
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("C1")).first(), MitPruefsumme(u"?002"));
        QCOMPARE(Anzahl(a.Bruecke.Gesendet(QStringLiteral("C1")), QStringLiteral("?033")), 0);
        QCOMPARE(zustaende, 2);
    }

    void ladezeitUeberEinemTag()
    {
        LadegeraetAufbau a;
        auto daten = CompactDaten();
        daten["022"] = "90000";
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), daten);
        geraet->Verbindung().PolleAnlage();
        // A charge time beyond one day is stored as 0.
        QCOMPARE(geraet->AktuellerZustand().Ladezeit, 0.0);
    }

    void elektrolytUndZustandsmails()
    {
        LadegeraetAufbau a;
        auto daten = CompactDaten();
        daten["044"] = "001";
        daten["020"] = "000";
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), daten);
        geraet->Verbindung().PolleAnlage();
        geraet->Verbindung().PolleAnlage();
        // Two cycles with unchanged data send no state or electrolyte mail.
        QCOMPARE(a.Post.Aufrufe(), QStringList{"Verbindung C1"}); // first read never mails; phase 0 = start value
        // Changes the scripted charger's answers in place for the next cycle.
        a.Geraete["C1"].Daten["044"] = "000";
        a.Geraete["C1"].Daten["020"] = "008";
        geraet->Verbindung().PolleAnlage();
        QCOMPARE(a.Post.Aufrufe(), (QStringList{"Verbindung C1", "Zustand C1", "Elektrolyt C1"}));
        // A failure line is parsed like data: its fields read as 0.
        a.Geraete["C1"].Daten["020"] = "";
        // Only ?020 gets the failure line; every other line is passed on to the scripted charger.
        a.Bruecke.Antwort = [&](const QString &s, const QString &zeile) {
            return zeile.startsWith("?020") ? QStringList{"*Daneben"} : a.Geraete[s](zeile);
        };
        geraet->Verbindung().PolleAnlage();
        QCOMPARE(geraet->AktuellerZustand().Zustand, 0);
    }

    void pollzyklusHF_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("befehle");
        // HF lines read by their first four characters: probe, nominal data, probe again, then the
        // lamp query.
        const QStringList nurAmpel{"?002", "?001", "?002", "?043"};
        QTest::newRow("2.00: nur Ampel") << "V2.00" << nurAmpel;
        QTest::newRow("3.02: Messwerte") << "V3.02" << (nurAmpel + QStringList{"?054", "?055", "?056"});
    }
    void pollzyklusHF()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, befehle);
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar HF"), QStringLiteral("H1"),
                            {{"002", version}, {"001", "0048/0100"}, {"043", "003"}, {"054", " 48.12"},
                             {"055", " 100.5"}, {"056", " 253"}});
        geraet->Verbindung().PolleAnlage(); // identification, then polling
        a.Bruecke.VergissGesendetes();
        geraet->Verbindung().PolleAnlage(); // never complete: identifies again
        QStringList codes;
        for (const QString &z : a.Bruecke.Gesendet(QStringLiteral("H1")))
            codes << z.left(4);
        QCOMPARE(codes, befehle);
        const TZustandsinformationen z = geraet->AktuellerZustand();
        // The lamp answer "003" gives state 3 on both versions.
        QCOMPARE(z.Ampelzustand, 3);
        if (befehle.size() > 4) {
            QCOMPARE(z.IstSpannung, 48.12);
            QCOMPARE(z.IstStrom, 100.5);
            // " 253" reads as 25.3 degrees, one tenth of the answered value.
            QCOMPARE(z.IstTemperatur, 25.3);
        }
    }

    void pollzyklusKelvor()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Kelvor Expert"), QStringLiteral("K1"),
                            {{"002", "V1.10"}, {"020", "9000000000"}});
        geraet->Verbindung().PolleAnlage();
        // 9,000,000,000 divided by 3600 gives 2,500,000 hours; the input is above 2^32, so it must
        // not be cut to 32 bits.
        QCOMPARE(geraet->AktuellerZustand().BetriebsStunden, 2'500'000.0); // beyond 32 bits
    }

    void stilleUndWiederkehr()
    {
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C 1"), CompactDaten());
        TUSBDeviceThread &w = geraet->Verbindung();
        int zustaende = 0;
        geraet->OnStateChanged = [&](TUSBDevice *) { ++zustaende; };
        w.PolleAnlage();
        QVERIFY(geraet->DevicePresent());
        zustaende = 0;

        // The scripted charger now leaves every line unanswered.
        a.Geraete["C 1"].Stumm = true;
        a.Bruecke.VergissGesendetes();
        const qint64 beginn = a.Uhr.Millisekunden();
        QList<qint64> neusuchen;
        bool nochDa = true;
        // One cycle a second of virtual time for 70 s.
        for (int zyklus = 0; zyklus < 70; ++zyklus) {
            const int vorher = a.Bruecke.Gesendet("C 1").size();
            w.PolleAnlage();
            const QStringList neu = a.Bruecke.Gesendet("C 1").mid(vorher);
            if (neu.contains(QString::fromLatin1(pipe::Enumerate)))
                neusuchen << a.Uhr.Millisekunden() - beginn;
            // For the first 29 s of silence the record must stay present.
            if (a.Uhr.Millisekunden() - beginn < 29'000)
                nochDa = nochDa && geraet->DevicePresent();
            // Each silent cycle tries the probe five times, closing and reopening the port before
            // each try.
            QCOMPARE(Anzahl(neu, "?002"), 5);
            QCOMPARE(Anzahl(neu, QString::fromLatin1(pipe::ClosePort)), 5);
            QCOMPARE(Anzahl(neu, QString::fromLatin1(pipe::OpenPort)), 5);
            a.Uhr.Vorstellen(300);
        }
        QVERIFY(nochDa);
        QVERIFY(!geraet->DevicePresent());
        QVERIFY(zustaende > 0);
        QCOMPARE(a.Post.Aufrufe().last(), QStringLiteral("Verbindung C 1"));
        QVERIFY(neusuchen.size() >= 2);
        // The first rescan comes 10 to 12 s into the silence, and each later one 30 to 32 s after
        // the previous.
        QVERIFY2(neusuchen[0] > 10'000 && neusuchen[0] < 12'000, qPrintable(QString::number(neusuchen[0])));
        for (int i = 1; i < neusuchen.size(); ++i)
            QVERIFY(neusuchen[i] - neusuchen[i - 1] >= 30'000 && neusuchen[i] - neusuchen[i - 1] < 32'000);

        QSettings notiz(a.Kontext.ReinitDatei, QSettings::IniFormat);
        QCOMPARE(notiz.value(QStringLiteral("Reinit/C 1")).toString(), QStringLiteral("1"));
        QFile roh(a.Kontext.ReinitDatei);
        QVERIFY(roh.open(QIODevice::ReadOnly));
        // The raw bytes pin the format: a [Reinit] section, CRLF line ends, and the serial with
        // its blank kept as the key.
        QCOMPARE(roh.readAll(), QByteArray("[Reinit]\r\nC 1=1\r\n"));

        // The first answer clears both stamps, so a new silence waits 10 s again.
        a.Geraete["C 1"].Stumm = false;
        w.PolleAnlage();
        QVERIFY(geraet->DevicePresent());
        QCOMPARE(geraet->ZeitpunktAbmeldung(), 0.0);
        // Both the sign-off and the retrigger stamp go back to 0.0 on the first answer.
        QCOMPARE(geraet->retriggerzeit(), 0.0);
    }

    void analysesoftwareHaeltPolling()
    {
        LadegeraetAufbau a;
        auto hf = a.Neu(QStringLiteral("Volmar HF"), QStringLiteral("H1"), {{"002", "V3.02"}, {"001", "0048/0100"}});
        auto anderes = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), a.Kontext);
        // While another record is set as MeridexDevice, HF polling stops after ?002 and ?001, with
        // no state change and no presence.
        a.Kontext.MeridexDevice = anderes.get();
        int zustaende = 0;
        hf->OnStateChanged = [&](TUSBDevice *) { ++zustaende; };
        hf->Verbindung().PolleAnlage();
        QCOMPARE(zustaende, 0);
        QVERIFY(!hf->DevicePresent());
        QCOMPARE(a.Bruecke.Gesendet("H1"), (QStringList{MitPruefsumme(u"?002"), MitPruefsumme(u"?001")}));
        // Cleared before `anderes` is destroyed, which happens before the context, so the context
        // never holds a dangling pointer.
        a.Kontext.MeridexDevice = nullptr;
    }

    void anwesenheit()
    {
        LadegeraetAufbau a;
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), a.Kontext);
        int wechsel = 0;
        geraet.OnDevicePresentChange = [&](TUSBDevice *) { ++wechsel; };
        geraet.SetzeDevicePresent(true);
        const TDateTime erste = geraet.ZeitpunktLetzteAktiveVerbindung();
        QVERIFY(erste > 0);
        a.Uhr.Vorstellen(5000);
        // A repeated true refreshes the last active time without counting as a change or sending a
        // notice.
        geraet.SetzeDevicePresent(true);
        QCOMPARE(wechsel, 1);
        QCOMPARE(a.Post.Aufrufe().size(), 1);
        QVERIFY(geraet.ZeitpunktLetzteAktiveVerbindung() > erste);
        geraet.SetzeDevicePresent(false);
        QCOMPARE(wechsel, 2);
        QCOMPARE(a.Post.Aufrufe().size(), 2);
    }

    void gruenEntprellung()
    {
        LadegeraetAufbau a;
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), a.Kontext);
        struct Schritt {
            qint64 ms;
            bool gruen;
            const char *erwartet; // request made by this call, if any
        };
        // Traced: green from 0 requests "Add" at 600 but not at 400; the drop at 700 and return at
        // 1000 request "Add" again; staying off from 1100 requests "Remove" at 1700 and again at
        // 1800.
        const Schritt ablauf[] = {
            {0, true, nullptr},    {400, true, nullptr},  {600, true, "Add"},      {700, false, nullptr},
            {1000, true, "Add"},   {1100, false, nullptr}, {1500, false, nullptr}, {1700, false, "Remove"},
            {1800, false, "Remove"},
        };
        const TDateTime start = a.Uhr.Jetzt();
        qint64 jetzt = 0;
        for (const Schritt &s : ablauf) {
            a.Uhr.Vorstellen(s.ms - jetzt);
            jetzt = s.ms;
            a.Post.Vergiss();
            geraet.SetzeAmpelgreen(s.gruen);
            // The notice is the request name plus a blank, with nothing after it since this record
            // has no serial.
            const QStringList erwartet = s.erwartet ? QStringList{QLatin1String(s.erwartet) + ' '} : QStringList{};
            QVERIFY2(a.Post.Aufrufe() == erwartet, qPrintable(QString::number(s.ms)));
            // The getter always reflects the last value set, whatever was requested.
            QCOMPARE(geraet.Ampelgreen(), s.gruen);
        }
        // After the final drop, the green stamp is 0 and the not-green stamp lies after the start.
        QCOMPARE(geraet.DateTimeStateGreen(), 0.0);
        QVERIFY(geraet.DateTimeStateNotGreen() > start);
    }

    void zustandsnamen_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // The same code can name different states per type, as 17 and 10 show; codes with no name,
        // negatives included, are shown as "Unbekannter Zustand: " plus the number.
        QTest::newRow("HFX 17") << int(TVolmarHFX) << 17 << "Messebetrieb";
        QTest::newRow("Compact 17") << int(TVolmarCompact) << 17 << "Ausgleichsladen";
        QTest::newRow("HFX 10") << int(TVolmarHFX) << 10 << "Ausgleichsladen";
        QTest::newRow("HF 10") << int(TVolmarHF) << 10 << "Geraetestoerung";
        QTest::newRow("Compact 22") << int(TVolmarCompact) << 22 << "Suche Akkulink Ende";
        QTest::newRow("HFX 18") << int(TVolmarHFX) << 18 << "Unbekannter Zustand: 18";
        QTest::newRow("20 fuer alle") << int(TKelvor) << 20 << "Unbekannter Zustand: 20";
        QTest::newRow("negativ") << int(TVolmarCompact) << -1 << "Unbekannter Zustand: -1";
    }
    void zustandsnamen()
    {
        QFETCH(int, art);
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(ZustandsBezeichnung(TUSBKind(art), code), name);
    }

    void ampel_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("gruen");
        QTest::addColumn<bool>("aendertEtwas");
        QTest::newRow("Compact gelb+gruen") << int(TVolmarCompact) << 215 << 6 << true << true;
        QTest::newRow("Compact rot") << int(TVolmarCompact) << 215 << 1 << false << true;
        // On HF, code 3 is green at version 301 but not at 302; an empty AmpelLampen result means
        // the lamps are left unchanged.
        QTest::newRow("HF 302 Code 3") << int(TVolmarHF) << 302 << 3 << false << false;
        QTest::newRow("HF 302 Code 2") << int(TVolmarHF) << 302 << 2 << true << true;
        QTest::newRow("HF 301 Code 3") << int(TVolmarHF) << 301 << 3 << true << true;
        QTest::newRow("HF 301 Code 12") << int(TVolmarHF) << 301 << 12 << false << false;
    }
    void ampel()
    {
        QFETCH(int, art);
        QFETCH(int, version);
        QFETCH(int, code);
        QFETCH(bool, gruen);
        QFETCH(bool, aendertEtwas);
        QCOMPARE(AmpelIstGruen(TUSBKind(art), version, code), gruen);
        const auto lampen = AmpelLampen(TUSBKind(art), version, code);
        QCOMPARE(lampen.has_value(), aendertEtwas);
        if (lampen)
            QCOMPARE(lampen->Gruen, gruen);
    }
};

QTEST_GUILESS_MAIN(TestUSBDevice)
#include "tst_usbdevice.moc"

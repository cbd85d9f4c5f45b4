/*
 * Tests the record's lamp test, test mode and serial programming against the scripted bridge and
 * virtual clock from LadegeraetAufbau. Each `befehle` row names a charger type, its software
 * string and an action. The action is looked up by name in a fixed table and run on a record made
 * by `a.Neu`. The test then checks the lines the bridge recorded for serial S1 and the virtual
 * time that passed. `angeboten` checks which lamp colours each type offers. The serial rows check
 * the exact control line and the outcome on confirmation, silence, wrong checksum and failure
 * line.
 */
#include "charger/befehle.h"
#include "charger/geraeteaktionen.h"
#include "charger/usbdevicethread.h"
#include "ladegeraetaufbau.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Answers of every command the poll cycles of the types ask, plus the action
// commands (answered with no data).
QHash<QString, QString> Daten(const QString &software)
{
    // The action rows' answers are laid over the base table; a key already present in CompactDaten
    // gets the value given here.
    QHash<QString, QString> d = CompactDaten();
    // Keys are command codes without the leading "?"; the action codes map to "" so they get an
    // answer that carries no data, and "002" answers with the row's software string.
    d.insert({{"002", software}, {"001", "0048/0100"}, {"032", "b"}, {"043", "003"}, {"054", " 52.10"},
              {"055", " 20.50"}, {"056", " 250"}, {"191", ""}, {"092", ""}, {"093", ""}, {"094", ""},
              {"098", ""}, {"085", ""}, {"105", ""}, {"144", ""}});
    return d;
}

// Pairs an action name from the "aktion" column with the call it makes on the record.
struct TAktion {
    const char *Name;
    std::function<void(TUSBDevice &)> Ausfuehren;
};

// Names are matched exactly and case-sensitively against the "aktion" column, so a row spelled
// differently reaches QFAIL.
const TAktion Aktionen[] = {
    {"Rot", [](TUSBDevice &g) { g.MakeAmpeltest(AT_Rot); }},
    {"Gelb", [](TUSBDevice &g) { g.MakeAmpeltest(AT_Gelb); }},
    {"Gruen", [](TUSBDevice &g) { g.MakeAmpeltest(AT_Gruen); }},
    {"Wartungsfrei", [](TUSBDevice &g) { g.MakeAmpeltest(AT_Wartungsfrei); }},
    {"AllesAus", [](TUSBDevice &g) { g.MakeAmpeltest(AT_AllesAus); }},
    {"Orange", [](TUSBDevice &g) { g.MakeAmpeltest(AT_Orange); }},
    {"Test an", [](TUSBDevice &g) { g.MakeTest(true); }},
    {"Test aus", [](TUSBDevice &g) { g.MakeTest(false); }},
};

// Runs the first entry whose name matches and returns at once; only when nothing matches does
// control fall through to the failure.
void FuehreAus(const QString &name, TUSBDevice &geraet)
{
    for (const TAktion &aktion : Aktionen)
        if (name == QLatin1String(aktion.Name))
            return aktion.Ausfuehren(geraet);
    // QFAIL records the failure and returns from this helper only; the calling test goes on with
    // no line sent, so its later checks also fail.
    QFAIL("unknown action");
}

} // namespace

// Lamp test, test mode and serial programming of a record: the lines that
// reach the bridge and what follows them, on virtual time.
class TestGeraeteaktionen : public QObject {
    Q_OBJECT
private slots:
    // "folge": "Abfrage" = a poll cycle follows at once (its first line is the
    // presence probe, `abfrage` one of its queries); "Pause" = 5 s on the
    // worker's clock and no line; "" = nothing is sent at all.
    void befehle_data()
    {
        // "bezeichnung" picks the charger type through the record's name, for example "Power unit"
        // gives the HFX type.
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("aktion");
        // "befehl" is the expected first line without checksum; an empty value means the action
        // must send nothing and take no time.
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("folge");
        // "abfrage" is one query the following poll cycle must send; "?002" is special-cased below
        // because the probe itself is that line.
        QTest::addColumn<QString>("abfrage");
        const QString compact = "Volmar Compact", hf = "Volmar HF", hfx = "Power unit", kelvor = "Kelvor Expert";
        QTest::newRow("Compact Wartungsfrei") << compact << "V2.15" << "Wartungsfrei" << "?105008" << "Abfrage" << "?005";
        QTest::newRow("Compact rot") << compact << "V2.15" << "Rot" << "?105001" << "Abfrage" << "?005";
        QTest::newRow("Compact alles aus") << compact << "V2.15" << "AllesAus" << "?105000" << "Abfrage" << "?005";
        // The Compact has no orange lamp, so the action is dropped without a line, in line with
        // the Compact row of `angeboten`.
        QTest::newRow("Compact ohne Orange") << compact << "V2.15" << "Orange" << "" << "" << "";
        QTest::newRow("HFX gelb") << hfx << "V1.10 61470385" << "Gelb" << "?105002" << "Abfrage" << "?005";
        QTest::newRow("HFX gruen") << hfx << "V1.10 61470385" << "Gruen" << "?105004" << "Abfrage" << "?005";
        // The HF's orange command depends on the version: V1.80 sends ?098 while V3.02 sends ?085.
        QTest::newRow("HF 1.80 orange") << hf << "V1.80" << "Orange" << "?098" << "Pause" << "";
        QTest::newRow("HF 3.02 orange") << hf << "V3.02" << "Orange" << "?085" << "Pause" << "";
        QTest::newRow("HF rot") << hf << "V3.02" << "Rot" << "?092" << "Pause" << "";
        QTest::newRow("HF gelb") << hf << "V1.80" << "Gelb" << "?093" << "Pause" << "";
        QTest::newRow("HF gruen") << hf << "V3.02" << "Gruen" << "?094" << "Pause" << "";
        QTest::newRow("HF ohne Wartungsfrei") << hf << "V3.02" << "Wartungsfrei" << "" << "" << "";
        // On a Kelvor every colour sends the same ?191, and the poll that follows is checked for
        // ?020.
        for (const char *farbe : {"Rot", "Gelb", "Gruen", "Wartungsfrei", "AllesAus", "Orange"})
            QTest::addRow("Kelvor %s", farbe) << kelvor << "V1.35" << farbe << "?191" << "Abfrage" << "?020";
        // The radio module has no lamp test, yet its test mode still sends ?144001 followed by a
        // poll.
        QTest::newRow("Funkmodul rot") << "USB-Funk-Modul" << "V1.00" << "Rot" << "" << "" << "";
        QTest::newRow("Test an Compact") << compact << "V2.15" << "Test an" << "?144001" << "Abfrage" << "?005";
        QTest::newRow("Test aus HF") << hf << "V3.02" << "Test aus" << "?144000" << "Pause" << "";
        QTest::newRow("Test an Funkmodul") << "USB-Funk-Modul" << "V1.00" << "Test an" << "?144001" << "Abfrage"
                                           << "?002";
    }
    void befehle()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, software);
        QFETCH(QString, aktion);
        QFETCH(QString, befehl);
        QFETCH(QString, folge);
        QFETCH(QString, abfrage);
        LadegeraetAufbau a;
        auto geraet = a.Neu(bezeichnung, QStringLiteral("S1"), Daten(software));
        // The version is set on the record directly, since rows of one type expect different codes
        // for V1.80 and V3.02.
        geraet->SetzeSoftwareversionAsString(software);
        // Baseline for the virtual clock, so that `dauer` counts only what the action spent.
        const qint64 vorher = a.Uhr.Millisekunden();

        FuehreAus(aktion, *geraet);

        // All lines sent to serial S1 so far, in the order they left.
        const QStringList gesendet = a.Bruecke.Gesendet(QStringLiteral("S1"));
        const qint64 dauer = a.Uhr.Millisekunden() - vorher;
        if (befehl.isEmpty()) {
            QCOMPARE(gesendet, QStringList());
            QCOMPARE(dauer, 0);
            return;
        }
        QVERIFY(!gesendet.isEmpty());
        // Lines go out with their checksum appended, so the expected command is built the same way
        // before comparing.
        QCOMPARE(gesendet.first(), MitPruefsumme(befehl));
        // Pause path: the action line is the only line, and the clock has moved by exactly
        // AmpeltestPauseHF.
        if (folge == QLatin1String("Pause")) {
            QCOMPARE(gesendet.size(), 1);
            QCOMPARE(dauer, qint64(AmpeltestPauseHF));
        } else {
            QVERIFY(gesendet.size() > 1);
            // Poll path: the second line is always the presence probe ?002.
            QCOMPARE(gesendet[1], MitPruefsumme(u"?002"));
            // The query is searched for after the probe; the radio module's row names ?002 itself
            // and is accepted as is, and on failure all sent lines are printed.
            QVERIFY2(gesendet.mid(2).contains(MitPruefsumme(abfrage)) || abfrage == QLatin1String("?002"),
                     qPrintable(gesendet.join(' ')));
            // Staying under the HF pause shows the poll path did not wait out that pause as well.
            QVERIFY(dauer < AmpeltestPauseHF);
        }
    }

    // An unanswered action command is not reported: the follow-up still runs.
    void unbeantworteterAmpeltest()
    {
        LadegeraetAufbau a;
        QHash<QString, QString> daten = Daten(QStringLiteral("V2.15"));
        // With "105" removed, the lamp command gets no answer, while the poll queries are still
        // answered.
        daten.remove(QStringLiteral("105"));
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("S1"), daten);

        geraet->MakeAmpeltest(AT_Gruen);

        const QStringList gesendet = a.Bruecke.Gesendet(QStringLiteral("S1"));
        // `value` yields an empty string for a missing index, so a short list fails the comparison
        // instead of reading out of range.
        QCOMPARE(gesendet.value(0), MitPruefsumme(u"?105004"));
        QCOMPARE(gesendet.value(1), MitPruefsumme(u"?002"));
        QVERIFY(gesendet.contains(MitPruefsumme(u"?005")));
        QCOMPARE(geraet->AktuellerZustand().Ampelzustand, 4);
    }

    void angeboten_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<QList<int>>("farben");
        const QList<int> drei{AT_Rot, AT_Gelb, AT_Gruen};
        QTest::newRow("Compact") << int(TVolmarCompact) << (drei + QList<int>{AT_Wartungsfrei, AT_AllesAus});
        QTest::newRow("HF") << int(TVolmarHF) << (drei + QList<int>{AT_Orange});
        QTest::newRow("HFX") << int(TVolmarHFX) << drei;
        QTest::newRow("Kelvor") << int(TKelvor) << drei;
        QTest::newRow("Funkmodul") << int(TFunkModul) << drei;
        QTest::newRow("unbekannt") << int(TUnknown) << drei;
    }
    void angeboten()
    {
        QFETCH(int, art);
        QFETCH(QList<int>, farben);
        QList<int> angeboten;
        // Walks the colour values from AT_Rot to AT_Orange in order, so `angeboten` comes out
        // ascending; for HF that gives red, yellow, green and orange.
        for (int farbe = AT_Rot; farbe <= AT_Orange; ++farbe)
            if (AmpeltestAngeboten(TUSBKind(art), TAmpeltestFarbe(farbe)))
                angeboten << farbe;
        // The expected colours are sorted, so their order in the data rows does not matter.
        std::sort(farben.begin(), farben.end());
        QCOMPARE(angeboten, farben);
    }

    // The control line goes out without a checksum; the bridge's confirmation
    // is success. The record keeps its serial: the caller sets the new one.
    void seriennummer_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("flags");
        QTest::newRow("Compact") << "Volmar Compact" << "001";
        QTest::newRow("Kelvor") << "Kelvor Expert" << "100";
        QTest::newRow("HF") << "Volmar HF" << "010";
        QTest::newRow("HFX") << "Power unit" << "001";
        QTest::newRow("Funkmodul") << "USB-Funk-Modul" << "001";
    }
    void seriennummer()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, flags);
        LadegeraetAufbau a;
        auto geraet = a.Neu(bezeichnung, QStringLiteral("ALT1"), {});
        // Only a line starting with pipe::ProgSerial gets the checksummed confirmation; every
        // other line stays unanswered.
        a.Bruecke.Antwort = [](const QString &, const QString &zeile) {
            return zeile.startsWith(QLatin1String(pipe::ProgSerial))
                       ? QStringList{MitPruefsumme(u"*PIPE:PROGSERIAL:OK")}
                       : QStringList();
        };

        QVERIFY(geraet->SchreibeSeriennummer(QStringLiteral("AB12")));

        // The control line is sent as is: tab-separated new serial and the type's flags, with no
        // checksum appended.
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("ALT1")), QStringList{":PIPE:PROGSERIAL:\tAB12\t" + flags});
        QCOMPARE(geraet->SerienNummer(), QStringLiteral("ALT1"));
        // The confirmation counts as data received from the charger.
        QVERIFY(geraet->DatenEinmalEmpfangen());
    }

    // Anything but the bridge's own confirmation is a failure: silence (after
    // 4000 ms on the worker's clock), a confirmation with a wrong checksum,
    // a bridge failure line.
    void seriennummerFehler_data()
    {
        QTest::addColumn<QStringList>("antwort");
        QTest::addColumn<int>("dauer");
        QString falsch = MitPruefsumme(u"*PIPE:PROGSERIAL:OK");
        // The last character is read as a digit and raised by one, wrapping 9 to 0, so the
        // confirmation text stays the same but the checksum no longer matches.
        falsch.back() = QLatin1Char(char('0' + (falsch.back().digitValue() + 1) % 10));
        // Silence and a wrong checksum both wait the full ProgrammierZeitlimit; a failure line
        // ends the wait at once, so 0 ms pass.
        QTest::newRow("keine Antwort") << QStringList{} << ProgrammierZeitlimit;
        QTest::newRow("falsche Pruefsumme") << QStringList{falsch} << ProgrammierZeitlimit;
        QTest::newRow("Lesefehler") << QStringList{"*Lesefehler"} << 0;
    }
    void seriennummerFehler()
    {
        QFETCH(QStringList, antwort);
        QFETCH(int, dauer);
        LadegeraetAufbau a;
        auto geraet = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("ALT1"), {});
        // `antwort` is captured by value, so every line sent gets the same reply list.
        a.Bruecke.Antwort = [antwort](const QString &, const QString &) { return antwort; };
        const qint64 vorher = a.Uhr.Millisekunden();

        QVERIFY(!geraet->SchreibeSeriennummer(QStringLiteral("AB12")));

        QCOMPARE(a.Uhr.Millisekunden() - vorher, qint64(dauer));
        QCOMPARE(geraet->SerienNummer(), QStringLiteral("ALT1"));
        // Neither the record nor its worker takes the new serial after a failure.
        QCOMPARE(geraet->Verbindung().SerienNummer(), QStringLiteral("ALT1"));
    }
};

QTEST_GUILESS_MAIN(TestGeraeteaktionen)
#include "tst_geraeteaktionen.moc"

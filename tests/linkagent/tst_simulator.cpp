/*
 * Drives TLadegeraetSimulator directly, without any process or tty, feeding checksummed request
 * lines and a simulated time in milliseconds to Beantworte. Frage turns the optional answer into a
 * line or an empty string, and Daten reduces a line to its payload the way Corvane would accept
 * it. Table tests cover the field layouts per charger type, acknowledgements and silent cases. The
 * remaining tests step the clock through a charge cycle, lamp test and test mode, and switch
 * faults on through SetzeStoerungen or the "faults" JSON, checking their timing, pattern and
 * repeatability.
 */
#include "charger/befehle.h"
#include "ladegeraetsimulator.h"

#include <QJsonDocument>
#include <QtTest>

using namespace corvane;
using namespace linkagent;
using namespace Qt::Literals::StringLiterals;

namespace {

// Invalid JSON yields an empty object, so a typo in a test's extra text silently means default
// settings.
QJsonObject Json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// Every simulator here is built under the name SIM1 from a type description and optional JSON
// settings.
TLadegeraetSimulator Simulator(const QString &beschreibung, const QString &extra = QStringLiteral("{}"))
{
    const QJsonObject e = Json(extra);
    return TLadegeraetSimulator(LeseSimulatorEinstellungen(QStringLiteral("SIM1"), beschreibung, e), 0);
}

// The answer line with CR LF, or an empty string for silence.
QString Frage(TLadegeraetSimulator &sim, const QString &befehl, qint64 jetztMs = 0, int erlaubteMs = -1)
{
    // The request gets its checksum here, so tests write bare commands such as "?002". An
    // erlaubteMs of -1 sets no time limit.
    const auto antwort = sim.Beantworte(MitPruefsumme(befehl), jetztMs, erlaubteMs);
    return antwort ? QString::fromLatin1(antwort->Zeile) : QString();
}

// Data of an answer the way Corvane accepts it, or "<bad>".
QString Daten(const QString &zeile, const QString &befehl)
{
    // "<bad>" keeps a rejected line apart from a valid answer with an empty payload, which
    // acknowledgements produce.
    if (!PruefsummeKorrekt(zeile) || !zeile.startsWith(AntwortSchluessel(befehl)))
        return QStringLiteral("<bad>");
    return Nutzdaten(zeile);
}

} // namespace

// The simulated charger: field layouts per type, the charge cycle, the user
// actions and the injected faults, all on an injected clock.
class TestSimulator : public QObject {
    Q_OBJECT
private slots:
    void felder_data()
    {
        QTest::addColumn<QString>("beschreibung");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("daten");
        // The power unit and Kelvor descriptions answer in the HFX layout, as the HFX and Kelvor
        // rows show.
        const QString compact = QStringLiteral("Volmar Compact");
        const QString hf = QStringLiteral("Volmar HF");
        const QString hfx = QStringLiteral("Power unit");
        const QString kelvor = QStringLiteral("Kelvor Expert");
        QTest::newRow("Compact version") << compact << "{}" << "?002" << "V1.35 Volmar Compact";
        QTest::newRow("Compact display") << compact << R"({"display": true})" << "?002"
                                         << "V1.35 Volmar Compact 52938176";
        QTest::newRow("Compact nominal") << compact << "{}" << "?033" << "024/080";
        QTest::newRow("Compact variant") << compact << R"({"variant": 5})" << "?027" << "005";
        // Values too large for a field are held at its largest value: variant 5000 in a
        // three-digit field reads 999.
        QTest::newRow("field held within its digits") << compact << R"({"variant": 5000})" << "?027" << "999";
        // The ?034 payload has three five-digit fields split by semicolons. The same current reads
        // 08000 by default but 00800 with the display option or variant 6.
        QTest::newRow("Compact hundredths") << compact << R"({"startPhase": 4})" << "?034" << "24600;08000;00020";
        QTest::newRow("Compact display tenths") << compact << R"({"startPhase": 4, "display": true})" << "?034"
                                                << "24600;00800;00020";
        QTest::newRow("Compact 2 kW tenths") << compact << R"({"startPhase": 4, "variant": 6})" << "?034"
                                             << "24600;00800;00020";
        QTest::newRow("Compact waiting dark") << compact << "{}" << "?005" << "000";
        QTest::newRow("Compact main red") << compact << R"({"startPhase": 4})" << "?005" << "001";
        QTest::newRow("Compact post yellow") << compact << R"({"startPhase": 5})" << "?005" << "002";
        QTest::newRow("Compact end green") << compact << R"({"startPhase": 8})" << "?005" << "004";
        QTest::newRow("maintenance-free") << compact << R"({"startPhase": 9, "maintenanceFree": true})" << "?005"
                                          << "012";
        QTest::newRow("Compact hours") << compact << R"({"operatingHours": 2})" << "?060" << "0000007200";
        QTest::newRow("Compact phase") << compact << R"({"startPhase": 5})" << "?020" << "005";
        QTest::newRow("Compact electrolyte") << compact << "{}" << "?044" << "000";
        QTest::newRow("Compact charge time") << compact << R"({"startPhase": 5})" << "?022" << "18000";
        QTest::newRow("HFX nominal") << hfx << "{}" << "?001" << "048/080/0";
        QTest::newRow("HFX Halvern") << hfx << "{}" << "?032" << "b00";
        QTest::newRow("HFX other") << hfx << R"({"hfxVariant": "a"})" << "?032" << "a00";
        QTest::newRow("HFX hundredths") << hfx << R"({"startPhase": 4})" << "?034" << "49200;08000;00020";
        QTest::newRow("HFX phase") << hfx << R"({"startPhase": 9})" << "?020" << "009";
        QTest::newRow("HFX device fault") << hfx << R"({"faults": {"deviceFault": true}})" << "?020" << "012";
        QTest::newRow("Compact device fault") << compact << R"({"startPhase": 4, "faults": {"deviceFault": true}})"
                                              << "?020" << "010";
        // A device fault leaves voltage and temperature as they are but zeroes the current.
        QTest::newRow("device fault red, no current") << compact << R"({"startPhase": 4, "faults": {"deviceFault": true}})"
                                                      << "?034" << "24600;00000;00020";
        QTest::newRow("Kelvor as HFX") << kelvor << R"({"software": "V1.10 61470385"})" << "?001" << "048/100/0";
        QTest::newRow("Kelvor hours") << kelvor << R"({"operatingHours": 1})" << "?020" << "0000003600";
        QTest::newRow("HF nominal") << hf << "{}" << "?001" << "0048/0100";
        QTest::newRow("HF voltage") << hf << R"({"startPhase": 4})" << "?054" << " 49.20";
        QTest::newRow("HF current") << hf << R"({"startPhase": 4})" << "?055" << " 100.0";
        QTest::newRow("HF temperature") << hf << R"({"startPhase": 4})" << "?056" << " 200";
        QTest::newRow("HF 302 red") << hf << R"({"startPhase": 4})" << "?043" << "007";
        QTest::newRow("HF 302 green") << hf << R"({"startPhase": 8})" << "?043" << "002";
        QTest::newRow("HF 302 off") << hf << "{}" << "?043" << "006";
        // On HF the ?043 lamp code depends on the software version as well as on the phase: green
        // reads 002 by default and 003 on V3.01.
        QTest::newRow("HF 301 green") << hf << R"({"startPhase": 8, "software": "V3.01"})" << "?043" << "003";
        QTest::newRow("HF 200 off") << hf << R"({"software": "V2.00"})" << "?043" << "007";
        QTest::newRow("radio version") << "USB-Funk-Modul" << "{}" << "?002" << "V1.10 USB-Funk-Modul";
        QTest::newRow("analysis command") << compact << "{}" << "?075" << "000";
        // Here the payload is the request's digits after the three-digit command number.
        QTest::newRow("HFX serial") << hfx << "{}" << "?19400000000AB12" << "00000000AB12";
    }
    void felder()
    {
        QFETCH(QString, beschreibung);
        QFETCH(QString, extra);
        QFETCH(QString, befehl);
        QFETCH(QString, daten);
        TLadegeraetSimulator sim = Simulator(beschreibung, extra);
        QCOMPARE(Daten(Frage(sim, befehl), befehl), daten);
    }

    void quittungen_data()
    {
        QTest::addColumn<QString>("beschreibung");
        QTest::addColumn<QString>("befehl");
        QTest::newRow("test mode on") << "Volmar Compact" << "?144001";
        QTest::newRow("Kelvor lamp test") << "Kelvor Expert" << "?191";
        QTest::newRow("HF red") << "Volmar HF" << "?092";
        QTest::newRow("HF orange 1.80") << "Volmar HF" << "?098";
        QTest::newRow("Compact lamp bits") << "Volmar Compact" << "?105008";
    }
    void quittungen()
    {
        QFETCH(QString, beschreibung);
        QFETCH(QString, befehl);
        TLadegeraetSimulator sim = Simulator(beschreibung);
        const QString zeile = Frage(sim, befehl);
        // An acknowledgement is '*' plus the request's three command digits, checksummed and ended
        // by CR LF. For "?144001" that is the checksummed "*144".
        QCOMPARE(zeile, MitPruefsumme(QLatin1Char('*') + befehl.mid(1, 3)) + "\r\n");
        QCOMPARE(Daten(zeile, befehl), QString());
    }

    void schweigen_data()
    {
        QTest::addColumn<QString>("beschreibung");
        QTest::addColumn<QString>("zeile");
        // The radio module answers only its version request. Lines with no checksum, a wrong one
        // or no request form get no answer at all.
        QTest::newRow("radio module, other command") << "USB-Funk-Modul" << MitPruefsumme(u"?005");
        QTest::newRow("no checksum") << "Volmar Compact" << "?002";
        QString falsch = MitPruefsumme(u"?002");
        // The last checksum character is overwritten with '0'.
        falsch.back() = u'0';
        QTest::newRow("checksum off") << "Volmar Compact" << falsch;
        QTest::newRow("not a request") << "Volmar Compact" << MitPruefsumme(u"hallo");
    }
    void schweigen()
    {
        QFETCH(QString, beschreibung);
        QFETCH(QString, zeile);
        TLadegeraetSimulator sim = Simulator(beschreibung);
        QVERIFY(!sim.Beantworte(zeile, 0));
    }

    // One whole cycle at the default scale, read through the answers as Corvane would.
    void ladezyklus()
    {
        // Electrolyte alarms are switched off so they cannot disturb the cycle.
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"), R"({"electrolyteAlarmEvery": 0})");
        QList<int> phasen, lampen;
        double letzteSpannung = 0;
        qint64 letzteBetriebszeit = -1;
        // The cycle length is divided by 60 and multiplied by 1000 to give the end in
        // milliseconds. 5000 more reaches into the following wait.
        const qint64 ende = qint64(Zyklusdauer() / 60 * 1000) + 5000; // into the next wait
        for (qint64 t = 0; t <= ende; t += 1000) {
            const int phase = int(GanzzahlAus(Daten(Frage(sim, u"?020"_qs, t), u"?020"_qs)));
            const int lampe = int(GanzzahlAus(Daten(Frage(sim, u"?005"_qs, t), u"?005"_qs)));
            const QString mess = Daten(Frage(sim, u"?034"_qs, t), u"?034"_qs);
            // In a payload like "24600;08000;00020", characters 0 to 4 are the voltage in
            // thousandths, giving 24.6, and 12 to 16 are the temperature.
            const double spannung = GanzzahlAus(mess.mid(0, 5)) / 1000.0;
            const double temperatur = double(GanzzahlAus(mess.mid(12, 5)));
            const qint64 betrieb = GanzzahlAus(Daten(Frage(sim, u"?060"_qs, t), u"?060"_qs));
            // Phase and lamp are recorded only when the phase changes. Within phase 4 the voltage
            // must never fall from one second to the next.
            if (phasen.isEmpty() || phasen.back() != phase) {
                phasen.append(phase);
                lampen.append(lampe);
            } else if (phase == 4) {
                QVERIFY2(spannung >= letzteSpannung, qPrintable(mess));
            }
            QVERIFY2(temperatur >= 15 && temperatur <= 45, qPrintable(mess));
            // Operating time must grow strictly at every one-second step.
            QVERIFY(betrieb > letzteBetriebszeit);
            letzteSpannung = spannung;
            letzteBetriebszeit = betrieb;
        }
        // The cycle runs wait, main, post, end, phase 9 and back to wait. The lamp stays 4 through
        // phases 8 and 9.
        QCOMPARE(phasen, (QList<int>{0, 4, 5, 8, 9, 0}));
        QCOMPARE(lampen, (QList<int>{0, 1, 2, 4, 4, 0}));
    }

    void elektrolytalarmJedenZweitenZyklus()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"), R"({"electrolyteAlarmEvery": 2})");
        // Samples every five seconds over three cycles; t divided by the cycle length picks the
        // cycle being counted. With electrolyteAlarmEvery 2 only the second cycle may raise the
        // alarm.
        const qint64 zyklusMs = qint64(Zyklusdauer() / 60 * 1000);
        QList<int> alarmeJeZyklus{0, 0, 0};
        for (qint64 t = 0; t < 3 * zyklusMs; t += 5000)
            if (Daten(Frage(sim, u"?044"_qs, t), u"?044"_qs) == QLatin1String("001"))
                ++alarmeJeZyklus[int(t / zyklusMs)];
        QCOMPARE(alarmeJeZyklus[0], 0);
        QVERIFY(alarmeJeZyklus[1] > 0);
        QCOMPARE(alarmeJeZyklus[2], 0);
    }

    void testbetriebSchaltetElektrolytmeldung()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"), R"({"electrolyteAlarmEvery": 0})");
        // Test mode set by ?144001 forces the electrolyte report to 001 even with alarms off.
        // ?144000 returns it to 000.
        Frage(sim, u"?144001"_qs);
        QCOMPARE(Daten(Frage(sim, u"?044"_qs), u"?044"_qs), u"001"_qs);
        Frage(sim, u"?144000"_qs);
        QCOMPARE(Daten(Frage(sim, u"?044"_qs), u"?044"_qs), u"000"_qs);
    }

    void lampentestLeuchtetZehnSekunden()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"), R"({"startPhase": 4})");
        // The lamp test starts at 1000. Its pattern 008 shows until one millisecond before
        // LampentestMs has passed, then phase 4's red 001 returns.
        Frage(sim, u"?105008"_qs, 1000);
        QCOMPARE(Daten(Frage(sim, u"?005"_qs, 1000 + TLadegeraetSimulator::LampentestMs - 1), u"?005"_qs), u"008"_qs);
        QCOMPARE(Daten(Frage(sim, u"?005"_qs, 1000 + TLadegeraetSimulator::LampentestMs), u"?005"_qs), u"001"_qs);

        TLadegeraetSimulator hf = Simulator(QStringLiteral("Volmar HF"));
        Frage(hf, u"?085"_qs);
        QCOMPARE(Daten(Frage(hf, u"?043"_qs), u"?043"_qs), u"012"_qs); // orange on 3.02
    }

    void seriennummerProgrammieren()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"));
        // A control line gives the serial and a three-digit field after tabs. The answer carries a
        // valid checksum and the key the control line's text maps to.
        const QString steuer = QStringLiteral(":PIPE:PROGSERIAL:\tAB12\t001");
        const auto antwort = sim.ProgrammiereSeriennummer(steuer);
        QVERIFY(antwort);
        const QString zeile = QString::fromLatin1(antwort->Zeile);
        QVERIFY(PruefsummeKorrekt(zeile));
        QVERIFY(zeile.startsWith(AntwortSchluessel(steuer)));
        QCOMPARE(sim.Seriennummer(), u"AB12"_qs);

        // A missing last field or an empty serial is refused and leaves the programmed serial
        // untouched.
        QVERIFY(!sim.ProgrammiereSeriennummer(u":PIPE:PROGSERIAL:\tAB12"));
        QVERIFY(!sim.ProgrammiereSeriennummer(u":PIPE:PROGSERIAL:\t\t001"));
        QCOMPARE(sim.Seriennummer(), u"AB12"_qs);
    }

    void geschlossenerPortSchweigt()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"));
        // With the port closed, no request is answered; reopening restores answers.
        sim.SetzePortOffen(false);
        QVERIFY(Frage(sim, u"?002"_qs).isEmpty());
        sim.SetzePortOffen(true);
        QVERIFY(!Frage(sim, u"?002"_qs).isEmpty());
    }

    void stilleFuerEineSpanne()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"));
        TStoerungen s;
        s.StummSekunden = 5;
        // Five silent seconds set at 1000 last up to 5999; at 6000 = 1000 + 5 × 1000 answers
        // resume. Stumm alone has no end, so even 100000 stays silent.
        sim.SetzeStoerungen(s, 1000);
        QVERIFY(Frage(sim, u"?002"_qs, 5999).isEmpty());
        QVERIFY(!Frage(sim, u"?002"_qs, 6000).isEmpty());
        s = {};
        s.Stumm = true;
        sim.SetzeStoerungen(s, 7000);
        QVERIFY(Frage(sim, u"?002"_qs, 100000).isEmpty());
    }

    void falschePruefsummeJedeDritte()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"));
        TStoerungen s;
        // Every third answer gets a bad checksum, giving true, true, false twice over six answers.
        s.FalschePruefsummeJede = 3;
        sim.SetzeStoerungen(s, 0);
        QList<bool> korrekt;
        for (int i = 0; i < 6; ++i) {
            const QString zeile = Frage(sim, u"?002"_qs);
            korrekt.append(PruefsummeKorrekt(zeile));
            // One digit off: the same line with the last checksum digit moved by one.
            const QString rumpf = zeile.first(zeile.size() - 7);
            QCOMPARE(zeile.mid(zeile.size() - 7, 4), bildepruefsumme(rumpf).first(4));
        }
        QCOMPARE(korrekt, (QList<bool>{true, true, false, true, true, false}));
    }

    void falschePruefsummeMitSaatWiederholbar()
    {
        // With the same seed the random half share of bad checksums repeats exactly over 40
        // answers, and must produce both kinds.
        const auto muster = [](quint32 saat) {
            TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"));
            TStoerungen s;
            s.FalschePruefsummeAnteil = 0.5;
            s.Saat = saat;
            sim.SetzeStoerungen(s, 0);
            QList<bool> korrekt;
            for (int i = 0; i < 40; ++i)
                korrekt.append(PruefsummeKorrekt(Frage(sim, u"?002"_qs)));
            return korrekt;
        };
        const QList<bool> erstes = muster(7);
        QCOMPARE(muster(7), erstes);
        QVERIFY(erstes.contains(true) && erstes.contains(false));
    }

    void fehlerzeileJedeZweite()
    {
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"));
        TStoerungen s;
        // Every second answer is replaced by the error line with only CR LF appended, no checksum;
        // the others stay valid.
        s.Fehlerzeile = QStringLiteral("*Lesefehler");
        s.FehlerzeileJede = 2;
        sim.SetzeStoerungen(s, 0);
        QVERIFY(PruefsummeKorrekt(Frage(sim, u"?002"_qs)));
        QCOMPARE(Frage(sim, u"?002"_qs), u"*Lesefehler\r\n"_qs);
        QVERIFY(PruefsummeKorrekt(Frage(sim, u"?002"_qs)));
    }

    void ignorierteBefehle()
    {
        // Ignored commands may be listed with or without the leading '?'. Unlisted commands are
        // still answered.
        TLadegeraetSimulator sim = Simulator(QStringLiteral("Volmar Compact"), R"({"faults": {"ignore": ["034", "?060"]}})");
        QVERIFY(Frage(sim, u"?034"_qs).isEmpty());
        QVERIFY(Frage(sim, u"?060"_qs).isEmpty());
        QVERIFY(!Frage(sim, u"?005"_qs).isEmpty());
    }

    void langsameAntwortUndErlaubteZeit()
    {
        TLadegeraetSimulator sim =
            Simulator(QStringLiteral("Volmar Compact"), R"({"faults": {"delayMs": 800, "split": true, "splitPauseMs": 5}})");
        // Delay and splitting are not applied here but reported on the answer for the caller to
        // carry out. An allowed time of 1000 covers the 800 ms delay, while 500 gets no answer.
        const auto antwort = sim.Beantworte(MitPruefsumme(u"?002"), 0, -1);
        QVERIFY(antwort);
        QCOMPARE(antwort->VerzoegerungMs, 800);
        QVERIFY(antwort->Geteilt);
        QCOMPARE(antwort->TeilpauseMs, 5);
        QVERIFY(sim.Beantworte(MitPruefsumme(u"?002"), 0, 1000));
        QVERIFY(!sim.Beantworte(MitPruefsumme(u"?002"), 0, 500));
    }
};

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"

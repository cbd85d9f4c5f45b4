/*
 * Checks the Prometheus text that FormatiereMetriken produces from program and charger records,
 * and the label escaping done by LabelWert. Each sample is looked up by its full series name,
 * labels included, through Proben. The fixtures are a fully filled charger from Compact and a
 * sparse one with only a serial and a type. The text must hold exact values, omit unmeasured
 * readings, keep one series per serial, spell special numbers correctly and, where promtool can be
 * run, pass its check.
 */
#include "metrics/metriktext.h"

#include "metrikhilfe.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// A charger with every field set, so each per-charger series has a value. Tests change single
// fields or the serial from here.
TLadegeraetMetrik Compact(const QString &serial)
{
    TLadegeraetMetrik m;
    m.Seriennummer = serial;
    m.Bezeichnung = QStringLiteral("Stapler 1");
    m.Gruppe = QStringLiteral("Halle A");
    m.Batteriegruppe = 2;
    m.Art = TVolmarCompact;
    m.Produkt = QStringLiteral("Volmar Compact");
    m.Software = QStringLiteral("V2.15 40000000");
    m.Uebernommen = true;
    m.Praesent = true;
    m.Zustand = 8;
    m.Ampelzustand = 4;
    m.Spannung = 48.123;
    m.Strom = 123.4;
    m.Temperatur = 25;
    m.Bereit = true;
    m.BereitSeitSekunden = 90.5;
    m.LetzteRundeSekunden = 0.042;
    m.RundeAlterSekunden = 0.25;
    return m;
}

// PollRunden and PollRundenSekunden are expected as the _count and _sum of the poll cycle
// duration.
TProgrammMetrik Programm()
{
    TProgrammMetrik p;
    p.Version = QStringLiteral("1.0.0");
    p.Ladegeraete = 3;
    p.PollIntervallSekunden = 0.75;
    p.PollRunden = 120;
    p.PollRundenSekunden = 8.5;
    return p;
}

} // namespace

// The metrics text: what it holds per charger and per program, and that its
// format survives hostile label values.
class TestMetriktext : public QObject {
    Q_OBJECT
private slots:
    void labelwerte_data()
    {
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QByteArray>("erwartet");
        QTest::newRow("plain") << QStringLiteral("Halle 3") << QByteArray("Halle 3");
        QTest::newRow("quote") << QStringLiteral("Lader \"A\"") << QByteArray(R"(Lader \"A\")");
        QTest::newRow("backslash") << QStringLiteral(R"(C:\Lader\)") << QByteArray(R"(C:\\Lader\\)");
        QTest::newRow("newline") << QStringLiteral("zwei\nZeilen") << QByteArray(R"(zwei\nZeilen)");
        // Only those three are escaped; the rest is UTF-8 as it stands.
        QTest::newRow("non-ascii") << QStringLiteral("Größe 日本") << QStringLiteral("Größe 日本").toUtf8();
        // Tab and carriage return are not among the escaped characters and pass through unchanged.
        QTest::newRow("tab and cr") << QStringLiteral("a\tb\rc") << QByteArray("a\tb\rc");
        // A backslash followed by n becomes two backslashes and an n, so it cannot be read back as
        // a newline.
        QTest::newRow("escape lookalike") << QStringLiteral(R"(\n")") << QByteArray(R"(\\n\")");
    }
    void labelwerte()
    {
        QFETCH(QString, wert);
        QFETCH(QByteArray, erwartet);
        QCOMPARE(LabelWert(wert), erwartet);
    }

    void ladegeraetUndProgramm()
    {
        // Only a serial and a type are set, so its designation and group labels come out empty,
        // and it has no readings.
        TLadegeraetMetrik kelvor;
        kelvor.Seriennummer = QStringLiteral("K1");
        kelvor.Art = TKelvor;
        kelvor.Batteriegruppe = 7; // outside 1-6: no group
        const QByteArray text = FormatiereMetriken(Programm(), {Compact(QStringLiteral("C1")), kelvor});
        const auto proben = Proben(text);

        // Label set shared by C1's series. The info series drops the closing brace with chopped(1)
        // and appends its own labels.
        const QByteArray c1 = R"({serial="C1",designation="Stapler 1",group="Halle A",battery_group="2"})";
        const QList<std::pair<QByteArray, QByteArray>> erwartet = {
            {"corvane_build_info{version=\"1.0.0\"}", "1"},
            {"corvane_chargers", "3"},
            {"corvane_poll_interval_seconds", "0.75"},
            {"corvane_polling_held", "0"},
            {"corvane_poll_cycle_duration_seconds_sum", "8.5"},
            {"corvane_poll_cycle_duration_seconds_count", "120"},
            {"corvane_charger_info" + c1.chopped(1)
                 + R"(,type="volmar_compact",description="Volmar Compact",software="V2.15 40000000",adopted="true"})",
             "1"},
            {"corvane_charger_present" + c1, "1"},
            {"corvane_charger_phase" + c1, "8"},
            {"corvane_charger_traffic_light" + c1, "4"},
            {"corvane_charger_ready" + c1, "1"},
            {"corvane_charger_ready_duration_seconds" + c1, "90.5"},
            {"corvane_charger_voltage_volts" + c1, "48.123"},
            {"corvane_charger_current_amperes" + c1, "123.4"},
            {"corvane_charger_temperature_celsius" + c1, "25"},
            {"corvane_charger_poll_cycle_duration_seconds" + c1, "0.042"},
            {"corvane_charger_last_poll_age_seconds" + c1, "0.25"},
            {R"(corvane_charger_present{serial="K1",designation="",group="",battery_group=""})", "0"},
            {R"(corvane_charger_ready{serial="K1",designation="",group="",battery_group=""})", "0"},
        };
        // On failure, the message shows the series and the value found, or "(missing)" when there
        // was none.
        for (const auto &[serie, wert] : erwartet)
            QVERIFY2(proben.value(serie) == wert, serie + " = " + proben.value(serie, "(missing)"));

        // A charger without a reading has no sample for it rather than a 0
        // that was never measured.
        for (const char *name : {"corvane_charger_phase", "corvane_charger_voltage_volts",
                                 "corvane_charger_ready_duration_seconds", "corvane_charger_poll_cycle_duration_seconds"})
            QVERIFY2(!text.contains(QByteArray(name) + "{serial=\"K1\""), name);
    }

    // Two series with the same labels would make Prometheus refuse the whole scrape.
    void doppelteSeriennummerEinmal()
    {
        TLadegeraetMetrik zweiter = Compact(QStringLiteral("C1"));
        zweiter.Spannung = 1.0;
        // Both records share the serial C1 but differ in voltage.
        const QByteArray text = FormatiereMetriken(Programm(), {Compact(QStringLiteral("C1")), zweiter});
        // Exactly one voltage series, and the check below shows it is the first record's 48.123;
        // the second record's 1.0 is dropped.
        QCOMPARE(text.count("corvane_charger_voltage_volts{"), 1);
        QVERIFY(text.contains("} 48.123\n"));
    }

    void zahlen_data()
    {
        QTest::addColumn<double>("wert");
        QTest::addColumn<QByteArray>("erwartet");
        QTest::newRow("integer") << 24.0 << QByteArray("24");
        QTest::newRow("fraction") << 0.1 << QByteArray("0.1");
        QTest::newRow("negative") << -5.5 << QByteArray("-5.5");
        // Very small values use exponent notation with a two-digit exponent.
        QTest::newRow("tiny") << 1e-9 << QByteArray("1e-09");
        // Infinity and NaN use the spellings of the text format, not the C library's.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QByteArray("+Inf");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QByteArray("NaN");
    }
    void zahlen()
    {
        QFETCH(double, wert);
        QFETCH(QByteArray, erwartet);
        TLadegeraetMetrik m = Compact(QStringLiteral("C1"));
        // The temperature series carries the value under test.
        m.Temperatur = wert;
        const auto proben = Proben(FormatiereMetriken(Programm(), {m}));
        QCOMPARE(proben.value(R"(corvane_charger_temperature_celsius{serial="C1",designation="Stapler 1",group="Halle A",battery_group="2"})"),
                 erwartet);
    }

    // The reference parser's own verdict, on the text with every kind of
    // hostile label value, with no charger at all, and with many.
    void promtoolNimmtEsAn()
    {
        // A serial that needs all three escapes: a quote, a backslash and a newline.
        TLadegeraetMetrik boese = Compact(QStringLiteral("S\"1\\\n"));
        boese.Bezeichnung = QStringLiteral("Lader \"Nord\"\\\nzweite Zeile\r\tÄÖÜ ß 電池 🔋");
        boese.Gruppe = QStringLiteral("}{=,\" # HELP");
        // A literal backslash followed by x00 as text, not a NUL byte.
        boese.Software = QStringLiteral("V3.02\\x00");
        std::vector<TLadegeraetMetrik> viele;
        for (int i = 0; i < 200; ++i)
            viele.push_back(Compact(QStringLiteral("FT%1").arg(i)));
        for (const auto &liste : {std::vector<TLadegeraetMetrik>{boese, Compact(QStringLiteral("C2"))},
                                  std::vector<TLadegeraetMetrik>{}, viele}) {
            const auto einwaende = PromtoolEinwaende(FormatiereMetriken(Programm(), liste));
            // No value means promtool could not be run, so the test is skipped; otherwise the list
            // of objections must be empty.
            if (!einwaende)
                QSKIP("promtool is not installed (Debian package prometheus)");
            QVERIFY2(einwaende->isEmpty(), einwaende->constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestMetriktext)
#include "tst_metriktext.moc"

/*
 * Tests how a tile's layout is written to and read back from one settings section. The key list
 * from AnzeigewerteSchluessel must match the order in which SpeicherAngezeigteWerte writes, and
 * each value must take a fixed text form. LadeAngezeigteWerte must restore only the stored fields
 * and leave every other field of the layout it is given unchanged. Ungewoehnlich supplies a layout
 * with extreme integers, empty fonts and false flags, so order, sign and boolean forms are all
 * exercised. vorgaben checks what missing or unparsable keys turn into.
 */
#include "settings/anzeigewertespeicher.h"

#include <QtTest>

using namespace corvane;

// The 62 layout keys of a tile: order, text forms, defaults and round trip.
class TestAnzeigewertespeicher : public QObject {
    Q_OBJECT

    static TAngezeigteWerte Ungewoehnlich()
    {
        // Starts from the HF defaults and pushes edge values. INT_MAX and INT_MIN must reach the
        // text forms unchanged, and a zero size, a negative size, an empty font and false flags
        // show that nothing is clamped or skipped.
        TAngezeigteWerte w = InitialeAnzeigewerte(TVolmarHF);
        w.Fensterposition.Left = -35;
        w.Fensterposition.Top = 2147483647;
        w.Panel.Height = 0;
        w.Panel.Width = -1;
        w.Image = {1, 2, 3, 4, QString(), false};
        w.Name.Schriftart = QString();
        w.Name2.Visible = false;
        w.Softwareversion.Schriftart = QStringLiteral("Courier New,-11,0101,$00FF8000");
        // -2147483647 - 1 spells INT_MIN without an out-of-range literal, since 2147483648 does
        // not fit an int.
        w.Zustand.Left = -2147483647 - 1;
        w.ShowAsRahmen = false;
        w.PositionenEingestellt = false;
        return w;
    }

private slots:
    void schluesselInReihenfolge()
    {
        // The nine fixed keys come first, then four keys for each of the 13 labels, then
        // ShowAsRahmen: 9 + 13 × 4 + 1 = 62.
        QStringList erwartet{"AngezeigteWerte.Fensterposition.Left", "AngezeigteWerte.Fensterposition.Top",
                             "AngezeigteWerte.PositionenEingestellt", "AngezeigteWerte.Panel.Height",
                             "AngezeigteWerte.Panel.Width", "AngezeigteWerte.Image.Left", "AngezeigteWerte.Image.Top",
                             "AngezeigteWerte.Image.Height", "AngezeigteWerte.Image.Width"};
        for (const char *label : {"Name", "Name2", "LetzterKontakt", "Gruppe", "Strom", "Spannung", "Temperatur",
                                  "Ladezeit", "Betriebszeit", "Zustand", "Nenndaten", "Seriennummer", "Softwareversion"}) {
            for (const char *feld : {".Left", ".Top", ".Visible", ".Schriftart"})
                erwartet << QStringLiteral("AngezeigteWerte.") + label + feld;
        }
        erwartet << "AngezeigteWerte.ShowAsRahmen";
        QCOMPARE(erwartet.size(), 62);
        QCOMPARE(AnzeigewerteSchluessel(), erwartet);

        // Writing into a real section must give exactly the published key list, so the writer and
        // AnzeigewerteSchluessel cannot drift apart.
        TEinstellungsAbschnitt abschnitt("Ladegeraet_X");
        SpeicherAngezeigteWerte(Ungewoehnlich(), abschnitt);
        QStringList geschrieben;
        for (const auto &e : abschnitt.Eintraege())
            geschrieben << e.Schluessel;
        QCOMPARE(geschrieben, erwartet);
    }

    void textformen()
    {
        TEinstellungsAbschnitt abschnitt("A");
        SpeicherAngezeigteWerte(Ungewoehnlich(), abschnitt);
        QString wert;
        // wert is reset before each lookup, so a key that Suche does not find shows as "fehlt" and
        // cannot pass with the previous key's text.
        const auto text = [&](const char *schluessel) {
            wert = QStringLiteral("fehlt");
            abschnitt.Suche(QStringLiteral("AngezeigteWerte.") + schluessel, wert);
            return wert;
        };
        QCOMPARE(text("Fensterposition.Left"), QStringLiteral("-35"));
        QCOMPARE(text("Zustand.Left"), QStringLiteral("-2147483648"));
        // Booleans are written as -1 for true and 0 for false. An empty font is still written, as
        // an empty value.
        QCOMPARE(text("Name.Visible"), QStringLiteral("-1"));
        QCOMPARE(text("Name2.Visible"), QStringLiteral("0"));
        QCOMPARE(text("Name.Schriftart"), QString());
        // Ungewoehnlich leaves Name2's font alone, so it keeps the HF default in its stored text
        // form.
        QCOMPARE(text("Name2.Schriftart"), QStringLiteral("Tahoma,8,0000,clBlack"));
        QCOMPARE(text("ShowAsRahmen"), QStringLiteral("0"));
    }

    void hinUndZurueck()
    {
        TEinstellungsDokument dokument;
        SpeicherAngezeigteWerte(Ungewoehnlich(), dokument.NeuerAbschnitt("Ladegeraet_1234"));
        // The data goes through XML text and back, so serialisation and parsing take part, not
        // only the in-memory section.
        const TEinstellungsDokument gelesen = TEinstellungsDokument::AusXml(dokument.AlsXml());

        // Start from another layout: fields that are not stored keep its values.
        TAngezeigteWerte werte = InitialeAnzeigewerte(TFunkModul);
        werte.Bildgroesse = QStringLiteral("_large.gif");
        werte.Name.Height = 77;
        werte.Panel.Left = 5;
        werte.Fensterposition.Width = 9;
        werte.Image.Schriftart = QStringLiteral("bleibt");
        TAngezeigteWerte erwartet = Ungewoehnlich();
        erwartet.Bildgroesse = werte.Bildgroesse;
        erwartet.Name.Height = 77;
        erwartet.Panel.Left = 5;
        // Panel.Top is not stored either, and it can differ between the two start layouts, so the
        // expected value comes from the radio-module layout.
        erwartet.Panel.Top = werte.Panel.Top;
        erwartet.Fensterposition.Width = 9;
        erwartet.Image.Schriftart = QStringLiteral("bleibt");

        LadeAngezeigteWerte(werte, gelesen, "Ladegeraet_1234");
        QCOMPARE(werte, erwartet);
    }

    void vorgaben()
    {
        const TEinstellungsDokument xml = TEinstellungsDokument::AusXml(
            "<CorvaneSetting><Ladegeraet_1><AngezeigteWerte.Name.Visible>True</AngezeigteWerte.Name.Visible>"
            "<AngezeigteWerte.Name2.Visible>1</AngezeigteWerte.Name2.Visible>"
            "<AngezeigteWerte.Gruppe.Visible>5</AngezeigteWerte.Gruppe.Visible>"
            "<AngezeigteWerte.Strom.Visible>0</AngezeigteWerte.Strom.Visible>"
            "<AngezeigteWerte.Strom.Left>zehn</AngezeigteWerte.Strom.Left>"
            "</Ladegeraet_1></CorvaneSetting>");
        TAngezeigteWerte werte = InitialeAnzeigewerte(TFunkModul);
        LadeAngezeigteWerte(werte, xml, "Ladegeraet_1");
        // Keys absent from the section load as 10, and the unparsable "zehn" for Strom.Left also
        // gives 10.
        QCOMPARE(werte.Panel.Height, 10);
        QCOMPARE(werte.Panel.Width, 10);
        QCOMPARE(werte.Fensterposition.Left, 10);
        QCOMPARE(werte.Image.Width, 10);
        QCOMPARE(werte.Strom.Left, 10);
        QVERIFY(werte.ShowAsRahmen);
        QVERIFY(werte.PositionenEingestellt);
        QVERIFY(!werte.Name.Visible);  // "True" is not a number
        // Any number other than 0 reads as true, so 1 and 5 both do.
        QVERIFY(werte.Name2.Visible);
        QVERIFY(werte.Gruppe.Visible);
        QVERIFY(!werte.Strom.Visible);
        QVERIFY(werte.Zustand.Visible); // missing: default true, even for the radio adapter
        QCOMPARE(werte.Name.Schriftart, QString());

        // A missing section behaves like one with no keys: positions become 10 and fonts empty,
        // whatever the start layout held.
        TAngezeigteWerte ohneAbschnitt = InitialeAnzeigewerte(TKelvor);
        LadeAngezeigteWerte(ohneAbschnitt, xml, "Ladegeraet_fehlt");
        QCOMPARE(ohneAbschnitt.LetzterKontakt.Top, 10);
        QCOMPARE(ohneAbschnitt.Name2.Schriftart, QString());
    }
};

QTEST_GUILESS_MAIN(TestAnzeigewertespeicher)
#include "tst_anzeigewertespeicher.moc"

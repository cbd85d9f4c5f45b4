/*
 * Checks that UebertrageAuf copies a stored TLadegeraetDaten record onto a TUSBDevice and that
 * DatenVon reads the same record back, field for field.
 */
#include "settings/ladegeraetabbild.h"

#include "../charger/ladegeraetaufbau.h"

#include <QtTest>

using namespace corvane;

// Stored charger data onto a real charger record and back.
class TestLadegeraetabbild : public QObject {
    Q_OBJECT
private slots:
    void hinUndZurueck()
    {
        test::LadegeraetAufbau a;
        // Every field gets a non-default value, so a field that either direction drops or mixes up
        // shows as a mismatch in the final comparison.
        TLadegeraetDaten d;
        d.Bezeichnung = QStringLiteral("Volmar Compact");
        d.Art = TVolmarCompact;
        d.Compactart = CA_BC_3KW;
        d.AktuellerZustand.Ampelzustand = 4;
        d.AktuellerZustand.IstStrom = 12.5;
        d.AktuellerZustand.BetriebsStunden = 1234.5;
        d.AktuellerZustand.Zustand = 9;
        d.AktuellerZustand.Ladezeit = 0.1;
        d.NennDaten = QStringLiteral("024/050");
        d.SoftwareversionAsString = QStringLiteral("V3.02");
        d.InUserListe = false;
        d.UserBezeichnung = QStringLiteral("Lader 1");
        d.UserBezeichnung2 = QStringLiteral("Ost");
        d.UserGruppe = QStringLiteral("Halle 2");
        d.UserKommentar = QStringLiteral("neu");
        d.UserBild = QStringLiteral("/opt/bild.gif");
        d.UserbildGruppe = QStringLiteral("/opt/gruppe.gif");
        d.Batteriegruppe = 3;
        d.AngezeigteWerte = InitialeAnzeigewerte(TVolmarCompact);
        // The negative left edge checks that window positions keep their sign through the round
        // trip.
        d.AngezeigteWerte.Fensterposition = {-5, 7, 0, 0, QString(), false};
        // Display values of another charger type keep the in-group set distinct from the main set,
        // so swapping the two would be caught.
        d.AngezeigteWerteInGruppe = InitialeAnzeigewerte(TFunkModul);

        TUSBDevice geraet(d.Bezeichnung, a.Kontext);
        UebertrageAuf(d, geraet);
        // The nominal voltage 24 comes from the part of NennDaten before the slash, "024".
        QCOMPARE(geraet.NennSpannung(), 24);
        QVERIFY(geraet.MitDisplay()); // the variant is applied before the version
        const TLadegeraetDaten zurueck = DatenVon(geraet);
        // The sub-structures are compared first, so a failure points at the part that differs
        // before the whole record is compared.
        QCOMPARE(zurueck.AktuellerZustand, d.AktuellerZustand);
        QCOMPARE(zurueck.AngezeigteWerte, d.AngezeigteWerte);
        QCOMPARE(zurueck, d); // serial and presence are the device manager's business
    }
};

QTEST_GUILESS_MAIN(TestLadegeraetabbild)
#include "tst_ladegeraetabbild.moc"

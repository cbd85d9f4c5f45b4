/*
 * Data-driven QtTest checks of the mail text helpers that need no server. Each slot has a _data
 * table, and a paired slot fetches one row at a time, calls the helper and compares the result.
 * Event results are member pointers into the events record, so Name turns them back into the names
 * listed in EmailEreignisFelder; rows can then state events as text, with an empty string meaning
 * no event. The address rows check the refused entry and the parsed list from the same text. The
 * header test re-reads the encoder's output line by line instead of comparing fixed bytes.
 */
#include "notify/emailereignisse.h"
#include "notify/emailnachricht.h"

#include <QtTest>

using namespace corvane;

// The pure side of mail: which event a charger state selects, the lamp lines
// of a traffic-light mail, recipient texts and header encoding.
class TestEmailTexte : public QObject {
    Q_OBJECT

    static QString Name(TEreignisFeld feld)
    {
        // A null member pointer means no event was selected and yields an empty string, which is
        // how the rows write "no event".
        if (!feld)
            return QString();
        // Linear search by member-pointer equality; the first entry holding that field supplies
        // the name.
        for (const TEmailEreignisFeld &e : EmailEreignisFelder)
            if (e.Feld == feld)
                return QString::fromLatin1(e.Name);
        // A field missing from the table gives "?", which no row expects, so such a result fails
        // visibly instead of matching an empty expectation.
        return QStringLiteral("?");
    }

private slots:
    // Rows pair a charger kind and a raw state number with the event ZustandsEreignis must pick.
    // The HFX rows probe the edges: -1, 20 and 23 give Event_UnbekannterZustand while 21 and 22
    // still name events, so the unknown case covers a hole inside the range as well as values
    // outside it.
    void zustandsEreignis_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("zustand");
        QTest::addColumn<QString>("ereignis");
        QTest::newRow("HFX 0") << int(TVolmarHFX) << 0 << "Event_WarteaufBatterie";
        QTest::newRow("HFX 9") << int(TVolmarHFX) << 9 << "Event_Konservierungsladung";
        QTest::newRow("HFX 10") << int(TVolmarHFX) << 10 << "Event_Geraetestoerung";
        QTest::newRow("HFX 15") << int(TVolmarHFX) << 15 << "Event_LadeunterbrechungFunk";
        QTest::newRow("HFX 17") << int(TVolmarHFX) << 17 << "Event_Ausgleichsladen";
        QTest::newRow("HFX 19") << int(TVolmarHFX) << 19 << "Event_QuickchargePauseNachladen";
        QTest::newRow("HFX 20 unbekannt") << int(TVolmarHFX) << 20 << "Event_UnbekannterZustand";
        QTest::newRow("HFX 21") << int(TVolmarHFX) << 21 << "Event_SucheAkkulink";
        QTest::newRow("HFX 22") << int(TVolmarHFX) << 22 << "Event_SucheAkkulinkEnde";
        QTest::newRow("HFX 23") << int(TVolmarHFX) << 23 << "Event_UnbekannterZustand";
        QTest::newRow("HFX -1") << int(TVolmarHFX) << -1 << "Event_UnbekannterZustand";
        // The same number can mean different events per kind: 10 is Event_Geraetestoerung on HFX
        // but Event_Ausgleichsladen on Compact. Compact 16 is still known, while 17 and 21 are
        // not.
        QTest::newRow("Compact 8") << int(TVolmarCompact) << 8 << "Event_Ladeende";
        QTest::newRow("Compact 10") << int(TVolmarCompact) << 10 << "Event_Ausgleichsladen";
        QTest::newRow("Compact 11") << int(TVolmarCompact) << 11 << "Event_Ausgleichsladenpause";
        QTest::newRow("Compact 12") << int(TVolmarCompact) << 12 << "Event_Geraetestoerung";
        QTest::newRow("Compact 16") << int(TVolmarCompact) << 16 << "Event_Nichtinitialisiert";
        QTest::newRow("Compact 17") << int(TVolmarCompact) << 17 << "Event_UnbekannterZustand";
        QTest::newRow("Compact 21") << int(TVolmarCompact) << 21 << "Event_UnbekannterZustand";
        // One row each for the remaining kinds, TUnknown included, shows that they also resolve
        // numbers to named events.
        QTest::newRow("Kelvor 13") << int(TKelvor) << 13 << "Event_Ladeunterbrechung";
        QTest::newRow("HF 14") << int(TVolmarHF) << 14 << "Event_Testbetrieb";
        QTest::newRow("Funk 15") << int(TFunkModul) << 15 << "Event_Kalibriermodus";
        QTest::newRow("Unbekannt 4") << int(TUnknown) << 4 << "Event_Hauptladung";
    }
    void zustandsEreignis()
    {
        QFETCH(int, art);
        QFETCH(int, zustand);
        QFETCH(QString, ereignis);
        // The kind travels through the table as int and is cast back to TUSBKind here; the result
        // is compared by name through Name.
        QCOMPARE(Name(ZustandsEreignis(TUSBKind(art), zustand)), ereignis);
    }

    // For the bit-coded kinds the expected lines fit one lamp per set bit, in the order 1 rot, 2
    // gelb, 4 gruen, 8 wartungsfrei. So 5 gives rot and gruen, 6 gives gelb and gruen, and 15
    // gives all four. The event is that of the last line listed, so 5 yields Ampel_Gruen. Code 0
    // still reads rot, 16 has no known bit and gives nothing, and -1 means there is no reading at
    // all.
    void ampelMeldung_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("ereignis");
        const QString rot = QStringLiteral("Ampel rot"), gelb = QStringLiteral("Ampel gelb"),
                      gruen = QStringLiteral("Ampel gruen"), orange = QStringLiteral("Ampel orange"),
                      aus = QStringLiteral("Ampel aus"), wf = QStringLiteral("Ampel wartungsfrei");
        QTest::newRow("Compact rot+gruen: letzter Treffer") << int(TVolmarCompact) << 0 << 5 << QStringList{rot, gruen} << "Ampel_Gruen";
        QTest::newRow("Compact gelb+gruen") << int(TVolmarCompact) << 0 << 6 << QStringList{gelb, gruen} << "Ampel_Gruen";
        QTest::newRow("Compact alle Bits") << int(TVolmarCompact) << 0 << 15 << QStringList{rot, gelb, gruen, wf} << "Ampel_Wartungsfrei";
        QTest::newRow("Compact 0 liest rot") << int(TVolmarCompact) << 0 << 0 << QStringList{rot} << "Ampel_Rot";
        QTest::newRow("Compact 16 ohne Treffer") << int(TVolmarCompact) << 0 << 16 << QStringList{} << "";
        QTest::newRow("Compact -1 keine Daten") << int(TVolmarCompact) << 0 << -1 << QStringList{} << "";
        // HFX and the wartungsfrei row read the same bits: 2 is gelb alone and 8 is wartungsfrei
        // alone.
        QTest::newRow("HFX gelb") << int(TVolmarHFX) << 0 << 2 << QStringList{gelb} << "Ampel_Gelb";
        QTest::newRow("Kelvor wartungsfrei") << int(TKelvor) << 0 << 8 << QStringList{wf} << "Ampel_Wartungsfrei";
        // The HF rows depend on the software version and use value tables, not bits. The same code
        // gives different lamps: 4 is gelb under 302 but orange under 301, and 3 is nothing under
        // 302 but gruen under 301.
        QTest::newRow("HF 302: 2") << int(TVolmarHF) << 302 << 2 << QStringList{gruen} << "Ampel_Gruen";
        QTest::newRow("HF 302: 3 nichts") << int(TVolmarHF) << 302 << 3 << QStringList{} << "";
        QTest::newRow("HF 302: 4") << int(TVolmarHF) << 302 << 4 << QStringList{gelb} << "Ampel_Gelb";
        QTest::newRow("HF 302: 6") << int(TVolmarHF) << 302 << 6 << QStringList{aus} << "Ampel_Aus";
        QTest::newRow("HF 302: 7") << int(TVolmarHF) << 302 << 7 << QStringList{rot} << "Ampel_Rot";
        QTest::newRow("HF 302: 12") << int(TVolmarHF) << 302 << 12 << QStringList{orange} << "Ampel_Orange";
        QTest::newRow("HF 301: 3") << int(TVolmarHF) << 301 << 3 << QStringList{gruen} << "Ampel_Gruen";
        QTest::newRow("HF 301: 4") << int(TVolmarHF) << 301 << 4 << QStringList{orange} << "Ampel_Orange";
        QTest::newRow("HF 301: 5") << int(TVolmarHF) << 301 << 5 << QStringList{gelb} << "Ampel_Gelb";
        QTest::newRow("HF 301: 6") << int(TVolmarHF) << 301 << 6 << QStringList{rot} << "Ampel_Rot";
        QTest::newRow("HF 301: 7") << int(TVolmarHF) << 301 << 7 << QStringList{aus} << "Ampel_Aus";
        QTest::newRow("HF 301: 2 nichts") << int(TVolmarHF) << 301 << 2 << QStringList{} << "";
        QTest::newRow("HF 301: 12 nichts") << int(TVolmarHF) << 301 << 12 << QStringList{} << "";
    }
    void ampelMeldung()
    {
        QFETCH(int, art);
        QFETCH(int, version);
        QFETCH(int, code);
        QFETCH(QStringList, zeilen);
        QFETCH(QString, ereignis);
        // Only the HF rows pass a version; every other row passes 0.
        const TAmpelMeldung meldung = AmpelMeldung(TUSBKind(art), version, code);
        // Lines and event are compared separately, so an empty expectation also requires a null
        // Ereignis, for which Name gives an empty string.
        QCOMPARE(meldung.Zeilen, zeilen);
        QCOMPARE(Name(meldung.Ereignis), ereignis);
    }

    // The check the dialogs reuse names the entry it refuses.
    void empfaengerAdressen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<QStringList>("adressen");
        QTest::addColumn<QStringList>("namen");
        QTest::addColumn<QString>("abgelehnt");
        QTest::newRow("eine") << "a@x.test" << true << QStringList{"a@x.test"} << QStringList{""} << "";
        // Each entry is trimmed, and entries that are empty after trimming are dropped. A text
        // made only of commas is therefore valid and has no recipients.
        QTest::newRow("zwei mit Blanks") << " a@x.test ,b@y.test " << true << QStringList{"a@x.test", "b@y.test"}
                                         << QStringList{"", ""} << "";
        QTest::newRow("leere Eintraege") << ", a@x.test,, " << true << QStringList{"a@x.test"} << QStringList{""}
                                         << "";
        QTest::newRow("nur Kommas") << " , ," << true << QStringList{} << QStringList{} << "";
        // A display name before angle brackets goes to Name, with its quotes removed; a bare
        // address leaves Name empty.
        QTest::newRow("mit Name") << "Max Muster <m@x.test>" << true << QStringList{"m@x.test"}
                                  << QStringList{"Max Muster"} << "";
        QTest::newRow("Name in Anfuehrungszeichen") << "\"Leitstand\" <l@x.test>" << true
                                                    << QStringList{"l@x.test"} << QStringList{"Leitstand"} << "";
        // A refused entry is reported whole, as written between commas, and it makes the entire
        // text invalid even when the other entries are fine.
        QTest::newRow("Blank in Adresse") << "a b@x.test" << false << QStringList{} << QStringList{}
                                          << "a b@x.test";
        QTest::newRow("Blank statt Komma") << "a@x.test, b@y.test c@z.test" << false << QStringList{}
                                           << QStringList{} << "b@y.test c@z.test";
        // A CR LF inside an entry is refused, so the text cannot turn into an extra SMTP command
        // line.
        QTest::newRow("Zeilenumbruch") << "a@x.test\r\nRCPT TO:<b@y.test>" << false << QStringList{}
                                       << QStringList{} << "a@x.test\r\nRCPT TO:<b@y.test>";
        // Empty angle brackets count as no address, and a stray bracket inside an address is
        // refused rather than split.
        QTest::newRow("leere spitze Klammern") << "ok@x.test, Name <>" << false << QStringList{} << QStringList{}
                                               << "Name <>";
        QTest::newRow("Klammer in Adresse") << "a<b@x.test" << false << QStringList{} << QStringList{}
                                            << "a<b@x.test";
    }
    void empfaengerAdressen()
    {
        QFETCH(QString, text);
        QFETCH(bool, gueltig);
        QFETCH(QStringList, adressen);
        QFETCH(QStringList, namen);
        // QTEST compares against the "abgelehnt" column directly; it runs for valid rows too,
        // where the expected refused entry is empty.
        QTEST(AbgelehnteAdresse(text), "abgelehnt");
        const auto ergebnis = EmpfaengerAdressen(text);
        // Validity is the presence of the optional. On invalid rows the address columns are empty
        // and are not compared.
        QCOMPARE(ergebnis.has_value(), gueltig);
        if (!ergebnis)
            return;
        // Addresses and names go into parallel lists, so both their order and their pairing are
        // checked.
        QStringList a, n;
        for (const TEmailAdresse &e : *ergebnis) {
            a << e.Adresse;
            n << e.Name;
        }
        QCOMPARE(a, adressen);
        QCOMPARE(n, namen);
    }

    // Lines stay within 76 characters (the first one after "Subject: "), no
    // UTF-8 sequence is split, and the words decode back to the text.
    void kopfzeileKodieren_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kodiert");
        // ASCII text must come back unchanged; anything else is expected as encoded words.
        QTest::newRow("ASCII bleibt") << "Der Status Ihres Ladegeraetes hat sich geaendert" << false;
        QTest::newRow("Umlaute") << QStringLiteral("Ladeger\u00e4t gepr\u00fcft") << true;
        // Twelve repeats of umlauts, a four-byte emoji and a word force several folded lines and
        // put multi-byte sequences near word boundaries.
        QTest::newRow("lang mit Umlauten und Emoji")
            << QString(QStringLiteral("\u00c4\u00d6\u00dc\u00df \U0001F50B Ladeger\u00e4t ")).repeated(12) << true;
        // Text that already has the form of an encoded word is expected to be encoded itself, so a
        // mail reader shows it literally instead of decoding it.
        QTest::newRow("ASCII mit =?") << "=?UTF-8?B?eA==?=" << true;
    }
    void kopfzeileKodieren()
    {
        QFETCH(QString, text);
        QFETCH(bool, kodiert);
        // 9 is the length of "Subject: ", the prefix the first output line shares with the header
        // name; the length check below adds it back.
        const QByteArray kopf = KopfzeileKodieren(text, 9);
        if (!kodiert) {
            // Unencoded output must equal the text's Latin-1 bytes.
            QCOMPARE(kopf, text.toLatin1());
            return;
        }
        QByteArray utf8;
        // Splitting on LF leaves any CR at the line end; trimmed drops it together with the
        // folding whitespace.
        const QList<QByteArray> zeilen = ("Subject: " + kopf).split('\n');
        for (const QByteArray &zeile : zeilen) {
            // A continuation line is measured trimmed plus one for its single folding blank, and
            // the first line with its "Subject: " prefix, so every physical line stays within 76.
            QVERIFY2(zeile.trimmed().size() + (zeile.startsWith("Subject: ") ? 0 : 1) <= 76, zeile.constData());
            const QByteArray wort = zeile.startsWith("Subject: ") ? zeile.mid(9).trimmed() : zeile.trimmed();
            QVERIFY(wort.startsWith("=?UTF-8?B?") && wort.endsWith("?="));
            // 10 skips "=?UTF-8?B?" and 12 also drops the closing "?=", which leaves only the
            // Base64 payload.
            const QByteArray teil = QByteArray::fromBase64(wort.mid(10, wort.size() - 12));
            // Decoding and re-encoding give back the same bytes only if the word holds complete
            // UTF-8 sequences; a split sequence would be replaced and differ.
            QVERIFY2(QString::fromUtf8(teil).toUtf8() == teil, "a word splits a UTF-8 sequence");
            utf8 += teil;
        }
        // The words' bytes, concatenated, must decode to the original text, so nothing is lost or
        // doubled across word boundaries.
        QCOMPARE(QString::fromUtf8(utf8), text);
    }

    void steuerzeichenImKopf()
    {
        // CR and LF each become one blank, which is why two spaces stand between Betreff and Bcc
        // and no new header line can start.
        const QByteArray kopf = KopfzeileKodieren(QStringLiteral("Betreff\r\nBcc: boese@x.test"));
        QCOMPARE(kopf, QByteArray("Betreff  Bcc: boese@x.test"));
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestEmailTexte)
#include "tst_emailtexte.moc"

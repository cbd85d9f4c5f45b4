/*
 * Exercises the protocol layer directly on byte buffers, with no network. Covered are the command
 * table, building and parsing the search datagram, TTransaktion building requests and answering
 * incoming pieces with acknowledgements, detecting refusals, parsing the device list, grouping it
 * and rendering the list text, and the name filter. The helpers in the anonymous namespace convert
 * between QByteArray and spans, read big-endian 16-bit fields, and build piece datagrams. Device
 * lists come from TGeraeteserverEmulator::BaueListe, so parser and emulator are checked against
 * each other.
 */
#include "emulator.h"
#include "geraeteliste.h"
#include "transaktion.h"

#include <QtTest>

using namespace nrc;
using nrc::test::TEmuGeraet;
using nrc::test::TGeraeteserverEmulator;

namespace {

// A non-owning view over the array's bytes; it is valid only while d lives and is not modified.
std::span<const std::uint8_t> Bytes(const QByteArray &d)
{
    return {reinterpret_cast<const std::uint8_t *>(d.constData()), static_cast<std::size_t>(d.size())};
}

QByteArray AlsBytes(std::span<const std::uint8_t> d)
{
    return QByteArray(reinterpret_cast<const char *>(d.data()), static_cast<qsizetype>(d.size()));
}

// Big-endian 16-bit read: the bytes 0x02 0x00 at pos give 512.
int Lies16(std::span<const std::uint8_t> d, std::size_t pos)
{
    return d[pos] << 8 | d[pos + 1];
}

// Builds a piece: four big-endian 16-bit fields (type, more flag, offset, length) followed by the
// data. For example, Stueck(1, 1, 0, 4, "abcd") gives 00 01 00 01 00 00 00 04 and then abcd, 12
// bytes in all. laenge is written as given and need not match daten, which the bad-piece rows rely
// on.
QByteArray Stueck(int typ, int mehr, int offset, int laenge, const QByteArray &daten)
{
    QByteArray s;
    for (int wert : {typ, mehr, offset, laenge}) {
        s.append(static_cast<char>(wert >> 8));
        s.append(static_cast<char>(wert & 0xff));
    }
    return s + daten;
}

} // namespace

// Wire formats, the transaction rules and the device list, all on bytes.
class TestProtokoll : public QObject {
    Q_OBJECT
private slots:
    void befehlstabelle()
    {
        // 52 entries, so the valid indices are 0 to 51; the request tests expect 52 and -1 to be
        // refused.
        QCOMPARE(Befehlstabelle.size(), std::size_t{52});
        QCOMPARE(Befehlstabelle[ScannerVerbinden], std::string_view("EXEC SCANNER CONNECT:"));
        QCOMPARE(Befehlstabelle[ScannerTrennen], std::string_view("EXEC SCANNER DISCONNECT:"));
        QCOMPARE(Befehlstabelle[GeraetelisteHolen], std::string_view("GET USB_DEVICE_LIST"));
        QCOMPARE(Befehlstabelle[51], std::string_view("GET DOCK_STATUS"));
    }

    void suche()
    {
        const auto d = Suchdatagramm();
        // The search datagram is 88 bytes: four fixed bytes followed by 84 zero bytes.
        QCOMPARE(AlsBytes(d), QByteArray::fromHex("00049506") + QByteArray(84, '\0'));

        // A minimal valid answer of 80 bytes: type 2 in byte 1, bytes 2 and 3 equal to those of
        // the request, the hardware address at 56 to 61 and the IPv4 address at 66 to 69.
        QByteArray antwort(80, '\0');
        antwort[1] = 2;
        antwort[2] = char(0x95);
        antwort[3] = 0x06;
        antwort.replace(56, 6, QByteArray::fromHex("008092abcdef"));
        antwort.replace(66, 4, QByteArray::fromHex("c0a80114"));
        const auto gelesen = LiesSuchantwort(Bytes(antwort));
        QVERIFY(gelesen);
        QCOMPARE(AlsBytes(gelesen->Hardwareadresse), QByteArray::fromHex("008092abcdef"));
        QCOMPARE(AdresseAlsText(gelesen->Adresse), std::string("192.168.1.20"));

        // Each of these changes one rule: a different byte 3, a type other than 2, and a length of
        // 69, one byte short of the address that ends at byte 70.
        QByteArray fremd = antwort;
        fremd[3] = 0x07;
        QVERIFY(!LiesSuchantwort(Bytes(fremd)));
        QByteArray falscherTyp = antwort;
        falscherTyp[1] = 4;
        QVERIFY(!LiesSuchantwort(Bytes(falscherTyp)));
        QVERIFY(!LiesSuchantwort(Bytes(antwort.left(69))));
        QVERIFY(LiesSuchantwort(Bytes(antwort + QByteArray(600, '\0')))); // read into 512 bytes
    }

    void anfrageAufbau()
    {
        // The layout read back below: 16-bit 1 at offsets 0 and 2, the command text from 4, the
        // 12-byte header right after the text (4 + 21 = 25), then the parameters, zeros up to 84,
        // 16-bit 0 at 84 and 512 at 86, and zeros up to Anfragegroesse, 510.
        TTransaktion t(Befehlsdatengroesse);
        const std::array<std::uint8_t, 12> kopf{1, 6, 0, 0x80, 0x92, 0xab, 0xcd, 0xef, 127, 0, 0, 1};
        const std::array<std::uint8_t, 5> parameter{'A', 0, 0x4c, 0x54, 0};
        QVERIFY(t.BaueAnfrage(ScannerVerbinden, kopf, parameter));
        const auto p = t.Paket();
        QCOMPARE(p.size(), Anfragegroesse);
        QCOMPARE(Lies16(p, 0), 1);
        QCOMPARE(Lies16(p, 2), 1);
        QCOMPARE(AlsBytes(p.subspan(4, 21)), QByteArray("EXEC SCANNER CONNECT:"));
        QCOMPARE(AlsBytes(p.subspan(25, 12)), AlsBytes(kopf));
        QCOMPARE(AlsBytes(p.subspan(37, 5)), AlsBytes(parameter));
        // Bytes 4 to 83 form the 80-byte command area; here 21 + 12 + 5 bytes are used and the
        // remaining 42 stay zero.
        QCOMPARE(AlsBytes(p.subspan(42, 42)), QByteArray(42, '\0'));
        QCOMPARE(Lies16(p, 84), 0);
        QCOMPARE(Lies16(p, 86), 512);
        QCOMPARE(AlsBytes(p.subspan(88)), QByteArray(510 - 88, '\0'));

        // A request with no header and no parameters is only KurzePaketlaenge long.
        TTransaktion liste(Listendatengroesse);
        QVERIFY(liste.BaueAnfrage(GeraetelisteHolen));
        QCOMPARE(liste.Paket().size(), KurzePaketlaenge);

        // 21 + 12 + 44 + 4 bytes exceed the 80-byte command area.
        const std::vector<std::uint8_t> zuLang(48, 'x');
        QVERIFY(!t.BaueAnfrage(ScannerVerbinden, kopf, zuLang));
        const std::vector<std::uint8_t> passt(47, 'x');
        // 21 + 12 + 47 = 80 fills the command area exactly, so one byte fewer than the refused
        // case is accepted.
        QVERIFY(t.BaueAnfrage(ScannerVerbinden, kopf, passt));
        // Command indices outside the 52-entry table are refused, in both directions.
        QVERIFY(!t.BaueAnfrage(52));
        QVERIFY(!t.BaueAnfrage(-1));
    }

    // Three pieces (more 1, 1, 0): acknowledgements 2, 2, 3 with the running
    // offsets; complete only on the server's type-3 packet.
    void stueckeUndQuittungen()
    {
        TTransaktion t(Listendatengroesse);
        t.BaueAnfrage(GeraetelisteHolen);
        const QByteArray daten = QByteArray("abcdefghij");

        // The first piece is answered with an acknowledgement of type 2 that carries the bytes
        // received so far (4) at 84 and 512 at 86, while the command text stays in place.
        QCOMPARE(t.Verarbeite(Bytes(Stueck(1, 1, 0, 4, daten.mid(0, 4)))), TVerarbeitung::Senden);
        QCOMPARE(Lies16(t.Paket(), 0), 2);
        QCOMPARE(Lies16(t.Paket(), 84), 4);
        QCOMPARE(Lies16(t.Paket(), 86), 512);
        QCOMPARE(AlsBytes(t.Paket().subspan(4, 19)), QByteArray("GET USB_DEVICE_LIST"));

        // A piece of the old type is now ignored.
        QCOMPARE(t.Verarbeite(Bytes(Stueck(1, 1, 4, 3, daten.mid(4, 3)))), TVerarbeitung::Ignoriert);
        // After the first acknowledgement, pieces must carry type 2; the running total then rises
        // to 7.
        QCOMPARE(t.Verarbeite(Bytes(Stueck(2, 1, 4, 3, daten.mid(4, 3)))), TVerarbeitung::Senden);
        QCOMPARE(Lies16(t.Paket(), 0), 2);
        QCOMPARE(Lies16(t.Paket(), 84), 7);
        // The piece with more flag 0 is answered with type 3 and total 10; the transaction counts
        // as finished only when the server's own type-3 packet arrives.
        QCOMPARE(t.Verarbeite(Bytes(Stueck(2, 0, 7, 3, daten.mid(7, 3)))), TVerarbeitung::Senden);
        QCOMPARE(Lies16(t.Paket(), 0), 3);
        QCOMPARE(Lies16(t.Paket(), 84), 10);
        QVERIFY(t.LetztesStueckQuittiert());
        QVERIFY(!t.Fertig());
        QCOMPARE(t.Verarbeite(Bytes(Stueck(3, 0, 10, 0, {}))), TVerarbeitung::Fertig);
        QVERIFY(t.Fertig());
        // The data is assembled at the offsets the pieces carried, giving back the original ten
        // bytes.
        QCOMPARE(AlsBytes(t.Daten()), daten);
    }

    // Requests keep the full Anfragegroesse length until any datagram of at least 8 bytes arrives.
    // A 7-byte datagram leaves the length unchanged, while an 8-byte datagram of unknown type 9
    // shortens it to KurzePaketlaenge although it is ignored.
    void paketlaengeNachErstemDatagramm()
    {
        TTransaktion t(Befehlsdatengroesse);
        t.BaueAnfrage(ScannerTrennen);
        QCOMPARE(t.Paket().size(), Anfragegroesse);
        t.Verarbeite(Bytes(QByteArray(7, '\0')));
        QCOMPARE(t.Paket().size(), Anfragegroesse);
        // Even an ignored datagram of 8 bytes shortens later sends.
        QCOMPARE(t.Verarbeite(Bytes(Stueck(9, 0, 0, 0, {}))), TVerarbeitung::Ignoriert);
        QCOMPARE(t.Paket().size(), KurzePaketlaenge);
    }

    void schlechteStuecke_data()
    {
        QTest::addColumn<QByteArray>("datagramm");
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<int>("datenlaenge");
        // datenlaenge is the size of Daten() afterwards: 0 when nothing was stored. With the
        // Befehlsdatengroesse buffer, offset 510 + 4 = 514 crosses its end, while 500 + 12 = 512
        // fits exactly and leaves 512 bytes.
        QTest::newRow("zu kurz") << QByteArray("\0\1\0\0\0\0\0", 7) << int(TVerarbeitung::Ignoriert) << 0;
        QTest::newRow("Typ 3 vor der Quittung") << Stueck(3, 0, 0, 0, {}) << int(TVerarbeitung::Ignoriert) << 0;
        QTest::newRow("jenseits des Puffers") << Stueck(1, 0, 510, 4, "abcd") << int(TVerarbeitung::Ignoriert) << 0;
        // Offset and length at 65535 check that their sum is not allowed to wrap past the bounds
        // check.
        QTest::newRow("Offset 65535") << Stueck(1, 0, 65535, 65535, "x") << int(TVerarbeitung::Ignoriert) << 0;
        QTest::newRow("Laenge groesser als das Datagramm") << Stueck(1, 0, 0, 100, "abc") << int(TVerarbeitung::Ignoriert) << 0;
        // An unknown more flag still stores the two bytes, as datenlaenge 2 shows, but no
        // acknowledgement is sent.
        QTest::newRow("unbekanntes Mehr-Flag") << Stueck(1, 7, 0, 2, "ok") << int(TVerarbeitung::Ignoriert) << 2;
        QTest::newRow("genau bis zum Pufferende") << Stueck(1, 0, 500, 12, QByteArray(12, 'z')) << int(TVerarbeitung::Senden) << 512;
        QTest::newRow("ueber dem Empfangspuffer") << Stueck(1, 0, 0, 1600, QByteArray(1600, 'z')) << int(TVerarbeitung::Ignoriert) << 0;
    }
    void schlechteStuecke()
    {
        QFETCH(QByteArray, datagramm);
        QFETCH(int, ergebnis);
        QFETCH(int, datenlaenge);
        TTransaktion t(Befehlsdatengroesse);
        t.BaueAnfrage(ScannerVerbinden);
        QCOMPARE(int(t.Verarbeite(Bytes(datagramm))), ergebnis);
        QCOMPARE(int(t.Daten().size()), datenlaenge);
        // None of these rows completes the transaction, not even the accepted piece, because the
        // server has not yet sent type 3.
        QVERIFY(!t.Fertig());
    }

    void abgelehnt_data()
    {
        QTest::addColumn<QByteArray>("antwort");
        QTest::addColumn<bool>("abgelehnt");
        // The rows show the rule: an answer whose first two bytes are ng or er, in any case, is
        // refused; an empty answer, a single character and "nein" are not.
        QTest::newRow("ok") << QByteArray("ok") << false;
        QTest::newRow("NG") << QByteArray("NG") << true;
        QTest::newRow("ng mit Rest") << QByteArray("ng: busy") << true;
        QTest::newRow("Error") << QByteArray("Error") << true;
        QTest::newRow("eR") << QByteArray("eR") << true;
        QTest::newRow("leer") << QByteArray() << false;
        QTest::newRow("ein Zeichen") << QByteArray("n") << false;
        QTest::newRow("nein") << QByteArray("nein") << false;
    }
    void abgelehnt()
    {
        QFETCH(QByteArray, antwort);
        QFETCH(bool, abgelehnt);
        QCOMPARE(AntwortAbgelehnt(Bytes(antwort)), abgelehnt);
    }

    // Devices A (1M1), B (1M2) and C (2M1): two entries, A,B with A's description, and C.
    void gruppieren()
    {
        // The parsed list keeps the server's order; each Hostadresse holds the four host bytes in
        // memory order, and it is 0 when the device has no host.
        const QByteArray daten = TGeraeteserverEmulator::BaueListe({
            {"A", "Lader A", "1M1", {}},
            {"B", "Lader B", "1M2", {192, 168, 1, 7}},
            {"C", "Lader C", "2M1", {}},
            {"D", "ohne M", "7X", {}},
            {"E", "auch ohne M", "7X", {}},
        });
        std::vector<TGeraet> geraete;
        QCOMPARE(LiesGeraeteliste(Bytes(daten), geraete), TListenstatus::Gelesen);
        QCOMPARE(geraete.size(), std::size_t{5});
        QCOMPARE(geraete[1].Schluessel, std::string("1M2"));
        QCOMPARE(geraete[1].Beschreibung, std::string("Lader B"));
        const std::array<std::uint8_t, 4> host{192, 168, 1, 7};
        std::uint32_t erwartet = 0;
        std::memcpy(&erwartet, host.data(), 4);
        QCOMPARE(geraete[1].Hostadresse, erwartet);
        QCOMPARE(geraete[0].Hostadresse, 0u);

        // Entries are grouped by what precedes the M in the key: 1M1 and 1M2 join under A's
        // description and 2M1 stays alone. D and E have equal keys without an M and still stay
        // separate, which gives four entries.
        const auto eintraege = Gruppiere(geraete);
        QCOMPARE(eintraege.size(), std::size_t{4});
        QCOMPARE(eintraege[0].Namen, std::string("A,B"));
        QCOMPARE(eintraege[0].Schluessel, std::string("1M1,1M2"));
        QCOMPARE(Listentext(eintraege), std::string("[A,B]\tLader A\n[C]\tLader C\n[D]\tohne M\n[E]\tauch ohne M\n"));
    }

    // Twenty keys sharing the prefix 9 would form one group; the size limits must split it into
    // several entries, and counting the commas shows that every name survives the split.
    void gruppeUeberlaeuftNicht()
    {
        QList<TEmuGeraet> liste;
        for (int i = 0; i < 20; ++i)
            liste.append({QByteArray("Geraet") + QByteArray::number(i), "x", "9M" + QByteArray::number(i), {}});
        std::vector<TGeraet> geraete;
        QCOMPARE(LiesGeraeteliste(Bytes(TGeraeteserverEmulator::BaueListe(liste)), geraete), TListenstatus::Gelesen);
        const auto eintraege = Gruppiere(geraete);
        std::size_t namen = 0;
        for (const auto &e : eintraege) {
            QVERIFY(e.Namen.size() <= GroessteGruppe);
            QVERIFY(e.Schluessel.size() <= GroessteSchluesselgruppe);
            namen += static_cast<std::size_t>(std::count(e.Namen.begin(), e.Namen.end(), ',')) + 1;
        }
        QCOMPARE(namen, std::size_t{20}); // no device is lost
        QVERIFY(eintraege.size() > 1);
    }

    // Forty lines of about 66 bytes each exceed GroessterListentext, so the text is cut at a line
    // boundary. It stays within the limit and within one line's length of it.
    void listentextHoechstens1024()
    {
        QList<TEmuGeraet> liste;
        for (int i = 0; i < 40; ++i)
            liste.append({QByteArray(30, char('a' + i % 26)) + QByteArray::number(i), QByteArray(30, 'd'), QByteArray::number(i), {}});
        std::vector<TGeraet> geraete;
        QCOMPARE(LiesGeraeteliste(Bytes(TGeraeteserverEmulator::BaueListe(liste)), geraete), TListenstatus::Gelesen);
        const std::string text = Listentext(Gruppiere(geraete));
        QVERIFY(text.size() <= GroessterListentext);
        QVERIFY(text.size() > GroessterListentext - 70);
        QCOMPARE(text.back(), '\n'); // whole lines only
    }

    void listenlesen_data()
    {
        QTest::addColumn<QByteArray>("daten");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("anzahl");
        const QByteArray eins = TGeraeteserverEmulator::BaueListe({{"A", "a", "1M1", {}}});
        // The first byte is the device count: no bytes at all are unreadable, a count of 0 means
        // an empty list, and bytes following a complete list are ignored.
        QTest::newRow("leer") << QByteArray() << int(TListenstatus::Unlesbar) << 0;
        QTest::newRow("Anzahl 0") << QByteArray(1, '\0') << int(TListenstatus::Leer) << 0;
        QTest::newRow("Anzahl 255") << QByteArray(1, char(255)) + eins.mid(1) << int(TListenstatus::Unlesbar) << 0;
        QTest::newRow("Anzahl 128") << QByteArray(1, char(128)) + eins.mid(1) << int(TListenstatus::Unlesbar) << 0;
        QTest::newRow("ein Geraet") << eins << int(TListenstatus::Gelesen) << 1;
        QTest::newRow("Anzahl groesser als die Daten") << QByteArray(1, 2) + eins.mid(1) << int(TListenstatus::Unlesbar) << 0;
        QTest::newRow("Name ohne Ende") << QByteArray("\1ABC", 4) << int(TListenstatus::Unlesbar) << 0;
        QTest::newRow("Block zu kurz") << eins.left(eins.size() - 1) << int(TListenstatus::Unlesbar) << 0;
        QTest::newRow("Rest hinter der Liste") << eins + QByteArray(100, 'x') << int(TListenstatus::Gelesen) << 1;
    }
    void listenlesen()
    {
        QFETCH(QByteArray, daten);
        QFETCH(int, status);
        QFETCH(int, anzahl);
        std::vector<TGeraet> geraete;
        QCOMPARE(int(LiesGeraeteliste(Bytes(daten), geraete)), status);
        QCOMPARE(int(geraete.size()), anzahl);
    }

    void ueberlangeTexteWerdenGekuerzt()
    {
        // One device laid out as count, name and NUL, description and NUL, then a 32-byte block
        // whose key starts at offset 10. The name and description are cut to GroessterName, and a
        // key that runs to the block end without a NUL is cut to GroessterSchluessel.
        QByteArray daten(1, 1);
        daten += QByteArray(300, 'N') + '\0' + QByteArray(200, 'B') + '\0';
        QByteArray block(32, '\0');
        block.replace(10, 22, QByteArray(22, 'K')); // no terminator inside the block
        daten += block;
        std::vector<TGeraet> geraete;
        QCOMPARE(LiesGeraeteliste(Bytes(daten), geraete), TListenstatus::Gelesen);
        QCOMPARE(geraete[0].Name, std::string(GroessterName, 'N'));
        QCOMPARE(geraete[0].Beschreibung, std::string(GroessterName, 'B'));
        QCOMPARE(geraete[0].Schluessel, std::string(GroessterSchluessel, 'K'));
    }

    void grosseListe()
    {
        QList<TEmuGeraet> liste;
        // A hundred devices give more than 7500 bytes of list data, within Listendatengroesse; all
        // are read, and the rendered text still keeps to its limit.
        for (int i = 0; i < 100; ++i)
            liste.append({QByteArray(20, 'n') + QByteArray::number(i), QByteArray(20, 'b'), QByteArray::number(i) + "M1", {}});
        const QByteArray daten = TGeraeteserverEmulator::BaueListe(liste);
        QVERIFY(daten.size() > 7500 && daten.size() <= qsizetype(Listendatengroesse));
        std::vector<TGeraet> geraete;
        QCOMPARE(LiesGeraeteliste(Bytes(daten), geraete), TListenstatus::Gelesen);
        QCOMPARE(geraete.size(), std::size_t{100});
        QVERIFY(Listentext(Gruppiere(geraete)).size() <= GroessterListentext);
    }

    void namensfilter_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QStringList>("namen");
        QTest::addColumn<bool>("passt");
        QTest::addColumn<int>("erwartet");
        // The rows show the rule: filter names end at the first empty name, and Erwartet counts
        // the devices whose names match, or all devices when the filter is empty. Passt holds when
        // that count equals the number of filter names, so "A,B" passes with two A devices.
        // Matching is case-sensitive.
        QTest::newRow("leer") << QByteArray() << QStringList{"A", "B"} << true << 2;
        QTest::newRow("A,B mit zwei A") << QByteArray("A,B") << QStringList{"A", "A"} << true << 2;
        QTest::newRow("A,B mit einem A") << QByteArray("A,B") << QStringList{"A"} << false << 1;
        QTest::newRow("gross/klein") << QByteArray("a") << QStringList{"A"} << false << 0;
        QTest::newRow("endet am leeren Namen") << QByteArray("A,,B") << QStringList{"A"} << true << 1;
        QTest::newRow("Komma am Ende") << QByteArray("A,") << QStringList{"A", "C"} << true << 1;
    }
    void namensfilter()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QStringList, namen);
        QFETCH(bool, passt);
        QFETCH(int, erwartet);
        std::vector<TGeraet> geraete;
        for (const QString &n : namen)
            geraete.push_back({0, "k", "d", n.toStdString()});
        const TNamensfilter f = PruefeNamensfilter(filter.toStdString(), geraete);
        QCOMPARE(f.Passt, passt);
        QCOMPARE(int(f.Erwartet), erwartet);
        // Laesst must reject a device not named in a filter that passed.
        if (passt && !filter.isEmpty())
            QVERIFY(!f.Laesst({0, "k", "d", "C"}));
    }
};

QTEST_GUILESS_MAIN(TestProtokoll)
#include "tst_protokoll.moc"

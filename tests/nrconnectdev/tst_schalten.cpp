/*
 * Runs SchalteGeraete and VerarbeiteListe against fakes in the same process. TFakeTreiber records
 * driver calls and holds a port state per key, TFakeBefehle records each command and answers by
 * device name, and TFakeUhr advances only when the code waits, so wait loops are measured in
 * milliseconds without sleeping. TAufbau wires these into a TSchaltumgebung whose local-address
 * lookup gives Hier for the server. For each device it builds the key "K" plus the name, and sets
 * the port state from the host address.
 */
#include "emulator.h"
#include "ergebnis.h"
#include "faketreiber.h"
#include "listenverarbeitung.h"
#include "schalten.h"
#include "transaktion.h"

#include <QtTest>

#include <arpa/inet.h>

using namespace nrc;
using nrc::test::TEmuGeraet;
using nrc::test::TFakeTreiber;
using nrc::test::TGeraeteserverEmulator;

namespace {

// Time passes only when the code under test waits.
class TFakeUhr : public TUhr {
public:
    // Milliseconds since the start of the run; only Warte moves it, so it equals the total time
    // the code waited.
    std::int64_t Jetzt = 0;
    std::int64_t JetztMs() override { return Jetzt; }
    void Warte(std::int64_t ms) override { Jetzt += ms; }
};

struct TGesendet {
    int Befehl;
    QByteArray Kopf;
    QByteArray Parameter;
};

// Answers by device name; an accepted command moves the fake driver's port.
class TFakeBefehle : public TBefehlsweg {
public:
    explicit TFakeBefehle(TFakeTreiber &treiber)
        : FTreiber(treiber)
    {
    }
    QHash<QByteArray, TAntwort> Antworten;
    QHash<QByteArray, std::string> Schluessel; // name -> key
    bool PortFolgt = true;
    QList<TGesendet> Gesendet;

    // The name is the parameter up to its first NUL for connect, and the whole parameter for
    // disconnect. Names without an entry are answered Angenommen. An accepted command sets the
    // fake driver's port for the key at once, so the next state query sees it; PortFolgt false
    // models a port that never changes.
    TAntwort SendeUndWarte(int befehl, std::span<const std::uint8_t> kopf, std::span<const std::uint8_t> parameter) override
    {
        const QByteArray p(reinterpret_cast<const char *>(parameter.data()), qsizetype(parameter.size()));
        Gesendet.append({befehl, QByteArray(reinterpret_cast<const char *>(kopf.data()), qsizetype(kopf.size())), p});
        const QByteArray name = befehl == ScannerVerbinden ? p.left(p.indexOf('\0')) : p;
        const TAntwort antwort = Antworten.value(name, TAntwort::Angenommen);
        if (antwort == TAntwort::Angenommen && PortFolgt)
            FTreiber.Zustand[Schluessel.value(name)] = befehl == ScannerVerbinden ? PortAngeschlossen : PortFrei;
        return antwort;
    }

private:
    TFakeTreiber &FTreiber;
};

const std::uint32_t Server = inet_addr("127.0.0.1");
// The address the lookup returns as local for Server; a device with this host counts as connected
// here.
const std::uint32_t Hier = inet_addr("10.1.2.3");
// Neither zero nor Hier, so a device with this host counts as taken elsewhere.
const std::uint32_t Dort = inet_addr("10.9.9.9");

struct TAufbau {
    TFakeTreiber Treiber;
    TFakeBefehle Befehle{Treiber};
    TFakeUhr Uhr;
    int LokaleAbfragen = 0;
    // Counts the lookups so a test can show the local address is fetched once per run; any server
    // other than Server gets 0.
    TSchaltumgebung Umgebung{Treiber, Befehle, Uhr, [this](std::uint32_t server) {
                                 ++LokaleAbfragen;
                                 return server == Server ? Hier : 0;
                             }};
    TLaufKonfiguration Konfig;
    std::vector<TGeraet> Geraete;

    // A device whose host is Hier starts with its port connected; free devices and those on Dort
    // start with it free.
    TAufbau(TModus modus, std::initializer_list<std::pair<const char *, std::uint32_t>> geraete)
    {
        Konfig.Modus = modus;
        Konfig.Serveradresse = Server;
        Konfig.Hardwareadresse = {0x00, 0x80, 0x92, 0xab, 0xcd, 0xef};
        for (const auto &[name, host] : geraete) {
            const std::string schluessel = std::string("K") + name;
            Geraete.push_back({host, schluessel, "Lader", name});
            Befehle.Schluessel[name] = schluessel;
            Treiber.Zustand[schluessel] = host == Hier ? PortAngeschlossen : PortFrei;
        }
    }

    int Lauf(TZaehler *zaehler = nullptr, const std::string &filter = {})
    {
        // The filter is checked against the same device list that is then switched.
        return SchalteGeraete(Konfig, Geraete, PruefeNamensfilter(filter, Geraete), Umgebung, zaehler);
    }
};

} // namespace

// Switching one device after the other: commands, driver calls, waits and the tally.
class TestSchalten : public QObject {
    Q_OBJECT
private slots:
    void verbindenSendetKopfUndName()
    {
        TAufbau a(TModus::Verbinden, {{"A", 0}, {"B", 0}});
        QCOMPARE(a.Lauf(), int(AlleVerbunden));
        QCOMPARE(a.Befehle.Gesendet.size(), 2);
        const TGesendet &erster = a.Befehle.Gesendet[0];
        QCOMPARE(erster.Befehl, int(ScannerVerbinden));
        // Eight fixed header bytes followed by Hier's four bytes; the parameter is the name, a NUL
        // and three more bytes.
        QCOMPARE(erster.Kopf, QByteArray::fromHex("0106008092abcdef") + QByteArray::fromHex("0a010203"));
        QCOMPARE(erster.Parameter, QByteArray("A\0\x4c\x54\0", 5));
        QCOMPARE(a.Befehle.Gesendet[1].Parameter, QByteArray("B\0\x4c\x54\0", 5));
        // query before, then one query per wait: no waiting when the port follows at once
        QCOMPARE(a.Treiber.Anzahl(PortzustandAbfragen, "KA"), 3);
        QCOMPARE(a.Treiber.Anzahl(PortZuruecksetzen, "KA"), 0);
        QCOMPARE(a.Uhr.Jetzt, 0);
        QCOMPARE(a.Treiber.Aufrufe[0].Server, Server);
        // One lookup for two devices: the local address is fetched once per run, not per device.
        QCOMPARE(a.LokaleAbfragen, 1);
    }

    void trennenSendetNameOhneNull()
    {
        TAufbau a(TModus::Trennen, {{"A", Hier}, {"B", Hier}});
        QCOMPARE(a.Lauf(), int(AlleGetrennt));
        QCOMPARE(a.Befehle.Gesendet.size(), 2);
        QCOMPARE(a.Befehle.Gesendet[0].Befehl, int(ScannerTrennen));
        // A disconnect carries the bare name with no NUL, while the header keeps its 12 bytes.
        QCOMPARE(a.Befehle.Gesendet[0].Parameter, QByteArray("A"));
        QCOMPARE(a.Befehle.Gesendet[0].Kopf.size(), 12);
    }

    void schonAngeschlossenerPortWirdZurueckgesetzt()
    {
        TAufbau a(TModus::Verbinden, {{"A", 0}});
        a.Treiber.Zustand["KA"] = PortAngeschlossen;
        QCOMPARE(a.Lauf(), int(AlleVerbunden));
        QCOMPARE(a.Treiber.Anzahl(PortZuruecksetzen, "KA"), 1);
        // Aufrufe[0] is the first state query; the reset comes straight after it, before the
        // connect command.
        QCOMPARE(a.Treiber.Aufrufe[1].Code, PortZuruecksetzen);
    }

    // A port that never follows: two waits of 20 s, once a second, then it counts as switched.
    void portFolgtNie()
    {
        TAufbau a(TModus::Verbinden, {{"A", 0}});
        a.Befehle.PortFolgt = false;
        TZaehler z;
        QCOMPARE(a.Lauf(&z), int(AlleVerbunden));
        QCOMPARE(z.Geschaltet, 1);
        QCOMPARE(a.Uhr.Jetzt, 2 * Wartezeit);
        // Each wait queries once per second over 20 s, 21 queries; with the first query that gives
        // 1 + 42 = 43, and the clock stands at twice Wartezeit.
        QCOMPARE(a.Treiber.Anzahl(PortzustandAbfragen, "KA"), 1 + 2 * 21);
    }

    void portFolgtNachDreiSekunden()
    {
        TAufbau a(TModus::Verbinden, {{"A", 0}});
        a.Befehle.PortFolgt = false;
        // VorAbfrage runs before every state query. From 3000 ms on the port reads as connected,
        // so the first wait ends at 3000 and the second costs no time.
        a.Treiber.VorAbfrage = [&a](const std::string &) {
            if (a.Uhr.Jetzt >= 3000)
                a.Treiber.Zustand["KA"] = PortAngeschlossen;
        };
        QCOMPARE(a.Lauf(), int(AlleVerbunden));
        QCOMPARE(a.Uhr.Jetzt, 3000);
    }

    void ergebnisse_data()
    {
        QTest::addColumn<int>("modus");
        QTest::addColumn<QList<int>>("hosts"); // 0 free, 1 here, 2 elsewhere
        QTest::addColumn<QList<int>>("antworten"); // per device: TAntwort, or 3 for a failing driver
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<int>("befehle");
        // kaputt marks the key as failing in the driver, so no command is sent for that device, as
        // the row with 0 commands shows.
        const int ok = int(TAntwort::Angenommen), ng = int(TAntwort::Abgelehnt), still = int(TAntwort::Keine), kaputt = 3;
        QTest::newRow("ein frei, einer hier") << int(TModus::Verbinden) << QList<int>{0, 1} << QList<int>{ok, ok} << int(TeilweiseVerbunden) << 1;
        // The device elsewhere is skipped while both free ones are connected, and AnderswoBelegt
        // still wins over full success.
        QTest::newRow("einer anderswo") << int(TModus::Verbinden) << QList<int>{0, 2, 0} << QList<int>{ok, ok, ok} << int(AnderswoBelegt) << 2;
        // All ports are already free, so nothing is sent, and the result is TeilweiseGetrennt, not
        // AlleGetrennt.
        QTest::newRow("trennen, alle frei") << int(TModus::Trennen) << QList<int>{0, 0} << QList<int>{ok, ok} << int(TeilweiseGetrennt) << 0;
        QTest::newRow("trennen, anderswo") << int(TModus::Trennen) << QList<int>{1, 2} << QList<int>{ok, ok} << int(AnderswoBelegt) << 1;
        QTest::newRow("NG, nichts schon verbunden") << int(TModus::Verbinden) << QList<int>{0, 0} << QList<int>{ok, ng} << int(VerbindenFehlgeschlagen) << 2;
        QTest::newRow("keine Antwort") << int(TModus::Verbinden) << QList<int>{0} << QList<int>{still} << int(VerbindenFehlgeschlagen) << 1;
        QTest::newRow("Treiber versagt") << int(TModus::Verbinden) << QList<int>{0} << QList<int>{kaputt} << int(VerbindenFehlgeschlagen) << 0;
        // A refused command combined with a device already here yields TeilweiseVerbunden; only
        // when nothing is connected does a refusal give VerbindenFehlgeschlagen.
        QTest::newRow("NG, einer schon verbunden") << int(TModus::Verbinden) << QList<int>{0, 1} << QList<int>{ng, ok} << int(TeilweiseVerbunden) << 1;
        QTest::newRow("trennen NG") << int(TModus::Trennen) << QList<int>{1} << QList<int>{ng} << int(TrennenFehlgeschlagen) << 1;
        QTest::newRow("trennen NG, einer frei") << int(TModus::Trennen) << QList<int>{1, 0} << QList<int>{ng, ok} << int(TeilweiseGetrennt) << 1;
    }
    void ergebnisse()
    {
        QFETCH(int, modus);
        QFETCH(QList<int>, hosts);
        QFETCH(QList<int>, antworten);
        QFETCH(int, ergebnis);
        QFETCH(int, befehle);
        // Rows use at most three devices, matching these three names.
        static const char *namen[] = {"A", "B", "C"};
        TAufbau a(TModus(modus), {});
        for (int i = 0; i < hosts.size(); ++i) {
            // Maps the row code 0, 1 or 2 to no host, Hier or Dort.
            const std::uint32_t host = hosts[i] == 0 ? 0 : hosts[i] == 1 ? Hier : Dort;
            const std::string schluessel = std::string("K") + namen[i];
            a.Geraete.push_back({host, schluessel, "Lader", namen[i]});
            a.Befehle.Schluessel[namen[i]] = schluessel;
            a.Treiber.Zustand[schluessel] = host == Hier ? PortAngeschlossen : PortFrei;
            if (antworten[i] == 3)
                a.Treiber.Fehler[schluessel] = true;
            else
                a.Befehle.Antworten[namen[i]] = TAntwort(antworten[i]);
        }
        QCOMPARE(a.Lauf(), ergebnis);
        QCOMPARE(a.Befehle.Gesendet.size(), befehle);
    }

    // 21 + 12 + 44 + 4 bytes do not fit the 80-byte command area: refused
    // before any driver call; a 43-character name still fits.
    void zuLangerName()
    {
        // The keys come from the first letter, KL and KM. The 43-character name gives 21 + 12 + 43
        // + 4 = 80, which fills the command area exactly.
        TAufbau a(TModus::Verbinden, {});
        for (const std::string &name : {std::string(44, 'L'), std::string(43, 'M')}) {
            a.Geraete.push_back({0, "K" + name.substr(0, 1), "Lader", name});
            a.Befehle.Schluessel[QByteArray::fromStdString(name)] = "K" + name.substr(0, 1);
            a.Treiber.Zustand["K" + name.substr(0, 1)] = PortAngeschlossen;
        }
        TZaehler z;
        QCOMPARE(a.Lauf(&z), int(VerbindenFehlgeschlagen));
        QCOMPARE(z.Fehlgeschlagen, 1);
        QCOMPARE(z.Geschaltet, 1);
        QCOMPARE(a.Treiber.Anzahl(PortZuruecksetzen, "KL") + a.Treiber.Anzahl(PortzustandAbfragen, "KL"), 0);
        QCOMPARE(a.Befehle.Gesendet.size(), 1);
    }

    void filterSchaltetNurGenannte()
    {
        TAufbau a(TModus::Verbinden, {{"A", 0}, {"C", 0}, {"A", 0}});
        // The filter names A and B match the two A devices, so it passes. Both A devices are
        // switched and C is left alone.
        QCOMPARE(a.Lauf(nullptr, "A,B"), int(AlleVerbunden));
        QCOMPARE(a.Befehle.Gesendet.size(), 2);
        for (const TGesendet &g : a.Befehle.Gesendet)
            QVERIFY(g.Parameter.startsWith("A\0"));
    }

    void listenverarbeitung_data()
    {
        QTest::addColumn<int>("modus");
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QByteArray>("daten");
        QTest::addColumn<int>("ergebnis");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("befehle");
        // Keys 1M1 and 1M2 group A and B, as in the grouping test of the protocol tests.
        const QByteArray liste = TGeraeteserverEmulator::BaueListe(
            {{"A", "Lader A", "1M1", {}}, {"B", "Lader B", "1M2", {}}, {"C", "Lader C", "2M1", {}}});
        QTest::newRow("Liste") << int(TModus::Liste) << QByteArray() << liste << int(ListeGeschrieben)
                               << QByteArray("[A,B]\tLader A\n[C]\tLader C\n") << 0;
        // A filter that does not match ends the run with NamenPassenNicht before any text is
        // written or command sent.
        QTest::newRow("Liste, Filter passt nicht") << int(TModus::Liste) << QByteArray("A,X") << liste << int(NamenPassenNicht) << QByteArray() << 0;
        QTest::newRow("Verbinden, Filter passt nicht") << int(TModus::Verbinden) << QByteArray("X") << liste << int(NamenPassenNicht) << QByteArray() << 0;
        QTest::newRow("leere Liste") << int(TModus::Verbinden) << QByteArray() << QByteArray(1, '\0') << int(ListeLeer) << QByteArray() << 0;
        // The count byte claims five devices, but only one byte follows, so the list is unreadable
        // and the run reports KeineAntwort.
        QTest::newRow("unlesbare Liste") << int(TModus::Liste) << QByteArray() << QByteArray("\x05" "A", 2) << int(KeineAntwort) << QByteArray() << 0;
        QTest::newRow("Verbinden") << int(TModus::Verbinden) << QByteArray("C") << liste << int(AlleVerbunden) << QByteArray() << 1;
    }
    void listenverarbeitung()
    {
        QFETCH(int, modus);
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, daten);
        QFETCH(int, ergebnis);
        QFETCH(QByteArray, text);
        QFETCH(int, befehle);
        TAufbau a(TModus(modus), {});
        a.Konfig.Namensfilter = filter.toStdString();
        QByteArray geschrieben;
        // The write callback keeps the last text handed to it, and the switching environment of
        // TAufbau serves the modes that switch devices.
        TListenumgebung umgebung{[&geschrieben](std::string_view t) { geschrieben = QByteArray(t.data(), qsizetype(t.size())); },
                                 &a.Umgebung};
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(daten.constData()), std::size_t(daten.size()));
        QCOMPARE(VerarbeiteListe(bytes, a.Konfig, umgebung), ergebnis);
        QCOMPARE(geschrieben, text);
        QCOMPARE(a.Befehle.Gesendet.size(), befehle);
    }
};

QTEST_GUILESS_MAIN(TestSchalten)
#include "tst_schalten.moc"

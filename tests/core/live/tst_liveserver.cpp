#include "charger/befehle.h"
#include "charger/usbdevicethread.h"
#include "liveaufbau.h"

#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

QHash<QString, QString> Daten()
{
    return {{"002", "V2.15 40000000"}, {"005", "004"}, {"022", "03725"}};
}

QByteArray Antwort(const char *code, const QString &daten)
{
    return Antwortzeile(QString::fromLatin1(code), daten).toLatin1() + "\r\n";
}

QByteArray Anfrage(const QString &serial, const char *befehl)
{
    const QByteArray zeile = MitPruefsumme(QString::fromLatin1(befehl)).toLatin1();
    return (serial.isEmpty() ? zeile : serial.toLatin1() + '\t' + zeile) + "\r\n";
}

// Holds the bridge's answers back until Oeffne(): the test sees a request
// reach the charger and decides when the charger answers. Declare it before
// the set-up: the server's request thread uses it until it is joined.
struct TSchranke {
    std::mutex Lock;
    std::condition_variable Signal;
    bool Unterwegs = false;
    bool Offen = false;

    void Halte(TTestBruecke &bruecke)
    {
        bruecke.Antwort = [this, skript = bruecke.Antwort](const QString &serial, const QString &zeile) {
            std::unique_lock l(Lock);
            Unterwegs = true;
            Signal.notify_all();
            Signal.wait_for(l, std::chrono::seconds(20), [this] { return Offen; });
            return skript(serial, zeile);
        };
    }
    bool WarteAufAnfrage()
    {
        std::unique_lock l(Lock);
        return Signal.wait_for(l, std::chrono::seconds(10), [this] { return Unterwegs; });
    }
    void Oeffne()
    {
        {
            std::lock_guard l(Lock);
            Offen = true;
        }
        Signal.notify_all();
    }
};

} // namespace

// The live server against real loopback clients and scripted chargers.
class TestLiveserver : public QObject {
    Q_OBJECT

    static inline std::atomic<int> Verworfen{0};

private slots:
    void auswahlUndAntworten()
    {
        LiveAufbau a;
        TUSBDevice *c1 = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        TUSBDevice *c2 = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C2"), {{"002", "V9.99 00000001"}});
        QVERIFY(a.Server->Aktiviere());
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));

        // No charger selected yet: a line without serial goes nowhere, one
        // with an unknown serial selects nothing.
        client.write(Anfrage({}, "?002") + Anfrage(QStringLiteral("XX"), "?002") + Anfrage(QStringLiteral("C1"), "?005"));
        QCOMPARE(LiesZeile(client), Antwort("005", "004"));
        QCOMPARE(a.Kontext.MeridexDevice.load(), c1);
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("C1")), QStringList{MitPruefsumme(u"?005") + "\r\n"});

        // Without serial, and with an unknown one, the request goes to the charger selected before.
        client.write(Anfrage({}, "?022"));
        QCOMPARE(LiesZeile(client), Antwort("022", "03725"));
        client.write(Anfrage(QStringLiteral("XX"), "?002"));
        QCOMPARE(LiesZeile(client), Antwort("002", "V2.15 40000000"));
        QCOMPARE(a.Kontext.MeridexDevice.load(), c1);

        client.write(Anfrage(QStringLiteral("C2"), "?002"));
        QCOMPARE(LiesZeile(client), Antwort("002", "V9.99 00000001"));
        QCOMPARE(a.Kontext.MeridexDevice.load(), c2);
        QVERIFY(a.Bruecke.Gesendet(QStringLiteral("XX")).isEmpty());
    }

    void fehlerzeileDerBrueckeGehtZumClient()
    {
        LiveAufbau a;
        a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        a.Bruecke.Antwort = [](const QString &, const QString &) { return QStringList{QStringLiteral("*Daneben")}; };
        QVERIFY(a.Server->Aktiviere());
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        client.write(Anfrage(QStringLiteral("C1"), "?002"));
        QCOMPARE(LiesZeile(client), QByteArray("*Daneben\r\n"));
    }

    void zeitlimitUndPraefix_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("anfrage");
        QTest::addColumn<QString>("anDieBruecke");
        QTest::addColumn<qint64>("zeitlimit");
        const QString lesen = MitPruefsumme(u"?075001");
        const QString status = MitPruefsumme(u"?005");
        QTest::newRow("radio module, data log") << "USB-Funk-Modul" << lesen << "SETTIMEOUT16000" + lesen << qint64(299999);
        QTest::newRow("radio module, other") << "USB-Funk-Modul" << status << "SETTIMEOUT04500" + status << qint64(99999);
        QTest::newRow("compact, data log") << "Volmar Compact" << lesen << lesen << qint64(1000);
        QTest::newRow("kelvor") << "Kelvor Expert" << status << status << qint64(1000);
    }

    // A silent charger: the exchange runs into its time-out, which the
    // virtual clock measures exactly.
    void zeitlimitUndPraefix()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, anfrage);
        QFETCH(QString, anDieBruecke);
        QFETCH(qint64, zeitlimit);
        LiveAufbau a;
        a.Neu(bezeichnung, QStringLiteral("S1"), {});
        a.Geraete[QStringLiteral("S1")].Stumm = true;
        QVERIFY(a.Server->Aktiviere());
        const qint64 start = a.Uhr->Millisekunden();
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        client.write("S1\t" + anfrage.toLatin1() + "\n");
        QTRY_COMPARE_WITH_TIMEOUT(a.Uhr->Millisekunden() - start, zeitlimit, 10'000);
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("S1")), QStringList{anDieBruecke + "\r\n"});
        QCOMPARE(client.bytesAvailable(), 0);
    }

    void schlechteEingaben_data()
    {
        QTest::addColumn<QByteArray>("eingabe");
        QTest::newRow("garbage") << QByteArray("\x01\xff\x00garbage\t\t\x7f\n", 14);
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r\n");
        QTest::newRow("unknown serial, nothing selected") << Anfrage(QStringLiteral("NOPE"), "?002");
        QTest::newRow("no TAB, nothing selected") << QByteArray("?00200209 and more\n");
        QTest::newRow("huge line") << QByteArray(2 * 1024 * 1024, 'A') + "\tC1\t?00200209\n";
        QTest::newRow("control line") << QByteArray("C1\t:PIPE:SHUTDOWN\n");
        QTest::newRow("serial, TAB, nothing") << QByteArray("C1\t\n");
    }

    // Nothing of it reaches a bridge; the server answers the next good line.
    void schlechteEingaben()
    {
        QFETCH(QByteArray, eingabe);
        LiveAufbau a;
        a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        QVERIFY(a.Server->Aktiviere());
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        client.write(eingabe);
        client.write(Anfrage(QStringLiteral("C1"), "?005"));
        QCOMPARE(LiesZeile(client), Antwort("005", "004"));
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("C1")), QStringList{MitPruefsumme(u"?005") + "\r\n"});
    }

    // Answers go to the first client that is still connected; any client that
    // leaves clears the selection, and polling goes on.
    void ersterClientUndTrennung()
    {
        LiveAufbau a;
        TUSBDevice *c1 = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        TUSBDevice *c2 = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C2"), Daten());
        std::atomic<int> verbunden{0};
        std::atomic<int> getrennt{-1};
        a.Server->OnClientVerbunden = [&](int n) { verbunden = n; };
        a.Server->OnClientGetrennt = [&](int n) { getrennt = n; };
        QVERIFY(a.Server->Aktiviere());
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 10; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(a.Verbinde(*clients.back()));
        }
        for (auto &client : clients) {
            client->write(Anfrage(QStringLiteral("C1"), "?005"));
            QVERIFY(client->waitForBytesWritten(10'000));
        }
        for (int i = 0; i < 10; ++i)
            QCOMPARE(LiesZeile(*clients.front()), Antwort("005", "004"));
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("C1")).size(), 10);
        QCOMPARE(verbunden.load(), 10);
        for (std::size_t i = 1; i < clients.size(); ++i)
            QCOMPARE(clients[i]->bytesAvailable(), 0);

        // Held: the other charger is identified but not polled.
        const QString ampel = MitPruefsumme(u"?005");
        c2->Verbindung().PolleAnlage();
        QVERIFY(!a.Bruecke.Gesendet(QStringLiteral("C2")).contains(ampel));
        QCOMPARE(a.Kontext.MeridexDevice.load(), c1);

        clients.front()->disconnectFromHost();
        QTRY_COMPARE(a.Kontext.MeridexDevice.load(), nullptr);
        QTRY_COMPARE(getrennt.load(), 9);
        c2->Verbindung().PolleAnlage();
        QVERIFY(a.Bruecke.Gesendet(QStringLiteral("C2")).contains(ampel));

        // The second client is now the first one connected.
        clients[1]->write(Anfrage(QStringLiteral("C2"), "?005"));
        QCOMPARE(LiesZeile(*clients[1]), Antwort("005", "004"));
    }

    // A client that leaves while its answer is on the way: the answer goes to
    // whoever is first now, and the server carries on.
    void trennungWaehrendDerAntwort()
    {
        TSchranke schranke;
        LiveAufbau a;
        a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        schranke.Halte(a.Bruecke);
        QVERIFY(a.Server->Aktiviere());
        auto erster = std::make_unique<QTcpSocket>();
        QTcpSocket zweiter;
        QVERIFY(a.Verbinde(*erster));
        QVERIFY(a.Verbinde(zweiter));
        erster->write(Anfrage(QStringLiteral("C1"), "?005"));
        QVERIFY(erster->waitForBytesWritten(10'000));
        QVERIFY(schranke.WarteAufAnfrage());
        erster->abort();
        erster.reset();
        QTRY_COMPARE(a.Kontext.MeridexDevice.load(), nullptr);
        schranke.Oeffne();
        QCOMPARE(LiesZeile(zweiter), Antwort("005", "004"));
        zweiter.write(Anfrage(QStringLiteral("C1"), "?022"));
        QCOMPARE(LiesZeile(zweiter), Antwort("022", "03725"));
    }

    // A client that sends faster than the charger answers: the lines waiting
    // are bounded, the rest is dropped, and the server keeps answering.
    void warteschlangeBegrenzt()
    {
        Verworfen = 0;
        const QtMessageHandler vorher = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) {
                if (text.contains(QLatin1String("too many requests waiting")))
                    ++Verworfen;
            });
        const auto zurueck = qScopeGuard([vorher] { qInstallMessageHandler(vorher); });
        TSchranke schranke;
        LiveAufbau a;
        a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        schranke.Halte(a.Bruecke);
        QVERIFY(a.Server->Aktiviere());
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        client.write(Anfrage(QStringLiteral("C1"), "?005"));
        QVERIFY(client.waitForBytesWritten(10'000));
        QVERIFY(schranke.WarteAufAnfrage());
        const int flut = 3 * TLiveserver::GroessteWarteschlange;
        for (int i = 0; i < flut; ++i)
            client.write(Anfrage({}, "?022"));
        // Every dropped line is logged; all of them are dropped once the
        // server has read the whole flood while the charger still hangs.
        QTRY_COMPARE_WITH_TIMEOUT(Verworfen.load(), flut - TLiveserver::GroessteWarteschlange, 10'000);
        schranke.Oeffne();
        QCOMPARE(LiesZeile(client), Antwort("005", "004"));
        for (int i = 0; i < TLiveserver::GroessteWarteschlange; ++i)
            QCOMPARE(LiesZeile(client), Antwort("022", "03725"));
        client.write(Anfrage(QStringLiteral("C1"), "?002"));
        QCOMPARE(LiesZeile(client), Antwort("002", "V2.15 40000000"));
        QCOMPARE(a.Bruecke.Gesendet(QStringLiteral("C1")).size(), 2 + TLiveserver::GroessteWarteschlange);
    }

    void entfernenWaehrendEinerAnfrage_data()
    {
        QTest::addColumn<bool>("hinterAnderemAustausch");
        QTest::newRow("exchange running") << false;
        QTest::newRow("waiting behind another exchange") << true;
    }

    // The record of a running request is deleted. On a clock that never
    // moves, the exchange would wait forever: GeraetWirdEntfernt returns only
    // because it cuts the exchange short. The cut-short answer is not sent.
    void entfernenWaehrendEinerAnfrage()
    {
        QFETCH(bool, hinterAnderemAustausch);
        LiveAufbau a(std::make_unique<TStehendeUhr>());
        TUSBDevice *funk = a.Neu(QStringLiteral("USB-Funk-Modul"), QStringLiteral("F1"), {});
        a.Geraete[QStringLiteral("F1")].Stumm = true;
        a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        QVERIFY(a.Server->Aktiviere());

        std::future<bool> anderer;
        if (hinterAnderemAustausch) {
            anderer = std::async(std::launch::async, [funk] {
                return funk->Verbindung().fuehrebefelaus(MitPruefsumme(u"?002"), true, 1000);
            });
            QTRY_COMPARE(a.Bruecke.Gesendet(QStringLiteral("F1")).size(), 1);
        }
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        client.write(Anfrage(QStringLiteral("F1"), "?075001"));
        QTRY_COMPARE(a.Kontext.MeridexDevice.load(), funk);
        if (!hinterAnderemAustausch)
            QTRY_COMPARE(a.Bruecke.Gesendet(QStringLiteral("F1")).size(), 1);

        a.Entferne(funk);
        QCOMPARE(a.Kontext.MeridexDevice.load(), nullptr);
        if (hinterAnderemAustausch)
            QVERIFY(anderer.get());

        // The next answer the client sees is that of the next request; the
        // deleted charger's serial is unknown now and keeps the selection.
        client.write(Anfrage(QStringLiteral("C1"), "?005"));
        QCOMPARE(LiesZeile(client), Antwort("005", "004"));
        client.write(Anfrage(QStringLiteral("F1"), "?002"));
        QCOMPARE(LiesZeile(client), Antwort("002", "V2.15 40000000"));
    }

    void entfernenOhneAnfrage()
    {
        LiveAufbau a;
        TUSBDevice *c1 = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), Daten());
        TUSBDevice *c2 = a.Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C2"), Daten());
        a.Server->Waehle(c1);
        a.Entferne(c2);
        QCOMPARE(a.Kontext.MeridexDevice.load(), c1); // another record keeps its selection
        a.Entferne(c1);
        QCOMPARE(a.Kontext.MeridexDevice.load(), nullptr);
    }

    // Released with an exchange that would never end by itself.
    void freigabeWaehrendEinerAnfrage()
    {
        LiveAufbau a(std::make_unique<TStehendeUhr>());
        a.Neu(QStringLiteral("USB-Funk-Modul"), QStringLiteral("F1"), {});
        a.Geraete[QStringLiteral("F1")].Stumm = true;
        QVERIFY(a.Server->Aktiviere());
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        client.write(Anfrage(QStringLiteral("F1"), "?002"));
        QTRY_COMPARE(a.Bruecke.Gesendet(QStringLiteral("F1")).size(), 1);
        a.Server.reset();
        QVERIFY(client.state() != QAbstractSocket::ConnectedState || client.waitForDisconnected(10'000));
    }

    void nurLoopback()
    {
        LiveAufbau a;
        QVERIFY(!a.Server->Aktiv());
        QVERIFY(a.Server->Aktiviere());
        QVERIFY(a.Server->Aktiviere()); // a second launch changes nothing
        QVERIFY(a.Server->Aktiv());
        QTcpSocket client;
        QVERIFY(a.Verbinde(client));
        QCOMPARE(client.peerAddress(), QHostAddress(QHostAddress::LocalHost));
        // Another loopback address reaches a server on every interface, not ours.
        QTcpSocket anderswo;
        anderswo.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), a.Server->Port());
        QVERIFY(!anderswo.waitForConnected(10'000));
        // Taken by us: a second server on the same port cannot listen.
        TLiveserver zweiter(a.Kontext, {}, a.Server->Port());
        QVERIFY(!zweiter.Aktiviere());
        QVERIFY(!zweiter.Aktiv());
    }
};

QTEST_GUILESS_MAIN(TestLiveserver)
#include "tst_liveserver.moc"

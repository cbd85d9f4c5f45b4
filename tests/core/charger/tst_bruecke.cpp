#include "charger/befehle.h"
#include "charger/kontext.h"
#include "charger/tcpbruecke.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbenachrichtigung.h"
#include "fixtures/testbruecke.h"

#include <QTcpSocket>
#include <QtTest>

#include <future>

using namespace corvane;
using namespace corvane::test;

namespace {

// A bridge played by the test: a socket on the test thread that can answer
// like a charger.
class FakeBruecke : public QObject {
public:
    explicit FakeBruecke(quint16 port)
    {
        Socket.connectToHost(QHostAddress::LocalHost, port);
        connect(&Socket, &QTcpSocket::readyRead, this, [this] {
            Empfangen += Socket.readAll();
            qsizetype lf;
            while ((lf = Empfangen.indexOf('\n')) >= 0) {
                const QString zeile = QString::fromLatin1(Empfangen.left(lf)).remove(QLatin1Char('\r'));
                Empfangen.remove(0, lf + 1);
                Zeilen << zeile;
                if (Antworten)
                    for (const QString &a : Ladegeraet(zeile))
                        Socket.write(a.toLatin1() + "\r\n");
            }
        });
    }
    bool verbunden() { return Socket.state() == QAbstractSocket::ConnectedState || Socket.waitForConnected(5000); }

    QTcpSocket Socket;
    QByteArray Empfangen;
    QStringList Zeilen;
    bool Antworten = false;
    TTestLadegeraet Ladegeraet;
};

struct TcpAufbau {
    TempUmgebung Umgebung;
    TSystemUhr Uhr;
    QList<QStringList> Starts;
    TTcpBrueckenFabrik Fabrik{QStringLiteral("/opt/corvane"), [this](const QString &p, const QStringList &a) {
                                  Starts << (QStringList{p} + a);
                                  return true;
                              }};
    TTestBenachrichtigung Post;
    TLadegeraetKontext Kontext{Uhr, Fabrik, &Post};

    TcpAufbau()
    {
        Kontext.PollThreadsStarten = false;
        Kontext.PortZaehler = FreierPort();
        Kontext.ReinitDatei = Umgebung.datei(QStringLiteral("Reinit"));
    }
};

// A record with serial "S1" on the TCP link and a fake bridge that has connected.
struct VerbundenerAufbau : TcpAufbau {
    const quint16 Port = quint16(Kontext.PortZaehler.load());
    TUSBDevice Geraet{QStringLiteral("Volmar Compact"), Kontext};
    std::unique_ptr<FakeBruecke> Bruecke;

    // Verbunden() tells whether the fake got its connection.
    VerbundenerAufbau()
    {
        Geraet.SetzeSerienNummer(QStringLiteral("S1"));
        Bruecke = std::make_unique<FakeBruecke>(Port);
    }
    bool Verbunden() { return Bruecke->verbunden(); }
};

// Runs an exchange on a thread of its own while the test thread keeps its
// event loop going for the fake bridge.
std::future<bool> Austausch(TUSBDeviceThread &w, const QString &befehl, bool mustDelete, int timeout)
{
    return std::async(std::launch::async, [&w, befehl, mustDelete, timeout] {
        return w.fuehrebefelaus(befehl, mustDelete, timeout);
    });
}

bool Fertig(std::future<bool> &f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

} // namespace

// The TCP link between a worker and its bridge, and the worker's thread, on
// real sockets and the real clock.
class TestBruecke : public QObject {
    Q_OBJECT
private slots:
    void startDerBruecke()
    {
        TcpAufbau a;
        const int port = a.Kontext.PortZaehler;
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), a.Kontext);
        geraet.SetzeSerienNummer(QStringLiteral("FT 12\"3"));
        QCOMPARE(a.Starts.size(), 1);
        QCOMPARE(a.Starts[0], (QStringList{"/opt/corvane/Linkagent", "Corvane", "FT 12\"3",
                                           QString::number(QCoreApplication::applicationPid()), QString::number(port)}));
        QCOMPARE(a.Kontext.PortZaehler.load(), port + 1);
        // Nobody connected: lines are dropped and exchanges run into their time-out.
        geraet.Verbindung().WritePipe(QStringLiteral("?00200209"));
        QVERIFY(!geraet.Verbindung().fuehrebefelaus(QStringLiteral("?00200209"), true, 100));
    }

    void fehlendesLinkagent()
    {
        TempUmgebung umgebung;
        TSystemUhr uhr;
        TTcpBrueckenFabrik fabrik(umgebung.datei(QStringLiteral("kein-ordner")));
        TLadegeraetKontext kontext(uhr, fabrik);
        kontext.PollThreadsStarten = false;
        kontext.PortZaehler = FreierPort();
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), kontext);
        geraet.SetzeSerienNummer(QStringLiteral("S1"));
        QVERIFY(!geraet.Verbindung().fuehrebefelaus(QStringLiteral("?00200209"), true, 100));
    }

    void antwortInZweiTeilen()
    {
        VerbundenerAufbau a;
        QVERIFY(a.Verbunden());
        TUSBDevice &geraet = a.Geraet;
        FakeBruecke &bruecke = *a.Bruecke;

        auto ergebnis = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), true, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bruecke.Zeilen, QStringList{"?00200209"}, 10000);
        const QByteArray antwort = Antwortzeile("002", "V3.02 52938176").toLatin1() + "\r\n";
        bruecke.Socket.write(antwort.left(7));
        bruecke.Socket.flush();
        QTest::qWait(50);
        QVERIFY(!Fertig(ergebnis));
        bruecke.Socket.write(antwort.mid(7));
        QTRY_VERIFY_WITH_TIMEOUT(Fertig(ergebnis), 10000);
        QVERIFY(ergebnis.get());
        QCOMPARE(geraet.Verbindung().Empfangspuffer(), QString::fromLatin1(antwort));
        QVERIFY(geraet.DatenEinmalEmpfangen());
    }

    void zeilenregeln()
    {
        VerbundenerAufbau a;
        QVERIFY(a.Verbunden());
        TUSBDevice &geraet = a.Geraet;
        FakeBruecke &bruecke = *a.Bruecke;
        // Lines the bridge sent between exchanges belong to no exchange.
        bruecke.Socket.write("alt\r\n");
        bruecke.Socket.flush();
        QTest::qWait(50);
        auto ergebnis = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), false, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bruecke.Zeilen, QStringList{"?00200209"}, 10000);
        QByteArray daten = "\r\n\nabc\nd\re\r\n";
        daten += QByteArray("\x01\xff\x00z\n", 5);
        daten += QByteArray(2 * 1024 * 1024, 'x') + "\n"; // far beyond any line: dropped
        const QString antwort = Antwortzeile("002", "V3.02");
        daten += antwort.toLatin1() + "\r\n";
        bruecke.Socket.write(daten);
        QTRY_VERIFY_WITH_TIMEOUT(Fertig(ergebnis), 20000);
        QVERIFY(ergebnis.get());
        const QString erwartet =
            QStringLiteral("abc\r\nde\r\n") + QString::fromLatin1("\x01\xff\x00z", 4) + "\r\n" + antwort + "\r\n";
        QCOMPARE(geraet.Verbindung().Empfangspuffer(), erwartet);
    }

    void nurDieErsteBrueckeHoert()
    {
        VerbundenerAufbau a;
        QVERIFY(a.Verbunden());
        TUSBDevice &geraet = a.Geraet;
        FakeBruecke &erste = *a.Bruecke;
        FakeBruecke zweite(a.Port);
        QVERIFY(zweite.verbunden());
        auto ergebnis = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), false, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(erste.Zeilen, QStringList{"?00200209"}, 10000);
        // Both are heard, only the first is written to.
        zweite.Socket.write("von der zweiten\r\n");
        zweite.Socket.flush();
        QTest::qWait(50);
        erste.Socket.write(Antwortzeile("002", "V3.02").toLatin1() + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(Fertig(ergebnis), 10000);
        QVERIFY(ergebnis.get());
        QVERIFY(geraet.Verbindung().Empfangspuffer().startsWith("von der zweiten\r\n*002"));
        geraet.Verbindung().WritePipe(QStringLiteral(":PIPE:ENUMERATE"));
        QTRY_COMPARE_WITH_TIMEOUT(erste.Zeilen, (QStringList{"?00200209", ":PIPE:ENUMERATE"}), 10000);
        QTest::qWait(100);
        QVERIFY(zweite.Zeilen.isEmpty());
    }

    void brueckeBrichtMittenAb()
    {
        TcpAufbau a;
        const quint16 port = a.Kontext.PortZaehler;
        TUSBDevice geraet(QStringLiteral("Volmar Compact"), a.Kontext);
        geraet.SetzeSerienNummer(QStringLiteral("S1"));
        {
            FakeBruecke bruecke(port);
            QVERIFY(bruecke.verbunden());
            auto ergebnis = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), true, 500);
            QTRY_VERIFY_WITH_TIMEOUT(!bruecke.Zeilen.isEmpty(), 10000);
            bruecke.Socket.write(Antwortzeile("002", "V3.02").left(6).toLatin1());
            bruecke.Socket.flush();
            bruecke.Socket.abort();
            QTRY_VERIFY_WITH_TIMEOUT(Fertig(ergebnis), 10000);
            QVERIFY(!ergebnis.get());
        }
        // A bridge that comes back is served as the first connection again,
        // once the server has seen the old one go.
        FakeBruecke neu(port);
        neu.Antworten = true;
        neu.Ladegeraet.Daten = {{"002", "V3.02"}};
        QVERIFY(neu.verbunden());
        bool beantwortet = false;
        for (int versuch = 0; versuch < 20 && !beantwortet; ++versuch) {
            auto ergebnis = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), true, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(Fertig(ergebnis), 20000);
            beantwortet = ergebnis.get();
        }
        QVERIFY(beantwortet);
    }

    void umzugWaehrendEinAustauschWartet()
    {
        // The link moves to a new port while another thread waits for an
        // answer on the old one: the wait ends by its time-out, the old
        // bridge is told to go, and the next exchange reaches the new bridge.
        VerbundenerAufbau a;
        QVERIFY(a.Verbunden());
        TUSBDevice &geraet = a.Geraet;
        FakeBruecke &alt = *a.Bruecke;
        const quint16 port = a.Port;
        auto wartend = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), true, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(alt.Zeilen, QStringList{"?00200209"}, 10000);
        geraet.SetzeSerienNummer(QStringLiteral("S2"));
        QCOMPARE(geraet.Verbindung().Port(), port + 1);
        QTRY_VERIFY_WITH_TIMEOUT(alt.Zeilen.contains(":PIPE:SHUTDOWN"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(alt.Socket.state(), QAbstractSocket::UnconnectedState, 10000);
        // Late words of the old bridge cannot reach the record any more.
        QTRY_VERIFY_WITH_TIMEOUT(Fertig(wartend), 20000);
        QVERIFY(!wartend.get());

        FakeBruecke neu(port + 1);
        neu.Antworten = true;
        neu.Ladegeraet.Daten = {{"002", "V3.02"}};
        QVERIFY(neu.verbunden());
        auto ergebnis = Austausch(geraet.Verbindung(), QStringLiteral("?00200209"), true, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Fertig(ergebnis), 20000);
        QVERIFY(ergebnis.get());
        QVERIFY(geraet.Verbindung().Empfangspuffer().startsWith("*002V3.02"));
    }

    void brueckeDieNichtLiestWirdGetrennt()
    {
        // A bridge that stops reading must not hold a writer for ever: once
        // the send buffer stays full, the line is given up and the bridge
        // dropped; later writes return at once.
        VerbundenerAufbau a;
        QVERIFY(a.Verbunden());
        TUSBDevice &geraet = a.Geraet;
        FakeBruecke &bruecke = *a.Bruecke;
        static std::atomic<bool> getrennt{false};
        getrennt = false;
        const QtMessageHandler vorher = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QLatin1String("takes no more lines")))
                getrennt = true;
        });
        // The test thread runs no event loop meanwhile, so the fake reads nothing.
        const QString zeile(256 * 1024, QLatin1Char('x'));
        QElapsedTimer gesamt;
        gesamt.start();
        int zeilen = 0;
        for (; zeilen < 400 && !getrennt && gesamt.elapsed() < 60000; ++zeilen)
            geraet.Verbindung().WritePipe(zeile);
        qInstallMessageHandler(vorher);
        QVERIFY(getrennt);
        QElapsedTimer dauer;
        dauer.start();
        geraet.Verbindung().WritePipe(zeile);
        QVERIFY(dauer.elapsed() < 500);
        // What was written before reaches the bridge, then the end of the connection.
        QTRY_COMPARE_WITH_TIMEOUT(bruecke.Socket.state(), QAbstractSocket::UnconnectedState, 30000);
        QVERIFY(bruecke.Zeilen.size() < zeilen);
    }

    void freigabeBeendetWartendenAustausch()
    {
        TcpAufbau a;
        const quint16 port = a.Kontext.PortZaehler;
        auto geraet = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), a.Kontext);
        geraet->SetzeSerienNummer(QStringLiteral("S1"));
        FakeBruecke bruecke(port);
        QVERIFY(bruecke.verbunden());
        auto ergebnis = Austausch(geraet->Verbindung(), QStringLiteral("SETTIMEOUT16000?07500000"), true, 299999);
        QTRY_COMPARE_WITH_TIMEOUT(bruecke.Zeilen.size(), 1, 10000);
        geraet.reset(); // must not wait for the five minutes
        QVERIFY(Fertig(ergebnis));
        QVERIFY(!ergebnis.get());
        QTRY_VERIFY_WITH_TIMEOUT(bruecke.Zeilen.contains(":PIPE:SHUTDOWN"), 10000);
    }

    void freigabeMittenImZyklus()
    {
        // The poll thread sits in an identification exchange that nobody
        // answers when its record goes; the rest of its cycle must not reach
        // the worker that is being released.
        TempUmgebung umgebung;
        TSystemUhr uhr;
        TTestBruecke bruecke;
        TLadegeraetKontext kontext(uhr, bruecke);
        kontext.ReinitDatei = umgebung.datei(QStringLiteral("Reinit"));
        for (int runde = 0; runde < 5; ++runde) {
            auto geraet = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), kontext);
            geraet->SetzeSerienNummer(QStringLiteral("S1"));
            QTRY_VERIFY_WITH_TIMEOUT(!bruecke.Gesendet(QStringLiteral("S1")).isEmpty(), 10000);
            geraet.reset();
            QCOMPARE(bruecke.OffeneLinks(), 0);
            bruecke.VergissGesendetes();
        }
    }

    void pollthreadAufEchterUhr()
    {
        TcpAufbau a;
        a.Kontext.PollThreadsStarten = true;
        a.Kontext.PollIntervallMs = 50;
        const quint16 port = a.Kontext.PortZaehler;
        std::atomic<int> zyklen{0};
        auto geraet = std::make_unique<TUSBDevice>(QStringLiteral("Volmar Compact"), a.Kontext);
        geraet->OnStateChanged = [&](TUSBDevice *) { ++zyklen; };
        geraet->SetzeSerienNummer(QStringLiteral("S1"));
        FakeBruecke bruecke(port);
        bruecke.Antworten = true;
        bruecke.Ladegeraet.Daten = {{"002", "V2.15"}, {"033", "024/080"}, {"027", "001"}, {"005", "004"},
                                    {"034", "48123;01234;00025"}, {"060", "0000036000"}, {"020", "008"},
                                    {"044", "000"}, {"022", "03725"}};
        QVERIFY(bruecke.verbunden());
        QTRY_VERIFY_WITH_TIMEOUT(zyklen.load() >= 3, 30000);
        QVERIFY(geraet->DevicePresent());
        QCOMPARE(geraet->AktuellerZustand().Zustand, 8);
        QVERIFY(geraet->IstIdentifiziert());
        QVERIFY(geraet->Verbindung().FlastTimePolled() > 0);
        geraet.reset();
        QTRY_VERIFY_WITH_TIMEOUT(bruecke.Zeilen.contains(":PIPE:SHUTDOWN"), 10000);
    }
};

QTEST_GUILESS_MAIN(TestBruecke)
#include "tst_bruecke.moc"

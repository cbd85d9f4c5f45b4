/*
 * Runs the metrics HTTP server over real loopback sockets and checks status lines, headers,
 * connection counts and how often the text was built. Each test builds a ServerAufbau, starts it
 * on a port the system picks, and talks to it as a client. Time limits never wait in real time:
 * the test moves the clock, then calls PruefeFristen, so a limit can be checked one millisecond
 * before it runs out and again when it does. The text source can be swapped while the server runs.
 * A mutex guards it because the server calls the source on its own thread.
 */
#include "metrics/metrikserver.h"
#include "metrics/metriktext.h"

#include "fixtures/tempumgebung.h"
#include "fixtures/testuhr.h"
#include "metrikhilfe.h"

#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Default text from the source. Bodies are compared with it byte for byte, and a HEAD answer's
// Content-Length is compared with its size.
const QByteArray Seite = "# HELP x_seconds A value.\n# TYPE x_seconds gauge\nx_seconds 1\n";

// A server on a free loopback port with a text source that counts its calls;
// its time limits run on a clock the test moves.
struct ServerAufbau {
    // The server gets a lambda that reads Quelle under the lock each time it is called, so
    // SetzeQuelle takes effect on the next text that is built, even after the server is running.
    // Default grenzen are the server's own defaults.
    explicit ServerAufbau(TMetrikServer::TGrenzen grenzen = {})
        : Server(
              Uhr,
              [this] {
                  std::lock_guard lock(QuellenLock);
                  return Quelle();
              },
              grenzen)
    {
    }
    // Port 0 lets the system choose a free port; Port() then reports the one actually bound, and
    // the tests connect to that.
    bool Starte() { return Server.Lausche(QStringLiteral("127.0.0.1"), 0); }
    quint16 Port() const { return Server.Port(); }
    void SetzeQuelle(std::function<QByteArray()> quelle)
    {
        std::lock_guard lock(QuellenLock);
        Quelle = std::move(quelle);
    }

    // Declared before Server, so it is constructed before the server that receives it and
    // destroyed after it.
    TTestUhr Uhr;
    std::mutex QuellenLock; // guards Quelle, called on the server's thread
    // Until a test calls SetzeQuelle, every build yields Seite.
    std::function<QByteArray()> Quelle = [] { return Seite; };
    TMetrikServer Server; // last: gone before what its source uses
};

// Waits up to 10 s for the server to close `client`; what came meanwhile.
QByteArray BisZumSchluss(QTcpSocket &client)
{
    QByteArray gelesen;
    // 100 rounds of at most 100 ms each make the 10 s. The loop ends as soon as the socket leaves
    // ConnectedState.
    for (int i = 0; i < 100 && client.state() == QAbstractSocket::ConnectedState; ++i) {
        client.waitForReadyRead(100);
        gelesen += client.readAll();
    }
    // Bytes that arrived together with the close are still in the buffer when the loop ends; the
    // last readAll collects them.
    return gelesen + client.readAll();
}

// Bytes with NULs among them, all of them.
template <qsizetype N>
QByteArray Roh(const char (&bytes)[N])
{
    // N counts the literal's terminating NUL, so N - 1 keeps every byte, NULs included.
    // Roh("\x00\x01") has N = 3 and yields 2 bytes. Building from a plain char pointer would stop
    // at the first NUL.
    return QByteArray(bytes, N - 1);
}

TMetrikServer::TGrenzen OhneZwischenspeicher()
{
    TMetrikServer::TGrenzen grenzen;
    // With a cache time of 0, every request builds the text again. ohneZwischenspeicher and
    // quelleScheitert depend on each request reaching the source.
    grenzen.ZwischenspeicherMs = 0;
    return grenzen;
}

} // namespace

// The metrics endpoint as an HTTP server: what it answers, and how it holds
// its bounds against clients that are malformed, huge, slow or many.
class TestMetrikserver : public QObject {
    Q_OBJECT
private slots:
    void anfragen_data()
    {
        QTest::addColumn<QByteArray>("anfrage");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("rumpf"); // "page": the metrics text
        const QByteArray hinweis = "Corvane metrics: /metrics\n";
        QTest::newRow("metrics") << QByteArray("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n")
                                 << QByteArray("200 OK") << QByteArray("page");
        // Only the path before '?' has to match: the query string still yields the page.
        QTest::newRow("query ignored") << QByteArray("GET /metrics?name[]=up HTTP/1.1\r\n\r\n") << QByteArray("200 OK")
                                       << QByteArray("page");
        QTest::newRow("http/1.0, bare LF") << QByteArray("GET /metrics HTTP/1.0\n\n") << QByteArray("200 OK")
                                           << QByteArray("page");
        // An empty line before the request line is skipped, not rejected.
        QTest::newRow("blank line first") << QByteArray("\r\nGET /metrics HTTP/1.1\r\n\r\n") << QByteArray("200 OK")
                                          << QByteArray("page");
        QTest::newRow("head") << QByteArray("HEAD /metrics HTTP/1.1\r\n\r\n") << QByteArray("200 OK") << QByteArray();
        QTest::newRow("hint") << QByteArray("GET / HTTP/1.1\r\n\r\n") << QByteArray("200 OK") << hinweis;
        QTest::newRow("other path") << QByteArray("GET /metricsx HTTP/1.1\r\n\r\n") << QByteArray("404 Not Found")
                                    << QByteArray("404 Not Found\n");
        // Only the exact path /metrics is served; no dot segments are resolved.
        QTest::newRow("path below") << QByteArray("GET /metrics/../etc HTTP/1.1\r\n\r\n")
                                    << QByteArray("404 Not Found") << QByteArray("404 Not Found\n");
        QTest::newRow("post") << QByteArray("POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                              << QByteArray("405 Method Not Allowed") << QByteArray("405 Method Not Allowed\n");
        // Method names are matched case-sensitively, so a lower-case get is refused as a method,
        // not as a malformed line.
        QTest::newRow("lower-case get") << QByteArray("get /metrics HTTP/1.1\r\n\r\n")
                                        << QByteArray("405 Method Not Allowed") << QByteArray("405 Method Not Allowed\n");
        QTest::newRow("http/2") << QByteArray("GET /metrics HTTP/2.0\r\n\r\n")
                                << QByteArray("505 HTTP Version Not Supported")
                                << QByteArray("505 HTTP Version Not Supported\n");
        const QByteArray falsch = "400 Bad Request\n";
        const QByteArray status400 = "400 Bad Request";
        QTest::newRow("no slash") << QByteArray("GET metrics HTTP/1.1\r\n\r\n") << status400 << falsch;
        QTest::newRow("two blanks") << QByteArray("GET  /metrics HTTP/1.1\r\n\r\n") << status400 << falsch;
        QTest::newRow("no version") << QByteArray("GET /metrics\r\n\r\n") << status400 << falsch;
        QTest::newRow("not http") << QByteArray("GET /metrics FTP/1.1\r\n\r\n") << status400 << falsch;
        QTest::newRow("header without colon") << QByteArray("GET /metrics HTTP/1.1\r\nHost\r\n\r\n") << status400
                                              << falsch;
        QTest::newRow("blank before colon") << QByteArray("GET /metrics HTTP/1.1\r\nHost : x\r\n\r\n") << status400
                                            << falsch;
        QTest::newRow("folded header") << QByteArray("GET /metrics HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << status400
                                       << falsch;
        QTest::newRow("control in path") << QByteArray("GET /met\x01rics HTTP/1.1\r\n\r\n") << status400 << falsch;
        // Roh keeps the leading NUL, so the whole byte sequence reaches the server.
        QTest::newRow("binary") << Roh("\x00\x01\xff\xfe\x80 / HTTP/1.1\r\n\r\n") << status400 << falsch;
        QTest::newRow("tls hello") << Roh("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n\n") << status400
                                   << falsch;
    }
    void anfragen()
    {
        QFETCH(QByteArray, anfrage);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, rumpf);
        ServerAufbau a;
        QVERIFY(a.Starte());
        // Hole reads until the server has closed: every answer ends the connection.
        const TAntwort antwort(Hole(a.Port(), anfrage));
        QCOMPARE(antwort.Statuszeile, "HTTP/1.1 " + status);
        QCOMPARE(antwort.Kopf("Connection"), QByteArray("close"));
        // "page" in the data table is a marker for Seite, not a literal body.
        const bool seite = rumpf == "page";
        QCOMPARE(antwort.Rumpf, seite ? Seite : rumpf);
        const bool kopfzugriff = anfrage.startsWith("HEAD");
        // HEAD has no body but announces the length a GET would send. Every other answer's
        // Content-Length must equal the bytes actually received.
        QCOMPARE(antwort.Kopf("Content-Length").toLongLong(), kopfzugriff ? qint64(Seite.size()) : antwort.Rumpf.size());
        // Content-Type is checked only where the metrics text is involved; error bodies are
        // checked by content alone.
        if (seite || kopfzugriff)
            QCOMPARE(antwort.Kopf("Content-Type"), QByteArray(MetrikInhaltstyp));
        if (status.startsWith("405"))
            QCOMPARE(antwort.Kopf("Allow"), QByteArray("GET, HEAD"));
        // The server notices the close on its own thread, so the count is polled until it drops to
        // 0.
        QTRY_COMPARE_WITH_TIMEOUT(a.Server.Verbindungen(), 0, 10'000);
    }

    // The client is still sending when the answer goes out; the answer
    // arrives all the same.
    void zuGross_data()
    {
        QTest::addColumn<QByteArray>("anfrage");
        QTest::addColumn<QByteArray>("status");
        // The request line never ends. The server must answer from the size alone, and 200,000
        // path bytes must exceed its bound.
        QTest::newRow("endless request line") << "GET /" + QByteArray(200'000, 'a') << QByteArray("414 URI Too Long");
        // 20,000 bytes with no line end after a valid request line must exceed the header bound.
        QTest::newRow("endless headers") << "GET /metrics HTTP/1.1\r\n" + QByteArray(20'000, 'h')
                                         << QByteArray("431 Request Header Fields Too Large");
        QByteArray viele = "GET /metrics HTTP/1.1\r\n";
        // 2000 short, well-formed header lines; together they must be refused with 431.
        for (int i = 0; i < 2000; ++i)
            viele += "X-Header-" + QByteArray::number(i) + ": 1\r\n";
        QTest::newRow("many headers") << viele + "\r\n" << QByteArray("431 Request Header Fields Too Large");
        // The head is complete and names a refused method. The 4 MB body is still being written
        // when the 405 is expected.
        QTest::newRow("huge body after a head")
            << "POST /metrics HTTP/1.1\r\nContent-Length: 4000000\r\n\r\n" + QByteArray(4'000'000, 'b')
            << QByteArray("405 Method Not Allowed");
    }
    void zuGross()
    {
        QFETCH(QByteArray, anfrage);
        QFETCH(QByteArray, status);
        ServerAufbau a;
        QVERIFY(a.Starte());
        QTcpSocket client;
        QVERIFY(Verbinde(client, a.Port()));
        // The whole request is queued without waiting for it to be sent. BisZumSchluss's waits
        // drive the writing while the answer is read.
        client.write(anfrage);
        const TAntwort antwort(BisZumSchluss(client));
        QCOMPARE(antwort.Statuszeile, "HTTP/1.1 " + status);
        client.close();
        QTRY_COMPARE_WITH_TIMEOUT(a.Server.Verbindungen(), 0, 10'000);
    }

    void langsamerClient()
    {
        ServerAufbau a;
        QVERIFY(a.Starte());
        QTcpSocket client;
        QVERIFY(Verbinde(client, a.Port()));
        // Half a request line with no line end, so the server keeps waiting for the rest.
        client.write("GET /metr");
        QVERIFY(client.waitForBytesWritten(10'000));
        // The server must have counted the connection before the clock moves; otherwise
        // PruefeFristen could run before the connection exists.
        QTRY_COMPARE_WITH_TIMEOUT(a.Server.Verbindungen(), 1, 10'000);

        // At AnfrageMs - 1, nothing may happen. The 200 ms real wait below confirms that no answer
        // was sent.
        a.Uhr.Vorstellen(TMetrikServer::TGrenzen().AnfrageMs - 1);
        a.Server.PruefeFristen();
        QVERIFY(!client.waitForReadyRead(200));
        // The clock now stands exactly at AnfrageMs. The limit applies at that instant, so the 408
        // follows.
        a.Uhr.Vorstellen(1);
        a.Server.PruefeFristen();
        QCOMPARE(TAntwort(BisZumSchluss(client)).Statuszeile, QByteArray("HTTP/1.1 408 Request Timeout"));
    }

    // A client that has its answer but keeps its side open is let go of
    // shortly after the answer went out.
    void clientSchliesstNicht()
    {
        ServerAufbau a;
        QVERIFY(a.Starte());
        // A plain socket: Qt's own would close on the server's end of stream.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in ziel{};
        ziel.sin_family = AF_INET;
        ziel.sin_port = htons(a.Port());
        ziel.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&ziel), sizeof ziel), 0);
        const QByteArray anfrage = "GET /metrics HTTP/1.1\r\n\r\n";
        QCOMPARE(::send(fd, anfrage.constData(), size_t(anfrage.size()), 0), ssize_t(anfrage.size()));
        // POLLRDHUP reports that the server shut down its sending side. Like the loop in
        // BisZumSchluss, it waits at most 100 × 100 ms.
        pollfd warten{fd, POLLRDHUP, 0};
        for (int i = 0; i < 100 && !(warten.revents & POLLRDHUP); ++i)
            ::poll(&warten, 1, 100);
        QVERIFY(warten.revents & POLLRDHUP); // the answer is out and the server's side closed

        // The answer is complete, but the client's side is still open, so the server still counts
        // the connection.
        QCOMPARE(a.Server.Verbindungen(), 1);
        // The clock has not moved since the request. One millisecond short of NachlaufMs the
        // connection is kept; at NachlaufMs it is dropped.
        a.Uhr.Vorstellen(TMetrikServer::TGrenzen().NachlaufMs - 1);
        a.Server.PruefeFristen();
        QCOMPARE(a.Server.Verbindungen(), 1);
        a.Uhr.Vorstellen(1);
        a.Server.PruefeFristen();
        QCOMPARE(a.Server.Verbindungen(), 0);
        ::close(fd);
    }

    // A client that asks and never reads: its connection is cut after the
    // connection's time, whatever is still unsent.
    void clientLiestNicht()
    {
        ServerAufbau a;
        // 32 MiB cannot fit into the socket buffers, so the server is still sending when the limit
        // is checked.
        a.SetzeQuelle([] { return QByteArray(32 * 1024 * 1024, 'x'); });
        QVERIFY(a.Starte());
        QTcpSocket client;
        // Caps what Qt pulls from the kernel into this socket, so the client does not quietly
        // drain the server's output.
        client.setReadBufferSize(1024);
        QVERIFY(Verbinde(client, a.Port()));
        client.write("GET /metrics HTTP/1.1\r\n\r\n");
        QVERIFY(client.waitForBytesWritten(10'000));
        // One build shows the request was parsed and the server has moved on to sending.
        QTRY_COMPARE_WITH_TIMEOUT(a.Server.Erstellungen(), quint64(1), 10'000);

        // VerbindungMs bounds the whole connection: kept at one millisecond short, cut when the
        // limit is reached, whatever is still unsent.
        a.Uhr.Vorstellen(TMetrikServer::TGrenzen().VerbindungMs - 1);
        a.Server.PruefeFristen();
        QCOMPARE(a.Server.Verbindungen(), 1);
        a.Uhr.Vorstellen(1);
        a.Server.PruefeFristen();
        QCOMPARE(a.Server.Verbindungen(), 0);
    }

    void zuVieleVerbindungen()
    {
        TMetrikServer::TGrenzen grenzen;
        // A limit of 3, filled by the three silent sockets below.
        grenzen.Verbindungen = 3;
        ServerAufbau a(grenzen);
        QVERIFY(a.Starte());
        // These connect but never send, so each holds a place until its request time runs out.
        QTcpSocket stumme[3];
        for (QTcpSocket &s : stumme)
            QVERIFY(Verbinde(s, a.Port()));
        QTRY_COMPARE_WITH_TIMEOUT(a.Server.Verbindungen(), 3, 10'000);

        // Each extra client gets a 503 without a text being built, as Erstellungen staying 0
        // shows.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(TAntwort(HoleMetriken(a.Port())).Statuszeile, QByteArray("HTTP/1.1 503 Service Unavailable"));
        QCOMPARE(a.Server.Erstellungen(), quint64(0));

        // The silent ones run out of time and free their places.
        a.Uhr.Vorstellen(grenzen.AnfrageMs);
        a.Server.PruefeFristen();
        for (QTcpSocket &s : stumme) {
            QCOMPARE(TAntwort(BisZumSchluss(s)).Statuszeile, QByteArray("HTTP/1.1 408 Request Timeout"));
            s.close();
        }
        QTRY_COMPARE_WITH_TIMEOUT(a.Server.Verbindungen(), 0, 10'000);
        // Once the places are free, a new scrape is served normally again.
        QCOMPARE(TAntwort(HoleMetriken(a.Port())).Statuszeile, QByteArray("HTTP/1.1 200 OK"));
    }

    // A thousand scrapes from four clients at once cost one text while the
    // clock stands; a moment later the text is built anew.
    void tausendAbrufe()
    {
        ServerAufbau a;
        QVERIFY(a.Starte());
        std::atomic<int> richtig{0};
        std::vector<std::thread> clients;
        // Four threads of 250 requests each make the 1000 answers counted in richtig. The counter
        // is atomic because all four threads increment it.
        for (int t = 0; t < 4; ++t)
            clients.emplace_back([&] {
                for (int i = 0; i < 250; ++i)
                    if (TAntwort(HoleMetriken(a.Port())).Rumpf == Seite)
                        ++richtig;
            });
        for (std::thread &t : clients)
            t.join();
        QCOMPARE(richtig.load(), 1000);
        // The clock never moved, so every request fell inside one cache period and the source ran
        // once.
        QCOMPARE(a.Server.Erstellungen(), quint64(1));

        // Advancing by exactly ZwischenspeicherMs makes the cached text stale. The source is
        // swapped afterwards, and the next request still sees the new text, so the build happens
        // when the request arrives. The count goes from 1 to 2.
        a.Uhr.Vorstellen(TMetrikServer::TGrenzen().ZwischenspeicherMs);
        a.SetzeQuelle([] { return QByteArray("neu 1\n"); });
        QCOMPARE(TAntwort(HoleMetriken(a.Port())).Rumpf, QByteArray("neu 1\n"));
        QCOMPARE(a.Server.Erstellungen(), quint64(2));
    }

    void ohneZwischenspeicher()
    {
        ServerAufbau a(OhneZwischenspeicher());
        QVERIFY(a.Starte());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(TAntwort(HoleMetriken(a.Port())).Statuszeile, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(a.Server.Erstellungen(), quint64(3));
    }

    void quelleScheitert()
    {
        ServerAufbau a(OhneZwischenspeicher());
        // Atomic because the server thread reads it while this thread changes it.
        std::atomic<bool> scheitern{true};
        a.SetzeQuelle([&] {
            if (scheitern)
                throw std::runtime_error("kaputt");
            return Seite;
        });
        QVERIFY(a.Starte());
        // An exception from the source becomes a 500, and the server keeps listening.
        QCOMPARE(TAntwort(HoleMetriken(a.Port())).Statuszeile, QByteArray("HTTP/1.1 500 Internal Server Error"));
        scheitern = false;
        // Without a cache, the next request calls the source again and now gets the page.
        QCOMPARE(TAntwort(HoleMetriken(a.Port())).Rumpf, Seite);
    }

    void lauschen()
    {
        ServerAufbau a;
        QVERIFY(!a.Server.Lauscht());

        // A port already taken: a clear report, and nothing listens.
        QTcpServer besetzt;
        QVERIFY(besetzt.listen(QHostAddress::LocalHost, 0));
        // Listening on a taken port fails. Port() stays 0, while Anschrift still names the
        // requested address and Fehler carries the reason.
        QVERIFY(!a.Server.Lausche(QStringLiteral("127.0.0.1"), besetzt.serverPort()));
        QVERIFY(!a.Server.Lauscht());
        QCOMPARE(a.Server.Port(), quint16(0));
        QCOMPARE(a.Server.Anschrift(), QStringLiteral("127.0.0.1:%1").arg(besetzt.serverPort()));
        QVERIFY2(a.Server.Fehler().contains(QStringLiteral("in use")), qPrintable(a.Server.Fehler()));

        // Only a literal address: a host name or nothing would otherwise mean every interface.
        for (const QString &adresse : {QStringLiteral("localhost"), QString(), QStringLiteral("127.0.0.1:80")}) {
            QVERIFY(!a.Server.Lausche(adresse, FreierPort()));
            QVERIFY(!a.Server.Lauscht());
            QVERIFY(a.Server.Fehler().contains(QStringLiteral("not an IP address")));
        }

        // Surrounding blanks are trimmed, and a successful listen leaves Fehler empty.
        QVERIFY(a.Server.Lausche(QStringLiteral(" 127.0.0.1 "), 0));
        QVERIFY(a.Server.Fehler().isEmpty());
        const quint16 erster = a.Server.Port();
        QCOMPARE(a.Server.Anschrift(), QStringLiteral("127.0.0.1:%1").arg(erster));
        QCOMPARE(TAntwort(HoleMetriken(erster)).Statuszeile, QByteArray("HTTP/1.1 200 OK"));

        // Listening anew lets go of the old port.
        QVERIFY(a.Server.Lausche(QStringLiteral("127.0.0.1"), 0));
        QVERIFY(a.Server.Port() != erster);
        QTcpSocket alt;
        alt.connectToHost(QHostAddress::LocalHost, erster);
        QVERIFY(!alt.waitForConnected(5'000));
        QCOMPARE(TAntwort(HoleMetriken(a.Server.Port())).Statuszeile, QByteArray("HTTP/1.1 200 OK"));
    }
};

// Provides a core application without a GUI, whose event loop the Qt sockets above rely on.
QTEST_GUILESS_MAIN(TestMetrikserver)
#include "tst_metrikserver.moc"

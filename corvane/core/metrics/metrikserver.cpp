/*
 * Implements the metrics server: public calls hand their work to FIo.Ausfuehren, and on that
 * thread TVerbindungen owns the listening socket and one record per connection. Incoming bytes
 * collect until KopfEnde finds the end of the head, LiesKopf checks the request line and header
 * names, Beantworte picks status and body, and Antworte writes it once and half-closes the socket
 * after the last byte leaves. A quarter-second timer, running only while connections exist,
 * applies the request, linger and connection limits through PruefeFristen. Values that other
 * threads read live in atomics or under FStatusLock.
 */
#include "metrics/metrikserver.h"

#include "charger/uhr.h"
#include "metrics/metriklog.h"
#include "metrics/metriktext.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

namespace corvane {

namespace {

// Status starts at 400, so each early return of LiesKopf reports a malformed request; only a head
// that passes every check gets 0 together with a method and path.
struct TAnfrage {
    int Status = 400; // 0: well-formed
    bool Kopfzugriff = false; // HEAD
    QByteArray Methode;
    QByteArray Pfad;
};

// Index just past the empty line that ends a request head; -1 while it has not come.
qsizetype KopfEnde(const QByteArray &daten)
{
    // Both LF and CRLF line ends are accepted. Example: "GET / HTTP/1.1\r\n\r\n" has its first
    // newline at 15, followed by CR at 16 and LF at 17, so the head ends at 18. While the bytes
    // after a newline have not arrived yet, -1 is returned and the next read scans again.
    for (qsizetype i = daten.indexOf('\n'); i >= 0; i = daten.indexOf('\n', i + 1)) {
        if (i + 1 < daten.size() && daten[i + 1] == '\n')
            return i + 2;
        if (i + 2 < daten.size() && daten[i + 1] == '\r' && daten[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

// The allowed characters are letters, digits and the listed marks; an empty name or one containing
// a blank is not a token.
bool IstToken(QByteArrayView text)
{
    static constexpr QByteArrayView Sonderzeichen = "!#$%&'*+-.^_`|~";
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && !Sonderzeichen.contains(c))
            return false;
    }
    return true;
}

bool IstZielzeichen(char c)
{
    // Only visible ASCII passes: control bytes, the blank, DEL and every byte from 0x80 up are
    // rejected.
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
}

QByteArrayView OhneZeilenende(QByteArrayView zeile)
{
    // Drops one trailing CR, so CRLF and bare LF lines parse alike.
    return zeile.endsWith('\r') ? zeile.chopped(1) : zeile;
}

// A complete request head, up to and including the empty line that ends it.
TAnfrage LiesKopf(QByteArrayView kopf)
{
    TAnfrage anfrage;
    qsizetype ende = kopf.indexOf('\n');
    const QByteArrayView zeile = OhneZeilenende(ende < 0 ? kopf : kopf.first(ende));
    const qsizetype l1 = zeile.indexOf(' ');
    const qsizetype l2 = l1 < 0 ? -1 : zeile.indexOf(' ', l1 + 1);
    // The request line needs exactly two blanks. Example: "GET /metrics HTTP/1.1" gives l1 = 3 and
    // l2 = 12; "GET  /x HTTP/1.1" with a double blank leaves an empty target, which then fails the
    // '/' check.
    if (l2 < 0 || zeile.indexOf(' ', l2 + 1) >= 0)
        return anfrage;
    const QByteArrayView methode = zeile.first(l1);
    const QByteArrayView ziel = zeile.sliced(l1 + 1, l2 - l1 - 1);
    const QByteArrayView version = zeile.sliced(l2 + 1);
    if (!IstToken(methode) || !ziel.startsWith('/') || !std::all_of(ziel.begin(), ziel.end(), IstZielzeichen))
        return anfrage;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // A version shaped like HTTP/d.d, such as "HTTP/2.0", gets 505; anything else, such as
        // "HTTP/1.10" (nine bytes), gets 400.
        const bool http = version.size() == 8 && version.startsWith("HTTP/") && version[6] == '.'
                          && std::isdigit(static_cast<unsigned char>(version[5]))
                          && std::isdigit(static_cast<unsigned char>(version[7]));
        anfrage.Status = http ? 505 : 400;
        return anfrage;
    }
    // Header lines are not needed, but one without a proper name makes the
    // request malformed (a blank before the colon or a folded line included).
    for (qsizetype beginn = ende + 1; ende >= 0 && beginn < kopf.size(); beginn = ende + 1) {
        ende = kopf.indexOf('\n', beginn);
        const QByteArrayView feld = OhneZeilenende(kopf.sliced(beginn, (ende < 0 ? kopf.size() : ende) - beginn));
        if (feld.isEmpty())
            break; // the empty line that ends the head
        const qsizetype doppelpunkt = feld.indexOf(':');
        if (doppelpunkt < 0 || !IstToken(feld.first(doppelpunkt)))
            return anfrage;
    }
    anfrage.Status = 0;
    anfrage.Methode = methode.toByteArray();
    anfrage.Kopfzugriff = methode == "HEAD";
    // The query is dropped, so "/metrics?x=1" is served as /metrics.
    const qsizetype frage = ziel.indexOf('?');
    anfrage.Pfad = (frage < 0 ? ziel : ziel.first(frage)).toByteArray();
    return anfrage;
}

const char *Statustext(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // Any status not listed, 500 included, gets this text.
        return "Internal Server Error";
    }
}

QByteArray Antwort(int status, const QByteArray &inhaltstyp, const QByteArray &rumpf, bool mitRumpf = true)
{
    // Content-Length always gives the full body size, also when the body is left out, so a HEAD
    // answer announces the length a GET would get.
    QByteArray kopf = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Statustext(status) + "\r\n";
    kopf += "Content-Type: " + inhaltstyp + "\r\n";
    kopf += "Content-Length: " + QByteArray::number(rumpf.size()) + "\r\n";
    if (status == 405)
        kopf += "Allow: GET, HEAD\r\n";
    kopf += "Connection: close\r\n\r\n";
    return mitRumpf ? kopf + rumpf : kopf;
}

QByteArray Fehlerantwort(int status, bool mitRumpf = true)
{
    return Antwort(status, "text/plain; charset=utf-8",
                   QByteArray::number(status) + ' ' + Statustext(status) + '\n', mitRumpf);
}

QString AlsAnschrift(const QHostAddress &adresse, quint16 port)
{
    // IPv6 addresses get brackets so the port stays separable: ::1 with port 9100 gives
    // "[::1]:9100".
    const QString text = adresse.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + adresse.toString() + QLatin1Char(']')
                             : adresse.toString();
    return text + QLatin1Char(':') + QString::number(port);
}

} // namespace

// The listening socket and the connections; every member function runs on the I/O thread.
class TMetrikServer::TVerbindungen final : public QObject {
public:
    // FGrenzen refers to the server's own const copy, so limits cannot change while connections
    // run.
    explicit TVerbindungen(TMetrikServer &server)
        : FServer(server)
        , FGrenzen(server.FGrenzen)
    {
        connect(&FTcpServer, &QTcpServer::newConnection, this, &TVerbindungen::NimmAn);
        FTakt.setInterval(TaktMs);
        connect(&FTakt, &QTimer::timeout, this, &TVerbindungen::PruefeFristen);
    }

    // Disconnecting first keeps abort from calling Entferne on a record being torn down; since
    // Entferne never runs here, the open count is reset by hand.
    ~TVerbindungen() override
    {
        const auto sockets = FClients.keys();
        for (QTcpSocket *socket : sockets) {
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
        FServer.FVerbindungenOffen = 0;
    }

    bool Lausche(const QHostAddress &adresse, quint16 port, QString &fehler)
    {
        // Closing first lets a new call rebind; if listening fails, the old socket stays closed
        // and nothing is served.
        FTcpServer.close();
        if (FTcpServer.listen(adresse, port))
            return true;
        fehler = FTcpServer.errorString();
        return false;
    }

    void Schliesse() { FTcpServer.close(); }

    quint16 Port() const { return FTcpServer.isListening() ? FTcpServer.serverPort() : 0; }

    void PruefeFristen()
    {
        const qint64 jetzt = FServer.FUhr.Millisekunden();
        // A copy of the keys, because Entferne and Antworte can remove records while the loop
        // runs; the find below skips sockets already gone.
        const auto sockets = FClients.keys();
        for (QTcpSocket *socket : sockets) {
            const auto client = FClients.constFind(socket);
            if (client == FClients.cend())
                continue;
            const qint64 alter = jetzt - client->Beginn;
            // With the defaults: an answer sent at 10 000 ms and a client still open at 11 000 ms
            // is cut, and any connection 30 000 ms old is cut.
            const bool nachlaufVorbei = client->Gesendet && jetzt - *client->Gesendet >= FGrenzen.NachlaufMs;
            if (alter >= FGrenzen.VerbindungMs || nachlaufVorbei) {
                qCDebug(lcMetriken) << "connection cut after" << alter << "ms";
                socket->abort();
                Entferne(socket);
            } else if (!client->Beantwortet && alter >= FGrenzen.AnfrageMs) {
                Antworte(socket, Fehlerantwort(408));
            }
        }
    }

private:
    struct TClient {
        qint64 Beginn = 0;
        QByteArray Kopf;
        bool Beantwortet = false;
        bool Abgewiesen = false; // over the limit: does not count toward it
        std::optional<qint64> Gesendet; // the whole answer is out, our side closed
    };

    void NimmAn()
    {
        // Drains every pending connection; those over the limit are still taken in and timed, so
        // they can get their 503 and be cut later.
        while (QTcpSocket *socket = FTcpServer.nextPendingConnection()) {
            socket->setParent(this);
            // Qt stops reading from the system when this much waits unread.
            socket->setReadBufferSize(FGrenzen.Kopf + 1);
            // Refused connections do not raise FAngenommen, so Entferne must not lower it for
            // them.
            const bool abgewiesen = FAngenommen >= FGrenzen.Verbindungen;
            if (!abgewiesen)
                ++FAngenommen;
            TClient neu;
            neu.Beginn = FServer.FUhr.Millisekunden();
            neu.Abgewiesen = abgewiesen;
            FClients.insert(socket, neu);
            FServer.FVerbindungenOffen = int(FClients.size());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Lies(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Entferne(socket); });
            // The timer runs only while connections exist; Entferne stops it when the last one
            // goes.
            if (!FTakt.isActive())
                FTakt.start();
            if (abgewiesen) {
                qCDebug(lcMetriken) << "too many connections: one refused";
                Antworte(socket, Fehlerantwort(503));
            }
        }
    }

    void Lies(QTcpSocket *socket)
    {
        const auto client = FClients.find(socket);
        if (client == FClients.end())
            return;
        if (client->Beantwortet) {
            // Draining keeps the read buffer from filling while the server waits for the client to
            // close.
            socket->readAll(); // whatever follows the request is not read
            return;
        }
        // Blank lines before the request line are allowed.
        QByteArray neu = socket->read(FGrenzen.Kopf + 1 - client->Kopf.size());
        // Leading CR and LF are stripped only while nothing is stored, so blank lines before the
        // request line cannot end the head at once.
        if (client->Kopf.isEmpty()) {
            qsizetype anfang = 0;
            while (anfang < neu.size() && (neu[anfang] == '\r' || neu[anfang] == '\n'))
                ++anfang;
            neu.remove(0, anfang);
        }
        client->Kopf += neu;
        const qsizetype ende = KopfEnde(client->Kopf);
        // No end yet and not over the limit means waiting for more bytes; an end found beyond the
        // limit also counts as too long.
        if (ende < 0 || ende > FGrenzen.Kopf) {
            if (client->Kopf.size() > FGrenzen.Kopf)
                Antworte(socket, Fehlerantwort(client->Kopf.contains('\n') ? 431 : 414));
            return;
        }
        const TAnfrage anfrage = LiesKopf(QByteArrayView(client->Kopf).first(ende));
        Antworte(socket, Beantworte(anfrage));
    }

    QByteArray Beantworte(const TAnfrage &anfrage)
    {
        // Checks run in order: malformed head, then method, then path, so a POST to an unknown
        // path gets 405, not 404.
        if (anfrage.Status != 0)
            return Fehlerantwort(anfrage.Status);
        if (anfrage.Methode != "GET" && !anfrage.Kopfzugriff)
            return Fehlerantwort(405);
        const bool rumpf = !anfrage.Kopfzugriff;
        if (anfrage.Pfad == "/")
            return Antwort(200, "text/plain; charset=utf-8", "Corvane metrics: /metrics\n", rumpf);
        if (anfrage.Pfad != "/metrics")
            return Fehlerantwort(404, rumpf);
        // An exception from the source becomes a 500 answer instead of escaping into the I/O
        // thread's event loop.
        try {
            return Antwort(200, MetrikInhaltstyp, Text(), rumpf);
        } catch (const std::exception &fehler) {
            qCWarning(lcMetriken) << "the metrics text could not be built:" << fehler.what();
            return Fehlerantwort(500, rumpf);
        }
    }

    QByteArray Text()
    {
        const qint64 jetzt = FServer.FUhr.Millisekunden();
        // Example with the default 250 ms: a text built at 1000 ms is reused at 1200 ms and
        // rebuilt at 1250 ms; with 0 every request rebuilds.
        if (FHatText && jetzt - FTextZeit < FGrenzen.ZwischenspeicherMs)
            return FText;
        // Without a source the body is empty.
        FText = FServer.FQuelle ? FServer.FQuelle() : QByteArray();
        FTextZeit = jetzt;
        FHatText = true;
        ++FServer.FErstellungen;
        return FText;
    }

    // The socket may be gone when this returns.
    void Antworte(QTcpSocket *socket, const QByteArray &antwort)
    {
        const auto client = FClients.find(socket);
        if (client == FClients.end() || client->Beantwortet)
            return;
        // Marked before writing, so a later 408 or a second complete head for this socket is
        // ignored; clearing Kopf frees the collected head.
        client->Beantwortet = true;
        client->Kopf.clear();
        socket->write(antwort);
        if (client->Abgewiesen) {
            // Refused connections are closed once written, without the lingering phase, so
            // Gesendet never starts for them.
            socket->disconnectFromHost();
            return;
        }
        // Lingering close (see the header).
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() == 0)
                SchliesseSenderichtung(socket);
        });
    }

    void SchliesseSenderichtung(QTcpSocket *socket)
    {
        const auto client = FClients.find(socket);
        // Gesendet is set once; later bytesWritten signals shut nothing again.
        if (client == FClients.end() || client->Gesendet)
            return;
        // The stamp starts the linger window of PruefeFristen; shutting only the sending side
        // still lets the client's remaining bytes be read and dropped until its close triggers
        // Entferne.
        client->Gesendet = FServer.FUhr.Millisekunden();
#ifdef Q_OS_WIN
        ::shutdown(SOCKET(socket->socketDescriptor()), SD_SEND);
#else
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
#endif
    }

    void Entferne(QTcpSocket *socket)
    {
        const auto client = FClients.constFind(socket);
        if (client == FClients.cend())
            return;
        // Mirrors NimmAn: only counted connections lower FAngenommen.
        if (!client->Abgewiesen)
            --FAngenommen;
        FClients.erase(client);
        FServer.FVerbindungenOffen = int(FClients.size());
        socket->disconnect(this);
        // deleteLater, since this often runs from the socket's own disconnected signal.
        socket->deleteLater();
        if (FClients.isEmpty())
            FTakt.stop();
    }

    TMetrikServer &FServer;
    const TGrenzen &FGrenzen;
    QTcpServer FTcpServer;
    QTimer FTakt;
    QHash<QTcpSocket *, TClient> FClients;
    int FAngenommen = 0; // clients that count toward the limit

    // The cached text; FHatText tells "never built" apart from a text built at clock time 0.
    QByteArray FText;
    qint64 FTextZeit = 0;
    bool FHatText = false;
};

TMetrikServer::TMetrikServer(TUhr &uhr, TMetrikQuelle quelle, TGrenzen grenzen)
    : FUhr(uhr)
    , FQuelle(std::move(quelle))
    , FGrenzen(grenzen)
{
    // Created on the I/O thread, so its socket, timer and connections belong to that thread's
    // event loop.
    FIo.Ausfuehren([this] { FVerbindungen = new TVerbindungen(*this); });
}

TMetrikServer::TMetrikServer(TUhr &uhr, TMetrikQuelle quelle)
    : TMetrikServer(uhr, std::move(quelle), TGrenzen())
{
}

TMetrikServer::~TMetrikServer()
{
    FIo.Ausfuehren([this] {
        // Deleted on the same thread that created it.
        delete FVerbindungen;
        FVerbindungen = nullptr;
    });
}

bool TMetrikServer::Lausche(const QString &adresse, quint16 port)
{
    QHostAddress ip;
    // A null address would listen on every interface: only a literal address counts.
    const bool gueltig = ip.setAddress(adresse.trimmed());
    QString fehler;
    quint16 gebunden = 0;
    if (!gueltig) {
        fehler = QStringLiteral("\"%1\" is not an IP address").arg(adresse);
        FIo.Ausfuehren([this] { FVerbindungen->Schliesse(); });
    } else {
        FIo.Ausfuehren([&] {
            if (FVerbindungen->Lausche(ip, port, fehler))
                gebunden = FVerbindungen->Port();
        });
    }
    // Set before the status lock is taken; Lauscht and Port read it without that lock.
    FPort = gebunden;
    std::lock_guard lock(FStatusLock);
    FAnschrift = gueltig ? AlsAnschrift(ip, gebunden != 0 ? gebunden : port)
                         : adresse + QLatin1Char(':') + QString::number(port);
    FFehler = gebunden != 0 ? QString() : fehler;
    return gebunden != 0;
}

QString TMetrikServer::Anschrift() const
{
    std::lock_guard lock(FStatusLock);
    return FAnschrift;
}

QString TMetrikServer::Fehler() const
{
    std::lock_guard lock(FStatusLock);
    return FFehler;
}

void TMetrikServer::PruefeFristen()
{
    FIo.Ausfuehren([this] {
        // FVerbindungen is null only after the destructor's task ran.
        if (FVerbindungen)
            FVerbindungen->PruefeFristen();
    });
}

} // namespace corvane

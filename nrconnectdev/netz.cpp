/*
 * Implements the UDP side of a run. TSuche sends one search datagram and emits each datagram that
 * LiesSuchantwort accepts. TGeraetelistenKanal binds its own socket and sends the list request,
 * with a retry timer for failed sends. It feeds each datagram from the server to its TTransaktion,
 * sends back the acknowledgements that object builds, and reports completion once. TUdpBefehlsweg
 * runs the same exchange synchronously for one command, with its own time limit and tries.
 * LokaleAdresseFuer chooses this host's IPv4 address in network order for the command headers.
 */
#include "netz.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QtEndian>

#include <array>

Q_LOGGING_CATEGORY(lcUdp, "nrconnectdev.udp", QtWarningMsg)

namespace nrc {

namespace {

// The list request is sent at most 11 times, 50 ms apart, and only while each failure looks
// temporary.
constexpr int Sendeversuche = 11;
constexpr int Sendeabstand = 50;
constexpr int Befehlsversuche = 4;
// Only used to let the system choose a route to the server; nothing is sent to it.
constexpr quint16 RoutenPort = 7;

quint16 PortAusUmgebung(const char *name, quint16 standard)
{
    bool ok = false;
    const uint wert = qEnvironmentVariable(name).toUInt(&ok);
    // Only a number from 1 to 65535 replaces the default; an unset, empty or out-of-range variable
    // keeps it.
    return ok && wert > 0 && wert <= 65535 ? static_cast<quint16>(wert) : standard;
}

std::span<const std::uint8_t> Bytes(const QByteArray &daten)
{
    // A view without copying, valid only while the QByteArray lives unchanged.
    return {reinterpret_cast<const std::uint8_t *>(daten.constData()), static_cast<std::size_t>(daten.size())};
}

qint64 Sende(QUdpSocket &socket, std::span<const std::uint8_t> paket, const QHostAddress &ziel, quint16 port)
{
    return socket.writeDatagram(reinterpret_cast<const char *>(paket.data()), static_cast<qint64>(paket.size()), ziel, port);
}

// One datagram, cut to the receive buffer. False when nothing could be read;
// a datagram from anyone but the server leaves `daten` empty.
bool LiesVonServer(QUdpSocket &socket, const QHostAddress &server, QByteArray &daten)
{
    QHostAddress absender;
    daten.resize(static_cast<qsizetype>(Empfangspuffergroesse));
    const qint64 gelesen = socket.readDatagram(daten.data(), daten.size(), &absender);
    // A read error or a foreign sender leaves daten empty. A foreign datagram still returns true,
    // so the caller's loop goes on, and Verarbeite ignores the empty datagram because it is
    // shorter than 8 bytes.
    daten.truncate(gelesen < 0 || absender.toIPv4Address() != server.toIPv4Address() ? 0 : gelesen);
    return gelesen >= 0;
}

} // namespace

TNetzEinstellungen TNetzEinstellungen::AusUmgebung()
{
    TNetzEinstellungen einstellungen;
    if (qEnvironmentVariableIsSet("NRCONNECTDEV_SEARCH_TARGET")) {
        // A target that does not parse must not fall back to the broadcast.
        const QHostAddress ziel(qEnvironmentVariable("NRCONNECTDEV_SEARCH_TARGET"));
        // A value that is not an IPv4 address becomes a null address, which TSuche::Starte
        // refuses.
        einstellungen.Suchziel = ziel.protocol() == QAbstractSocket::IPv4Protocol ? ziel : QHostAddress();
    }
    einstellungen.Suchport = PortAusUmgebung("NRCONNECTDEV_SEARCH_PORT", einstellungen.Suchport);
    einstellungen.Befehlsport = PortAusUmgebung("NRCONNECTDEV_COMMAND_PORT", einstellungen.Befehlsport);
    return einstellungen;
}

QHostAddress AlsQHostAddress(std::uint32_t netzadresse)
{
    // The address is stored with network byte order in memory. qFromBigEndian turns it into the
    // numeric value that QHostAddress's quint32 constructor expects.
    return QHostAddress(qFromBigEndian(netzadresse));
}

TSuche::TSuche(QObject *parent)
    : QObject(parent)
{
    connect(&FSocket, &QUdpSocket::readyRead, this, &TSuche::Lies);
}

bool TSuche::Starte(const QHostAddress &ziel, quint16 port)
{
    if (ziel.isNull()) {
        qCWarning(lcUdp) << "no usable search target";
        return false;
    }
    // A bind that fails with SocketAddressNotAvailableError does not stop the search; the send is
    // still attempted.
    if (!FSocket.bind(QHostAddress::AnyIPv4, 0) && FSocket.error() != QAbstractSocket::SocketAddressNotAvailableError) {
        qCWarning(lcUdp) << "search socket:" << FSocket.errorString();
        return false;
    }
    const auto datagramm = Suchdatagramm();
    // Reports success only when the whole datagram was written.
    return Sende(FSocket, datagramm, ziel, port) == static_cast<qint64>(datagramm.size());
}

void TSuche::Lies()
{
    while (FSocket.hasPendingDatagrams()) {
        // Datagrams longer than Suchpuffergroesse are cut to it before parsing.
        QByteArray puffer(static_cast<qsizetype>(Suchpuffergroesse), Qt::Uninitialized);
        const qint64 gelesen = FSocket.readDatagram(puffer.data(), puffer.size());
        // A read error ends this call and leaves any further pending datagrams unread here.
        if (gelesen < 0)
            return;
        puffer.truncate(gelesen);
        if (const auto antwort = LiesSuchantwort(Bytes(puffer)))
            emit Antwort(*antwort);
    }
}

TGeraetelistenKanal::TGeraetelistenKanal(const QHostAddress &server, quint16 port, QObject *parent)
    : QObject(parent)
    , FServer(server)
    , FPort(port)
{
    FWiederholung.setSingleShot(true);
    FWiederholung.setInterval(Sendeabstand);
    connect(&FWiederholung, &QTimer::timeout, this, &TGeraetelistenKanal::SendeAnfrage);
    connect(&FSocket, &QUdpSocket::readyRead, this, &TGeraetelistenKanal::Lies);
}

void TGeraetelistenKanal::FordereListeAn()
{
    // If bind fails, nothing is sent and Vollstaendig never comes; the owner's guard timer has to
    // end the run.
    if (!FSocket.bind(QHostAddress::AnyIPv4, 0)) {
        qCWarning(lcUdp) << "list channel:" << FSocket.errorString();
        return;
    }
    FTransaktion.BaueAnfrage(GeraetelisteHolen);
    FVersuche = 0;
    SendeAnfrage();
}

void TGeraetelistenKanal::SendeAnfrage()
{
    ++FVersuche;
    const auto paket = FTransaktion.Paket();
    const qint64 gesendet = Sende(FSocket, paket, FServer, FPort);
    if (gesendet == static_cast<qint64>(paket.size()))
        return;
    // A short write or a TemporaryError is retried after Sendeabstand; other errors only log.
    // Example: three failed sends followed by a success make four sends and FVersuche 4.
    const bool voruebergehend = gesendet >= 0 || FSocket.error() == QAbstractSocket::TemporaryError;
    if (voruebergehend && FVersuche < Sendeversuche)
        FWiederholung.start();
    else
        qCWarning(lcUdp) << "list request not sent:" << FSocket.errorString();
}

void TGeraetelistenKanal::Lies()
{
    QByteArray datagramm;
    while (FSocket.hasPendingDatagrams() && LiesVonServer(FSocket, FServer, datagramm)) {
        const TVerarbeitung ergebnis = FTransaktion.Verarbeite(Bytes(datagramm));
        // The acknowledgement built by Verarbeite is sent at once, with no retry timer.
        if (ergebnis == TVerarbeitung::Senden)
            Sende(FSocket, FTransaktion.Paket(), FServer, FPort);
        // FGemeldet limits Vollstaendig to one emission, even if the server repeats its final
        // packet.
        if (ergebnis == TVerarbeitung::Fertig && !FGemeldet) {
            FGemeldet = true;
            emit Vollstaendig();
        }
    }
}

TUdpBefehlsweg::TUdpBefehlsweg(const QHostAddress &server, quint16 port, int versuchMs)
    : FServer(server)
    , FPort(port)
    , FVersuchMs(versuchMs)
{
}

TAntwort TUdpBefehlsweg::SendeUndWarte(int befehl, std::span<const std::uint8_t> kopf, std::span<const std::uint8_t> parameter)
{
    // Each command gets its own transaction with a Befehlsdatengroesse buffer. BaueAnfrage refuses
    // a command whose text, header and parameters exceed the command area.
    TTransaktion transaktion(Befehlsdatengroesse);
    if (!transaktion.BaueAnfrage(befehl, kopf, parameter)) {
        qCWarning(lcUdp) << "command does not fit the command area:" << befehl;
        return TAntwort::Keine;
    }
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return TAntwort::Keine;
    // The offset of the last acknowledgement sent, so a repeated piece triggers neither another
    // send nor a new clock or try count.
    std::uint16_t zuletzt = 0;
    // Each try resends the current packet (the request or the latest acknowledgement) and waits up
    // to FVersuchMs. A piece with a new offset restarts the clock and resets versuch, so the tries
    // only run out while nothing new arrives. Example: with no answer at all, four sends about
    // 1000 ms apart, then Keine.
    for (int versuch = 0; versuch < Befehlsversuche && !transaktion.Fertig(); ++versuch) {
        Sende(socket, transaktion.Paket(), FServer, FPort);
        QElapsedTimer uhr;
        uhr.start();
        while (!transaktion.Fertig()) {
            const qint64 rest = FVersuchMs - uhr.elapsed();
            if (rest <= 0)
                break;
            // A wait that times out continues to the top of the loop, where rest <= 0 ends this
            // try.
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(static_cast<int>(rest)))
                continue;
            QByteArray datagramm;
            while (socket.hasPendingDatagrams() && !transaktion.Fertig() && LiesVonServer(socket, FServer, datagramm)) {
                if (transaktion.Verarbeite(Bytes(datagramm)) == TVerarbeitung::Senden
                    && transaktion.NaechsterOffset() != zuletzt) {
                    uhr.restart();
                    Sende(socket, transaktion.Paket(), FServer, FPort);
                    zuletzt = transaktion.NaechsterOffset();
                    versuch = 0;
                }
            }
        }
    }
    if (!transaktion.Fertig())
        return TAntwort::Keine;
    // Only the first two data bytes decide between Abgelehnt and Angenommen.
    return AntwortAbgelehnt(transaktion.Daten().first(std::min<std::size_t>(transaktion.Daten().size(), 2)))
        ? TAntwort::Abgelehnt
        : TAntwort::Angenommen;
}

std::uint32_t WaehleLokaleAdresse(const QList<QHostAddress> &adressen, const std::function<std::optional<QHostAddress>()> &route)
{
    // Without any IPv4 address the local address stays unknown (0).
    if (adressen.isEmpty())
        return 0;
    if (adressen.size() > 1) {
        if (const auto lokal = route())
            return qToBigEndian(lokal->toIPv4Address());
    }
    // A single address is used as it is; with several addresses and no route, the last one is
    // used.
    return qToBigEndian(adressen.last().toIPv4Address());
}

std::uint32_t LokaleAdresseFuer(std::uint32_t serveradresse)
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    QList<QHostAddress> adressen;
    for (const QHostAddress &adresse : info.addresses()) {
        if (adresse.protocol() == QAbstractSocket::IPv4Protocol)
            adressen.append(adresse);
    }
    return WaehleLokaleAdresse(adressen, [serveradresse]() -> std::optional<QHostAddress> {
        // Connecting a UDP socket sends nothing; it only lets the system pick the route.
        QUdpSocket socket;
        socket.connectToHost(AlsQHostAddress(serveradresse), RoutenPort);
        // Waits at most one second; a socket that is not connected by then gives nullopt.
        socket.waitForConnected(1000);
        if (socket.state() != QAbstractSocket::ConnectedState || socket.localAddress().isNull())
            return std::nullopt;
        return socket.localAddress();
    });
}

} // namespace nrc

/*
 * Wraps non-blocking TCP sockets on the IPv4 loopback address behind one set of helpers for
 * Windows and POSIX. Lausche opens a listening socket and Verbinde starts a connect that Verbunden
 * later confirms. NimmAn accepts connections, and LiesVerfuegbares and SendeAlles move bytes
 * without blocking for long. TWecker provides a handle that another thread can make readable, so
 * that WarteAufLesbar, which polls a set of handles, can be woken early.
 */
#include "util/lokalsocket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace corvane {

namespace {

#ifdef _WIN32
using pollfd_t = WSAPOLLFD;
int Poll(pollfd_t *fds, size_t n, int ms) { return WSAPoll(fds, ULONG(n), ms); }
void SchliesseHandle(TLokalSocket::Handle h) { closesocket(SOCKET(h)); }
bool NichtBlockierend(TLokalSocket::Handle h)
{
    u_long an = 1;
    return ioctlsocket(SOCKET(h), FIONBIO, &an) == 0;
}
bool WuerdeBlockieren() { return WSAGetLastError() == WSAEWOULDBLOCK; }
bool Unterbrochen() { return WSAGetLastError() == WSAEINTR; }
QString Fehlertext() { return QStringLiteral("winsock error %1").arg(WSAGetLastError()); }
constexpr int SendeFlags = 0;

// Winsock needs a start per process; Qt's network module does it too, and the
// calls are counted, so one more is harmless.
void StarteWinsock()
{
    // A function-local static runs its initializer once, even if the first calls come at the same
    // time; a failed start is not retried.
    static const bool gestartet = [] {
        WSADATA daten;
        return WSAStartup(MAKEWORD(2, 2), &daten) == 0;
    }();
    (void)gestartet;
}
#else
using pollfd_t = pollfd;
int Poll(pollfd_t *fds, size_t n, int ms) { return poll(fds, nfds_t(n), ms); }
void SchliesseHandle(TLokalSocket::Handle h) { close(h); }
bool NichtBlockierend(TLokalSocket::Handle h)
{
    // Adds O_NONBLOCK to the existing flags instead of replacing them.
    const int flags = fcntl(h, F_GETFL, 0);
    return flags >= 0 && fcntl(h, F_SETFL, flags | O_NONBLOCK) == 0;
}
// Both values are tested because they may differ on some systems.
bool WuerdeBlockieren() { return errno == EAGAIN || errno == EWOULDBLOCK; }
bool Unterbrochen() { return errno == EINTR; }
QString Fehlertext() { return QString::fromLocal8Bit(std::strerror(errno)); }
// A peer that went away must not kill the process with SIGPIPE.
constexpr int SendeFlags = MSG_NOSIGNAL;
void StarteWinsock() {}
#endif

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    // Address and port are put in network byte order; a socket bound here can only be reached from
    // this machine.
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = htons(port);
    return adresse;
}

TLokalSocket::Handle NeuerSocket(int art)
{
    StarteWinsock();
#if defined(SOCK_CLOEXEC)
    // Bridges are started from this process: they must not inherit our sockets.
    art |= SOCK_CLOEXEC;
#endif
    // With SOCK_CLOEXEC given at creation, no program started between socket and a later flag
    // change can inherit the handle.
    const auto h = socket(AF_INET, art, 0);
#ifdef _WIN32
    return h == INVALID_SOCKET ? TLokalSocket::Ungueltig : TLokalSocket::Handle(h);
#else
    return h < 0 ? TLokalSocket::Ungueltig : h;
#endif
}

} // namespace

#ifdef _WIN32
const TLokalSocket::Handle TLokalSocket::Ungueltig = TLokalSocket::Handle(INVALID_SOCKET);
#else
const TLokalSocket::Handle TLokalSocket::Ungueltig = -1;
#endif

TLokalSocket &TLokalSocket::operator=(TLokalSocket &&andere) noexcept
{
    // The old handle is closed before the other one is taken over; a self-move changes nothing.
    if (this != &andere) {
        Schliesse();
        FHandle = andere.FHandle;
        andere.FHandle = Ungueltig;
    }
    return *this;
}

void TLokalSocket::Schliesse()
{
    if (FHandle != Ungueltig)
        SchliesseHandle(FHandle);
    // Reset even when already invalid, so Schliesse can be called any number of times.
    FHandle = Ungueltig;
}

TLokalSocket TLokalSocket::Lausche(quint16 port, QString *fehler)
{
    TLokalSocket s(NeuerSocket(SOCK_STREAM));
    // The error text is read here, before s is destroyed and closes its handle, so the close
    // cannot overwrite errno or the winsock error.
    const auto scheitern = [&] {
        if (fehler)
            *fehler = Fehlertext();
        return TLokalSocket();
    };
    if (!s.Gueltig())
        return scheitern();
#ifndef _WIN32
    // A port our previous run left in TIME_WAIT is ours to take again.
    const int an = 1;
    setsockopt(s.FHandle, SOL_SOCKET, SO_REUSEADDR, &an, sizeof an);
#endif
    const sockaddr_in adresse = Loopback(port);
    // Non-blocking mode is set on the listener, so NimmAn returns at once when no connection is
    // waiting.
    if (bind(s.FHandle, reinterpret_cast<const sockaddr *>(&adresse), sizeof adresse) != 0
        || listen(s.FHandle, SOMAXCONN) != 0 || !NichtBlockierend(s.FHandle))
        return scheitern();
    return s;
}

// Returns a socket whose connect may still be running; Verbunden tells later whether it has
// finished. Any other connect failure gives an invalid socket.
TLokalSocket TLokalSocket::Verbinde(quint16 port)
{
    TLokalSocket s(NeuerSocket(SOCK_STREAM));
    if (!s.Gueltig() || !NichtBlockierend(s.FHandle))
        return {};
    const sockaddr_in adresse = Loopback(port);
    if (connect(s.FHandle, reinterpret_cast<const sockaddr *>(&adresse), sizeof adresse) == 0)
        return s;
#ifdef _WIN32
    const bool laeuft = WSAGetLastError() == WSAEWOULDBLOCK;
#else
    // On POSIX an interrupted connect goes on in the background, so EINTR counts as in progress.
    const bool laeuft = errno == EINPROGRESS || errno == EINTR;
#endif
    return laeuft ? std::move(s) : TLokalSocket();
}

bool TLokalSocket::Verbunden() const
{
    if (!Gueltig())
        return false;
    int fehler = 0;
#ifdef _WIN32
    int laenge = sizeof fehler;
#else
    socklen_t laenge = sizeof fehler;
#endif
    // SO_ERROR holds the error of a failed connect.
    if (getsockopt(FHandle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&fehler), &laenge) != 0 || fehler != 0)
        return false;
    sockaddr_in gegenueber{};
#ifdef _WIN32
    int adressLaenge = sizeof gegenueber;
#else
    socklen_t adressLaenge = sizeof gegenueber;
#endif
    // getpeername fails while the connect is still running, so false means either failed or not
    // yet connected.
    if (getpeername(FHandle, reinterpret_cast<sockaddr *>(&gegenueber), &adressLaenge) != 0)
        return false;
    const int an = 1;
    // TCP_NODELAY is set again on every successful call.
    setsockopt(FHandle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&an), sizeof an);
    return true;
}

TLokalSocket TLokalSocket::NimmAn() const
{
    if (!Gueltig())
        return {};
    for (;;) {
#ifdef _WIN32
        const SOCKET a = accept(SOCKET(FHandle), nullptr, nullptr);
        if (a == INVALID_SOCKET)
            return {};
        TLokalSocket verbindung{Handle(a)};
#else
        const int a = accept4(FHandle, nullptr, nullptr, SOCK_CLOEXEC);
        if (a < 0) {
            // An interrupted accept is tried again.
            if (Unterbrochen())
                continue;
            return {};
        }
        TLokalSocket verbindung{a};
#endif
        // Lines are tiny and answered at once: never hold one back for coalescing.
        const int an = 1;
        setsockopt(verbindung.FHandle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&an), sizeof an);
        // A connection that cannot be made non-blocking is closed by the destructor of verbindung,
        // and the loop accepts the next one.
        if (NichtBlockierend(verbindung.FHandle))
            return verbindung;
    }
}

QByteArray TLokalSocket::LiesVerfuegbares(qsizetype hoechstens, bool &zu) const
{
    zu = !Gueltig();
    QByteArray daten;
    char puffer[4096];
    // hoechstens is checked before each recv, so the result can exceed it by up to 4095 bytes:
    // with 5000, two full reads give 8192.
    while (!zu && daten.size() < hoechstens) {
        const auto n = recv(FHandle, puffer, int(sizeof puffer), 0);
        if (n > 0) {
            daten.append(puffer, qsizetype(n));
            // A short read has taken what there was; asking again would only
            // cost a call that finds nothing.
            if (n < static_cast<long long>(sizeof puffer))
                break;
            continue;
        }
        if (n < 0 && Unterbrochen())
            continue;
        if (n < 0 && WuerdeBlockieren())
            break;
        zu = true; // 0: the peer closed; otherwise broken
    }
    return daten;
}

// Blocks for at most wartezeitMs, counted from the first time the send buffer is full, and polls
// for writability in between. Returns false on an error, when send returns 0 or when time runs
// out, possibly after part of the data has gone out.
bool TLokalSocket::SendeAlles(const QByteArray &daten, int wartezeitMs) const
{
    if (!Gueltig())
        return false;
    // The clock is read only once the send buffer is full, which a line on
    // loopback almost never finds.
    std::optional<std::chrono::steady_clock::time_point> ende;
    qsizetype gesendet = 0;
    while (gesendet < daten.size()) {
        const auto n = send(FHandle, daten.constData() + gesendet, int(daten.size() - gesendet), SendeFlags);
        if (n > 0) {
            gesendet += qsizetype(n);
            continue;
        }
        if (n < 0 && Unterbrochen())
            continue;
        if (n == 0 || !WuerdeBlockieren())
            return false;
        const auto jetzt = std::chrono::steady_clock::now();
        if (!ende)
            ende = jetzt + std::chrono::milliseconds(wartezeitMs);
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(*ende - jetzt);
        if (rest.count() <= 0)
            return false;
        pollfd_t p{};
        p.fd = decltype(p.fd)(FHandle);
        p.events = POLLOUT;
        // The poll result is not needed: the loop tries send again, and send decides.
        Poll(&p, 1, int(rest.count()));
    }
    return true;
}

// On Windows a UDP socket connected to its own loopback port serves as both ends, so one handle is
// both read and written; on POSIX it is a non-blocking pipe. If setup fails, both ends are
// Ungueltig.
TWecker::TWecker()
{
#ifdef _WIN32
    const TLokalSocket::Handle s = NeuerSocket(SOCK_DGRAM);
    // Port 0 lets the system pick a port, which getsockname reads back before the connect.
    sockaddr_in adresse = Loopback(0);
    int laenge = sizeof adresse;
    u_long an = 1;
    const bool bereit = s != TLokalSocket::Ungueltig
                        && bind(SOCKET(s), reinterpret_cast<sockaddr *>(&adresse), laenge) == 0
                        && getsockname(SOCKET(s), reinterpret_cast<sockaddr *>(&adresse), &laenge) == 0
                        && connect(SOCKET(s), reinterpret_cast<sockaddr *>(&adresse), laenge) == 0
                        && ioctlsocket(SOCKET(s), FIONBIO, &an) == 0;
    if (!bereit && s != TLokalSocket::Ungueltig)
        SchliesseHandle(s);
    FLesen = FSchreiben = bereit ? s : TLokalSocket::Ungueltig;
#else
    int enden[2] = {-1, -1};
    if (pipe2(enden, O_CLOEXEC | O_NONBLOCK) != 0)
        enden[0] = enden[1] = -1;
    FLesen = enden[0];
    FSchreiben = enden[1];
#endif
}

TWecker::~TWecker()
{
    if (FLesen != TLokalSocket::Ungueltig)
        SchliesseHandle(FLesen);
    // On Windows both fields hold the same handle, which is closed only once.
    if (FSchreiben != FLesen && FSchreiben != TLokalSocket::Ungueltig)
        SchliesseHandle(FSchreiben);
}

void TWecker::Wecke()
{
    const char zeichen = 1;
#ifdef _WIN32
    // Sent without waiting; if the buffer is full the byte is dropped, and data is already waiting
    // for the reader.
    send(SOCKET(FSchreiben), &zeichen, 1, 0);
#else
    // A full pipe already wakes the reader.
    [[maybe_unused]] const auto n = write(FSchreiben, &zeichen, 1);
#endif
}

void TWecker::Leere()
{
    char puffer[64];
#ifdef _WIN32
    while (recv(SOCKET(FLesen), puffer, int(sizeof puffer), 0) > 0) {
    }
#else
    // The handle is non-blocking, so the loop ends when nothing is left instead of waiting.
    while (read(FLesen, puffer, sizeof puffer) > 0) {
    }
#endif
}

void WarteAufLesbar(std::span<const TLokalSocket::Handle> handles, std::span<bool> lesbar, int ms)
{
    // A link waits on a handful of handles: no heap for them.
    constexpr size_t Vorrat = 8;
    pollfd_t vorrat[Vorrat];
    std::vector<pollfd_t> mehr;
    pollfd_t *fds = vorrat;
    // More than eight handles use a heap vector instead of the stack array.
    if (handles.size() > Vorrat) {
        mehr.resize(handles.size());
        fds = mehr.data();
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        fds[i] = {};
        fds[i].fd = decltype(fds[i].fd)(handles[i]);
        fds[i].events = POLLIN;
    }
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int n;
    for (;;) {
        n = Poll(fds, handles.size(), ms);
        if (n >= 0 || !Unterbrochen())
            break;
        // An interrupted poll is retried with the time left until ende.
        ms = int(std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now()).count()));
    }
    for (size_t i = 0; i < handles.size() && i < lesbar.size(); ++i)
        lesbar[i] = n > 0 && (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

} // namespace corvane

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace corvane {

// Plain TCP sockets on the loopback interface, for links whose every exchange
// is a line out and a line back: the thread that waits for the answer reads
// it itself, without an event loop in between. BSD sockets on Linux, winsock
// on Windows. Every socket is non-blocking.
class TLokalSocket {
public:
#ifdef _WIN32
    using Handle = std::uintptr_t;
#else
    using Handle = int;
#endif
    static const Handle Ungueltig;

    TLokalSocket() = default;
    explicit TLokalSocket(Handle h)
        : FHandle(h)
    {
    }
    ~TLokalSocket() { Schliesse(); }
    TLokalSocket(TLokalSocket &&andere) noexcept
        : FHandle(andere.FHandle)
    {
        andere.FHandle = Ungueltig;
    }
    TLokalSocket &operator=(TLokalSocket &&andere) noexcept;
    TLokalSocket(const TLokalSocket &) = delete;
    TLokalSocket &operator=(const TLokalSocket &) = delete;

    bool Gueltig() const { return FHandle != Ungueltig; }
    Handle Nummer() const { return FHandle; }
    void Schliesse();

    // Listens on 127.0.0.1:`port`; invalid with `fehler` set when it cannot.
    static TLokalSocket Lausche(quint16 port, QString *fehler = nullptr);
    // Starts connecting to 127.0.0.1:`port`; invalid when it cannot even
    // start. Wait until it can be written, then ask Verbunden().
    static TLokalSocket Verbinde(quint16 port);
    // A connection started by Verbinde is made (with TCP_NODELAY set).
    bool Verbunden() const;
    // A connection waiting on this listening socket, with TCP_NODELAY set;
    // invalid when none is waiting.
    TLokalSocket NimmAn() const;

    // What there is to read now, up to `hoechstens` bytes; a short read ends
    // it, the rest is found readable again. `zu` is set when the peer closed
    // the connection or it broke.
    QByteArray LiesVerfuegbares(qsizetype hoechstens, bool &zu) const;
    // Sends all of `daten`, waiting up to `wartezeitMs` for room in the send
    // buffer. False when the connection is broken or stayed full.
    bool SendeAlles(const QByteArray &daten, int wartezeitMs) const;

private:
    Handle FHandle = Ungueltig;
};

// Wakes a thread in WarteAufLesbar from another thread: a self-pipe, a
// connected loopback UDP socket on Windows (which cannot poll pipes).
class TWecker {
public:
    TWecker();
    ~TWecker();
    TWecker(const TWecker &) = delete;
    TWecker &operator=(const TWecker &) = delete;

    void Wecke();
    // Forgets the wake-ups so far; the waiting thread calls it.
    void Leere();
    TLokalSocket::Handle Lesbar() const { return FLesen; }

private:
    TLokalSocket::Handle FLesen;
    TLokalSocket::Handle FSchreiben;
};

// Waits up to `ms` (0: just look) until one of `handles` can be read or has
// an error; sets `lesbar[i]` for each that can, in the order given.
void WarteAufLesbar(std::span<const TLokalSocket::Handle> handles, std::span<bool> lesbar, int ms);

} // namespace corvane

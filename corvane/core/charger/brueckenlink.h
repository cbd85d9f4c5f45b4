#pragma once

#include <QString>

#include <memory>

namespace corvane {

// Receives the lines a bridge sends, without CR LF, never empty. Called on
// the thread that lets the link deliver (see TBrueckenLink::Empfange).
class TZeilenEmpfaenger {
public:
    virtual ~TZeilenEmpfaenger() = default;
    // A line of the bridge, without its line end. Bridges speak bytes; each
    // byte is one Latin-1 character.
    virtual void EmpfangeZeile(QLatin1StringView zeile) = 0;
};

// One charger's end of the link to its bridge program.
class TBrueckenLink {
public:
    // Stops listening and drops every connection; once it returns, the
    // receiver gets no further line.
    virtual ~TBrueckenLink() = default;

    // Listens on 127.0.0.1:`port` (instead of any port held so far) and starts a
    // bridge for `serial`. False when the port cannot be taken; the bridge is
    // then started all the same and simply never answers.
    virtual bool Oeffne(const QString &serial, quint16 port) = 0;

    // Sends `zeile` + CR LF to the first bridge that connected; without a
    // connection the line is dropped. Lines keep their order. Any thread.
    virtual void SchreibeZeile(const QString &zeile) = 0;

    // For links that read only when asked (the TCP link): hands the lines the
    // bridge sent to the receiver on the calling thread, waiting up to `ms`
    // for the first when none is pending, and returns true. Ends early on
    // Wecke(). One caller at a time. It waits on the system clock, so such
    // links go with TSystemUhr. Links that deliver on their own return false
    // at once; their lines are awaited on the receiver's side.
    virtual bool Empfange(qint64 ms)
    {
        (void)ms;
        return false;
    }
    // Ends a running Empfange at once. Any thread.
    virtual void Wecke() {}
};

class TBrueckenFabrik {
public:
    virtual ~TBrueckenFabrik() = default;
    virtual std::unique_ptr<TBrueckenLink> Erzeuge(TZeilenEmpfaenger &empfaenger) = 0;
};

} // namespace corvane

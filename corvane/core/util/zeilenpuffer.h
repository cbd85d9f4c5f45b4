#pragma once

#include <QByteArray>
#include <QList>

namespace corvane {

// Cuts a byte stream into lines: LF ends a line, CR is dropped. A line that
// grows past the bound is thrown away up to its LF, so a peer that never
// sends LF cannot make the buffer grow without end. One per connection; used
// by the bridge links, the live server and Linkagent.
class TZeilenpuffer {
public:
    static constexpr qsizetype StandardGrenze = 64 * 1024;

    TZeilenpuffer()
        : TZeilenpuffer(StandardGrenze)
    {
    }
    // `leereZeilen`: hand empty lines out too, for callers that give them a meaning.
    explicit TZeilenpuffer(qsizetype groessteZeile, bool leereZeilen = false)
        : FGroessteZeile(groessteZeile)
        , FLeereZeilen(leereZeilen)
    {
    }

    // Appends `daten` and returns the lines it completed, in order.
    QList<QByteArray> Anhaengen(const QByteArray &daten);

    qsizetype Offen() const { return FRest.size(); }
    qsizetype GroessteZeile() const { return FGroessteZeile; }
    // How many lines were thrown away for their length so far.
    qsizetype Verworfen() const { return FVerworfen; }

private:
    qsizetype FGroessteZeile;
    bool FLeereZeilen;
    QByteArray FRest;
    bool FVerwerfen = false; // inside an over-long line: drop up to its LF
    qsizetype FVerworfen = 0;
};

} // namespace corvane

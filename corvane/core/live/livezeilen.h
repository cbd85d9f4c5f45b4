#pragma once

#include <QByteArray>
#include <QList>

namespace corvane {

// Cuts a client's byte stream into lines: LF ends a line, CR is dropped. A
// line longer than the bound is thrown away up to its LF, so a client that
// never sends LF cannot make the buffer grow. Empty lines are kept: the caller
// decides what they mean.
class TLiveZeilen {
public:
    static constexpr qsizetype GroessteZeile = 4096;

    // Appends `daten` and returns the lines it completed, in order.
    QList<QByteArray> Anhaengen(const QByteArray &daten);

    qsizetype Offen() const { return FRest.size(); }

private:
    QByteArray FRest;
    bool FVerwerfen = false; // inside an over-long line: drop up to its LF
};

} // namespace corvane

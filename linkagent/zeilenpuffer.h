#pragma once

#include <QByteArray>
#include <QList>

namespace linkagent {

// Cuts a byte stream into lines. LF ends a line, CR is dropped, empty lines
// are skipped. A line that grows past the bound is thrown away up to its LF,
// so a peer that never sends LF cannot make the buffer grow without end.
class TZeilenpuffer {
public:
    static constexpr qsizetype GroessteZeile = 64 * 1024;

    // Appends `daten` and returns the lines it completed, in order.
    QList<QByteArray> Anhaengen(const QByteArray &daten);

    qsizetype Offen() const { return FRest.size(); }

private:
    QByteArray FRest;
    bool FVerwerfen = false; // inside an overlong line: drop until its LF
};

} // namespace linkagent

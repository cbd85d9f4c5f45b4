#pragma once

#include <QByteArray>
#include <QObject>

namespace linkagent {

// What the bridge talks to on the charger side: the simulator or a serial
// port. Lives on the bridge's one thread; every call returns at once and
// answers come later through Senden.
class TGegenstelle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A charger request with its checksum, without line end or SETTIMEOUT
    // prefix. `erlaubteMs` is the time allowed for the answer (< 0: none given).
    virtual void Anfrage(const QByteArray &zeile, int erlaubteMs) = 0;
    virtual void SchliessePort() = 0;
    virtual void OeffnePort() = 0;
    // Look for the adapter again and reopen it.
    virtual void Suche() = 0;
    // ":PIPE:PROGSERIAL:" TAB serial TAB flags.
    virtual void ProgrammiereSeriennummer(const QByteArray &steuerzeile) = 0;

signals:
    // Bytes for the Corvane side, ready to write (line ends included).
    void Senden(const QByteArray &daten);
};

} // namespace linkagent

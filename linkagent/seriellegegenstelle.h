#pragma once

#include "gegenstelle.h"
#include "util/zeilenpuffer.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <functional>
#include <optional>

namespace linkagent {

using corvane::TZeilenpuffer;

struct TLeitungseinstellungen {
    qint32 Baudrate = 19200;
    QSerialPort::DataBits Datenbits = QSerialPort::Data8;
    QSerialPort::Parity Paritaet = QSerialPort::NoParity;
    QSerialPort::StopBits Stoppbits = QSerialPort::OneStop;

    friend bool operator==(const TLeitungseinstellungen &, const TLeitungseinstellungen &) = default;
};

// "19200,8,N,1" (baud, data bits 5-8, parity N/E/O/M/S, stop bits 1/2).
// An empty text gives the default; a malformed one gives nullopt.
std::optional<TLeitungseinstellungen> LeseLeitungseinstellungen(const QString &text);

// Relays to the charger's serial port. The tty is either given (a test or a
// bus file entry with "tty") or looked up through udev by the adapter serial.
// A closed or missing port leaves requests unanswered; write and read errors
// on an open port come back as the failure lines.
class TSerielleGegenstelle : public TGegenstelle {
    Q_OBJECT
public:
    using TSuche = std::function<QString(const QString &seriennummer)>;
    static constexpr int SuchabstandMs = 1000;

    TSerielleGegenstelle(const QString &seriennummer, const QString &festerTty,
                         const TLeitungseinstellungen &leitung, TSuche suche, QObject *parent = nullptr);

    void Anfrage(const QByteArray &zeile, int erlaubteMs) override;
    void SchliessePort() override;
    void OeffnePort() override;
    void Suche() override;
    void ProgrammiereSeriennummer(const QByteArray &steuerzeile) override;

    bool Offen() const { return FPort.isOpen(); }

private:
    bool Oeffne();
    void Lesen();
    void Fehler(QSerialPort::SerialPortError fehler);

    QString FSeriennummer;
    QString FFesterTty;
    QString FTty;
    TLeitungseinstellungen FLeitung;
    TSuche FSuche;
    QSerialPort FPort;
    TZeilenpuffer FPuffer;
    bool FGeschlossen = false; // CLOSEPORT came: stay closed until OPENPORT or ENUMERATE
    QElapsedTimer FLetzteSuche; // last udev walk; ENUMERATE always walks
};

} // namespace linkagent

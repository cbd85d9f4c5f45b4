/*
 * Parses the serial line settings text and relays request lines to a real charger over a serial
 * port, sending each complete answer line back. Requests go through Oeffne, which opens the port
 * lazily, either from a fixed tty or through the search function, and spaces searches at least a
 * second apart. Incoming bytes collect in a line buffer, and each full line is emitted with CR LF.
 * Port errors close the port so that a later request reopens it. The closed flag set by
 * SchliessePort blocks that reopening until OeffnePort or Suche clears it.
 */
#include "seriellegegenstelle.h"

#include "protokollierung.h"

namespace linkagent {

namespace {

struct TParitaet {
    QChar Zeichen;
    QSerialPort::Parity Wert;
};
// Maps the third field of the settings text to a parity. Since that field is upper-cased first,
// lower-case letters match too.
constexpr TParitaet Paritaeten[] = {
    {u'N', QSerialPort::NoParity},  {u'E', QSerialPort::EvenParity}, {u'O', QSerialPort::OddParity},
    {u'M', QSerialPort::MarkParity}, {u'S', QSerialPort::SpaceParity},
};

} // namespace

std::optional<TLeitungseinstellungen> LeseLeitungseinstellungen(const QString &text)
{
    TLeitungseinstellungen l;
    // Empty or whitespace-only text gives the defaults 19200, 8, N, 1.
    if (text.trimmed().isEmpty())
        return l;
    // The text needs exactly four comma-separated fields. For example "9600,7,E,2" gives 9600
    // baud, seven data bits, even parity and two stop bits, while "9600,8,N" gives nullopt.
    const QStringList teile = text.split(QLatin1Char(','));
    if (teile.size() != 4)
        return std::nullopt;
    bool ok = false;
    l.Baudrate = teile[0].trimmed().toInt(&ok);
    if (!ok || l.Baudrate <= 0)
        return std::nullopt;
    const int bits = teile[1].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    // The enum values equal the bit counts, and 5 to 8 was checked above, so the cast stays within
    // the enum.
    l.Datenbits = QSerialPort::DataBits(bits);
    const QString paritaet = teile[2].trimmed().toUpper();
    const auto p = std::find_if(std::begin(Paritaeten), std::end(Paritaeten),
                                [&](const TParitaet &t) { return paritaet == t.Zeichen; });
    if (p == std::end(Paritaeten))
        return std::nullopt;
    l.Paritaet = p->Wert;
    const QString stopp = teile[3].trimmed();
    if (stopp == QLatin1String("1"))
        l.Stoppbits = QSerialPort::OneStop;
    else if (stopp == QLatin1String("2"))
        l.Stoppbits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return l;
}

TSerielleGegenstelle::TSerielleGegenstelle(const QString &seriennummer, const QString &festerTty,
                                           const TLeitungseinstellungen &leitung, TSuche suche, QObject *parent)
    : TGegenstelle(parent)
    , FSeriennummer(seriennummer)
    , FFesterTty(festerTty)
    , FLeitung(leitung)
    , FSuche(std::move(suche))
{
    connect(&FPort, &QSerialPort::readyRead, this, &TSerielleGegenstelle::Lesen);
    connect(&FPort, &QSerialPort::errorOccurred, this, &TSerielleGegenstelle::Fehler);
    // The constructor already tries to open the port, so an adapter that is present is ready
    // before the first request.
    Suche();
}

bool TSerielleGegenstelle::Oeffne()
{
    if (FPort.isOpen())
        return true;
    // A fixed tty is never searched for. It is copied in again whenever FTty is empty, so it is
    // retried after every failed open.
    if (FTty.isEmpty() && !FFesterTty.isEmpty()) {
        FTty = FFesterTty;
    } else if (FTty.isEmpty()) {
        // Requests come several times a second; the bus is not walked that often.
        if (FLetzteSuche.isValid() && FLetzteSuche.elapsed() < SuchabstandMs)
            return false;
        // The timer starts before the search, so a search that finds nothing also counts toward
        // the one-second spacing.
        FLetzteSuche.start();
        FTty = FSuche(FSeriennummer);
        if (FTty.isEmpty()) {
            qCInfo(lcSeriell) << "no adapter with serial" << FSeriennummer;
            return false;
        }
    }
    FPort.setPortName(FTty);
    if (!FPort.open(QIODevice::ReadWrite)) {
        qCWarning(lcSeriell) << "cannot open" << FTty << FPort.errorString();
        FTty.clear(); // the adapter may come back under another name
        return false;
    }
    // The line settings are set at every open, so a port reopened after an error or a search gets
    // the same settings.
    FPort.setBaudRate(FLeitung.Baudrate);
    FPort.setDataBits(FLeitung.Datenbits);
    FPort.setParity(FLeitung.Paritaet);
    FPort.setStopBits(FLeitung.Stoppbits);
    FPort.setFlowControl(QSerialPort::NoFlowControl);
    // A partial line left from before the close is dropped, so it cannot join the first line of
    // the new session.
    FPuffer = {};
    qCInfo(lcSeriell) << "opened" << FTty;
    return true;
}

// The allowed time is ignored. A request is dropped without any answer while CLOSEPORT holds or
// when no port can be opened.
void TSerielleGegenstelle::Anfrage(const QByteArray &zeile, int)
{
    // Answers come back as they arrive; the allowed time only matters to the
    // waiting exchange on the Corvane side.
    if (FGeschlossen || !Oeffne())
        return;
    // Write errors arrive through errorOccurred.
    FPort.write(zeile + "\r\n");
}

void TSerielleGegenstelle::Lesen()
{
    // Anhaengen hands back only complete lines, and any partial tail waits for the next readyRead.
    // CR LF is appended to each line before it goes to the bridge.
    for (const QByteArray &zeile : FPuffer.Anhaengen(FPort.readAll()))
        emit Senden(zeile + "\r\n");
}

void TSerielleGegenstelle::Fehler(QSerialPort::SerialPortError fehler)
{
    switch (fehler) {
    // No error or a timeout leaves the port open and sends nothing.
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    case QSerialPort::ReadError:
        // Read and write errors also send a failure line, so the waiting exchange gets an answer.
        // All other errors only close the port.
        emit Senden("*Lesefehler\r\n");
        break;
    case QSerialPort::WriteError:
        emit Senden("*Schreibfehler!\r\n");
        break;
    default:
        break;
    }
    // The port is of no use any more: close and wait for OPENPORT or ENUMERATE.
    if (FPort.isOpen()) {
        qCWarning(lcSeriell) << "closing" << FTty << FPort.errorString();
        FPort.close();
    }
}

void TSerielleGegenstelle::SchliessePort()
{
    // The flag stops Oeffne from reopening the port on later requests.
    FGeschlossen = true;
    FPort.close();
}

void TSerielleGegenstelle::OeffnePort()
{
    FGeschlossen = false;
    Oeffne();
}

void TSerielleGegenstelle::Suche()
{
    FGeschlossen = false;
    // Closing, forgetting the tty and invalidating the timer force a fresh search at once,
    // ignoring the spacing.
    FPort.close();
    FTty.clear();
    FLetzteSuche.invalidate();
    Oeffne();
}

void TSerielleGegenstelle::ProgrammiereSeriennummer(const QByteArray &)
{
    // Rewriting an adapter's EEPROM is not something this bridge can do; no
    // answer lets the caller's exchange time out and report failure.
    qCWarning(lcSeriell) << "serial programming is not supported on a real adapter";
}

} // namespace linkagent

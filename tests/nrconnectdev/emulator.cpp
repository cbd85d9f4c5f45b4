/*
 * Runs a UDP device server on loopback for tests: one socket answers search requests, the other
 * handles list requests and switching commands. Every received datagram is logged in a public list
 * before any check is made. A command that opens a transaction stores its reply bytes under the
 * client's port in FAntwortdaten. SendeStueck then sends those bytes in pieces of at most
 * Stueckgroesse bytes, and each acknowledgement (type 2 or 3) carrying an offset brings the piece
 * from that offset. SetzeGeraete should run before a list request so that the list bytes and the
 * device table used by switching commands agree.
 */
#include "emulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <chrono>

namespace nrc::test {

namespace {

// Value expected in bytes 2-3 of a search request and written to the same place in the real
// answer.
constexpr std::uint16_t Code = 38150;

// Reads a big-endian 16-bit value at pos, so the caller must ensure pos + 1 is inside d; bytes
// 0x00 0x04 give 4.
std::uint16_t Lies16(const QByteArray &d, int pos)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[pos]) << 8 | static_cast<std::uint8_t>(d[pos + 1]));
}

// Appends high byte first, so Lies16 reads the value back unchanged.
void Haenge16an(QByteArray &d, std::uint16_t wert)
{
    d.append(static_cast<char>(wert >> 8));
    d.append(static_cast<char>(wert & 0xff));
}

} // namespace

TGeraeteserverEmulator::TGeraeteserverEmulator()
{
    // Port 0 lets the system pick a free port; tests read the chosen ports through Suchport and
    // Befehlsport.
    FSuche.bind(QHostAddress::LocalHost, 0);
    FBefehle.bind(QHostAddress::LocalHost, 0);
    // Both slots run on the thread that owns this object, so nothing is answered unless that
    // thread processes events.
    connect(&FSuche, &QUdpSocket::readyRead, this, &TGeraeteserverEmulator::LiesSuche);
    connect(&FBefehle, &QUdpSocket::readyRead, this, &TGeraeteserverEmulator::LiesBefehl);
}

// Layout: one count byte (cast to char, so it wraps above 255), then per device the NUL-terminated
// name and description, then a 32-byte block with the host address in bytes 0-3, byte 4 set to 1,
// and the key in bytes 10-31. Device "A", "Lader A", "1M1" adds 2 + 8 + 32 = 42 bytes.
QByteArray TGeraeteserverEmulator::BaueListe(const QList<TEmuGeraet> &geraete)
{
    QByteArray daten(1, static_cast<char>(geraete.size()));
    for (const TEmuGeraet &g : geraete) {
        daten += g.Name + '\0' + g.Beschreibung + '\0';
        QByteArray block(32, '\0');
        for (int i = 0; i < 4; ++i)
            block[i] = static_cast<char>(g.Host[static_cast<std::size_t>(i)]);
        block[4] = 0x01; // a status value the tool does not read
        // Replacing exactly as many bytes as are inserted keeps the block at 32 bytes; 10 + 22
        // reaches the end, and a shorter key leaves the remaining bytes zero.
        block.replace(10, qMin<qsizetype>(g.Schluessel.size(), 22), g.Schluessel.left(22));
        daten += block;
    }
    return daten;
}

void TGeraeteserverEmulator::SetzeGeraete(const QList<TEmuGeraet> &geraete)
{
    // Keeps the devices for matching switching commands by name; assigning Listendaten afterwards
    // changes only the list bytes.
    FGeraete = geraete;
    Listendaten = BaueListe(geraete);
}

void TGeraeteserverEmulator::SchreibeZustand(const QString &ordner, const QByteArray &schluessel, int zustand)
{
    // The file name is zustand_ followed by the key, the name the preload shim reads; the state is
    // written as decimal text, and a file that cannot be opened is skipped silently.
    QFile datei(QDir(ordner).filePath(QStringLiteral("zustand_") + QString::fromLatin1(schluessel)));
    if (datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        datei.write(QByteArray::number(zustand));
}

void TGeraeteserverEmulator::LiesSuche()
{
    // Drains every queued datagram, since one readyRead can stand for several.
    while (FSuche.hasPendingDatagrams()) {
        QByteArray d(static_cast<qsizetype>(FSuche.pendingDatagramSize()), '\0');
        QHostAddress von;
        quint16 port = 0;
        FSuche.readDatagram(d.data(), d.size(), &von, &port);
        // Recorded even when the request is ignored below.
        Suchanfragen.append(d);
        // Only requests of at least 4 bytes that start with 4 and Code are answered, and none
        // while SucheBeantworten is false.
        if (!SucheBeantworten || d.size() < 4 || Lies16(d, 0) != 4 || Lies16(d, 2) != Code)
            continue;
        // Decoy answers go out first in list order, so the client has to skip them to reach the
        // real answer.
        for (const QByteArray &andere : std::as_const(VorherigeSuchantworten))
            FSuche.writeDatagram(andere, von, port);
        // 128-byte answer: byte 1 is 2, bytes 2-3 hold Code, bytes 56-61 the hardware address,
        // bytes 66-69 the reported IPv4 address; all other bytes are zero.
        QByteArray antwort(128, '\0');
        antwort[1] = 2;
        antwort[2] = static_cast<char>(Code >> 8);
        antwort[3] = static_cast<char>(Code & 0xff);
        for (int i = 0; i < 6; ++i)
            antwort[56 + i] = static_cast<char>(Hardwareadresse[static_cast<std::size_t>(i)]);
        for (int i = 0; i < 4; ++i)
            antwort[66 + i] = static_cast<char>(GemeldeteAdresse[static_cast<std::size_t>(i)]);
        FSuche.writeDatagram(antwort, von, port);
    }
}

void TGeraeteserverEmulator::SendeStueck(const QHostAddress &an, quint16 port, std::uint16_t typ, int offset)
{
    // operator[] inserts an empty entry for an unknown port, so a stray acknowledgement gets a
    // piece with no data.
    const QByteArray &daten = FAntwortdaten[port];
    // Clamps the remaining bytes to [0, Stueckgroesse]: 127 bytes at offset 100 with size 50 give
    // 27, and an offset past the end gives 0.
    const int laenge = qBound(0, static_cast<int>(daten.size()) - offset, Stueckgroesse);
    QByteArray stueck;
    Haenge16an(stueck, typ);
    // 1 while data remains after this piece, 0 for the last; for 100 + 27 against 127 bytes the
    // test fails, so 0 is sent.
    Haenge16an(stueck, offset + laenge < daten.size() ? 1 : 0);
    // Offset and length travel as 16-bit fields, so larger values are truncated.
    Haenge16an(stueck, static_cast<std::uint16_t>(offset));
    Haenge16an(stueck, static_cast<std::uint16_t>(laenge));
    stueck += daten.mid(offset, laenge);
    FBefehle.writeDatagram(stueck, an, port);
    // The exact copy tests how the client handles repeated pieces.
    if (StueckeDoppelt)
        FBefehle.writeDatagram(stueck, an, port);
}

void TGeraeteserverEmulator::Schalte(const TEmpfangenerBefehl &befehl, bool verbinden, const QHostAddress &an, quint16 port)
{
    // Devices that have no entry in Antworten are answered with Ok.
    const TSchaltantwort antwort = Antworten.value(befehl.Name, TSchaltantwort::Ok);
    // Sends nothing and opens no transaction, so the client waits in vain.
    if (antwort == TSchaltantwort::Stumm)
        return;
    // Marks this port's transaction as not a list, so its closing type-3 acknowledgement is
    // answered even when ListeAbschliessen is false.
    FListe[port] = false;
    // Er is answered with "Error".
    FAntwortdaten[port] = antwort == TSchaltantwort::Ok ? OkText : antwort == TSchaltantwort::Ng ? QByteArray("NG") : QByteArray("Error");
    // A port state is written only for accepted commands and only when a driver folder is set;
    // each device entry with the matching name gets its own write.
    if (antwort == TSchaltantwort::Ok && !TreiberOrdner.isEmpty()) {
        for (const TEmuGeraet &g : std::as_const(FGeraete)) {
            if (g.Name != befehl.Name)
                continue;
            const QString ordner = TreiberOrdner;
            const QByteArray schluessel = g.Schluessel;
            const int zustand = verbinden ? 2 : 0;
            // Captures copies so that a delayed write uses the values from the time of the
            // command; a singleShot with this as context is dropped if the emulator is destroyed
            // first.
            const auto aendern = [this, ordner, schluessel, zustand] {
                SchreibeZustand(ordner, schluessel, zustand);
                // The steady_clock time lets a test compare when the state changed against when
                // the reply arrived.
                LetzteZustandsaenderungMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
            };
            if (ZustandVerzoegerungMs > 0)
                QTimer::singleShot(ZustandVerzoegerungMs, this, aendern);
            else
                aendern();
        }
    }
    // The reply starts as a type-1 piece at offset 0; when there is no delay, the state file has
    // already been written by then.
    SendeStueck(an, port, 1, 0);
}

void TGeraeteserverEmulator::LiesBefehl()
{
    while (FBefehle.hasPendingDatagrams()) {
        QByteArray d(static_cast<qsizetype>(FBefehle.pendingDatagramSize()), '\0');
        QHostAddress von;
        quint16 port = 0;
        FBefehle.readDatagram(d.data(), d.size(), &von, &port);
        // Logged before validation, short packets included.
        Befehlspakete.append(d);
        // Command packets carry the type at 0, an 80-byte text field at 4-83 and an offset at
        // 84-85; anything shorter than 88 bytes is ignored.
        if (d.size() < 88)
            continue;
        const std::uint16_t typ = Lies16(d, 0);
        const int offset = Lies16(d, 84);
        // An acknowledgement of a piece asks for the piece at its offset.
        if (typ == 2) {
            SendeStueck(von, port, 2, offset);
            continue;
        }
        // The closing acknowledgement: for a list transaction it is answered only when
        // ListeAbschliessen is set, otherwise a client waiting for the last packet times out.
        if (typ == 3) {
            if (ListeAbschliessen || !FListe.value(port))
                SendeStueck(von, port, 3, offset);
            continue;
        }
        // The text field; commands are matched by prefix only.
        const QByteArray bereich = d.mid(4, 80);
        if (bereich.startsWith("GET USB_DEVICE_LIST")) {
            if (!ListeBeantworten)
                continue;
            // Each list request restarts this port's transaction with the current Listendaten.
            FAntwortdaten[port] = Listendaten;
            FListe[port] = true;
            SendeStueck(von, port, 1, 0);
            continue;
        }
        // Neither text is a prefix of the other, so at most one matches a packet.
        for (const QByteArray &text : {QByteArray("EXEC SCANNER CONNECT:"), QByteArray("EXEC SCANNER DISCONNECT:")}) {
            if (!bereich.startsWith(text))
                continue;
            TEmpfangenerBefehl befehl;
            befehl.Paket = d;
            befehl.Text = text;
            // After the text come 12 header bytes, then the name up to a NUL; without a NUL the
            // name runs to the end of the field and Nachspann stays empty, otherwise Nachspann is
            // up to 4 bytes starting at the NUL itself.
            befehl.Kopf = bereich.mid(text.size(), 12);
            const QByteArray rest = bereich.mid(text.size() + 12);
            const qsizetype ende = rest.indexOf('\0');
            befehl.Name = rest.left(ende < 0 ? rest.size() : ende);
            befehl.Nachspann = ende < 0 ? QByteArray() : rest.mid(ende, 4);
            Schaltbefehle.append(befehl);
            // Only the CONNECT text sets verbinden to true.
            Schalte(befehl, text.contains("DISCONNECT") == false, von, port);
        }
    }
}

} // namespace nrc::test

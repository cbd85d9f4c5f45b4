#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <array>
#include <cstdint>

// A device server on 127.0.0.1 for tests and benchmarks: answers the search,
// hands out the device list in pieces and answers the switching commands. It
// records every datagram it receives. Lives on the thread that runs its event loop.
namespace nrc::test {

struct TEmuGeraet {
    QByteArray Name;
    QByteArray Beschreibung;
    QByteArray Schluessel;
    std::array<std::uint8_t, 4> Host{}; // 0.0.0.0: free
};

enum class TSchaltantwort { Ok, Ng, Er, Stumm };

struct TEmpfangenerBefehl {
    QByteArray Paket;      // as received
    QByteArray Text;       // command text
    QByteArray Kopf;       // 12-byte connect header (switching commands)
    QByteArray Name;       // device name (switching commands)
    QByteArray Nachspann;  // bytes after the name in a connect command
};

class TGeraeteserverEmulator : public QObject {
    Q_OBJECT
public:
    TGeraeteserverEmulator();

    quint16 Suchport() const { return FSuche.localPort(); }
    quint16 Befehlsport() const { return FBefehle.localPort(); }

    // List data in the server's format built from devices; count byte = number of devices.
    static QByteArray BaueListe(const QList<TEmuGeraet> &geraete);
    void SetzeGeraete(const QList<TEmuGeraet> &geraete);

    // --- behaviour
    std::array<std::uint8_t, 6> Hardwareadresse{0x00, 0x80, 0x92, 0xab, 0xcd, 0xef};
    std::array<std::uint8_t, 4> GemeldeteAdresse{127, 0, 0, 1};
    bool SucheBeantworten = true;
    QList<QByteArray> VorherigeSuchantworten; // sent before the real answer (other products, other servers)
    QByteArray Listendaten;
    int Stueckgroesse = 512;
    bool StueckeDoppelt = false;   // every piece is sent twice
    bool ListeBeantworten = true;
    bool ListeAbschliessen = true; // false: the closing type-3 packet never comes
    QHash<QByteArray, TSchaltantwort> Antworten; // by device name; default Ok
    QByteArray OkText = "ok";
    QString TreiberOrdner;         // set: accepted switching commands write the fake driver's port state
    int ZustandVerzoegerungMs = 0; // delay between the accepted command and the port state change

    // --- what arrived
    QList<QByteArray> Suchanfragen;
    QList<QByteArray> Befehlspakete;      // every datagram on the command port
    QList<TEmpfangenerBefehl> Schaltbefehle;
    qint64 LetzteZustandsaenderungMs = 0; // steady_clock milliseconds

    static void SchreibeZustand(const QString &ordner, const QByteArray &schluessel, int zustand);

private:
    void LiesSuche();
    void LiesBefehl();
    void SendeStueck(const QHostAddress &an, quint16 port, std::uint16_t typ, int offset);
    void Schalte(const TEmpfangenerBefehl &befehl, bool verbinden, const QHostAddress &an, quint16 port);

    QUdpSocket FSuche;
    QUdpSocket FBefehle;
    QList<TEmuGeraet> FGeraete;
    QHash<quint16, QByteArray> FAntwortdaten; // by client port: the data of its open transaction
    QHash<quint16, bool> FListe;              // by client port: that transaction is the device list
};

} // namespace nrc::test

#pragma once

#include "schalten.h"
#include "transaktion.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <optional>
#include <span>

// The UDP side: search socket, device-list channel, send-and-wait. Every object
// here lives on the run's one thread.
namespace nrc {

struct TNetzEinstellungen {
    QHostAddress Suchziel{QHostAddress::Broadcast}; // null: search target unusable, nothing is sent
    quint16 Suchport = 19541;
    quint16 Befehlsport = 19540;

    // NRCONNECTDEV_SEARCH_TARGET, NRCONNECTDEV_SEARCH_PORT, NRCONNECTDEV_COMMAND_PORT.
    static TNetzEinstellungen AusUmgebung();
};

QHostAddress AlsQHostAddress(std::uint32_t netzadresse);

// Sends the search datagram once and reports every valid search answer.
class TSuche : public QObject {
    Q_OBJECT
public:
    explicit TSuche(QObject *parent = nullptr);
    bool Starte(const QHostAddress &ziel, quint16 port);

signals:
    void Antwort(const nrc::TSuchantwort &antwort);

private:
    void Lies();
    QUdpSocket FSocket;
};

// Event-driven "GET USB_DEVICE_LIST" exchange; reports Vollstaendig() once, when
// the server has closed the transaction. No time limit of its own.
class TGeraetelistenKanal : public QObject {
    Q_OBJECT
public:
    TGeraetelistenKanal(const QHostAddress &server, quint16 port, QObject *parent = nullptr);
    void FordereListeAn();
    std::span<const std::uint8_t> Daten() const { return FTransaktion.Daten(); }

signals:
    void Vollstaendig();

private:
    void SendeAnfrage();
    void Lies();

    QHostAddress FServer;
    quint16 FPort;
    QUdpSocket FSocket;
    QTimer FWiederholung;
    TTransaktion FTransaktion{Listendatengroesse};
    int FVersuche = 0;
    bool FGemeldet = false;
};

// Blocking send-and-wait: 4 tries of `versuchMs` each, on a socket of its own.
class TUdpBefehlsweg : public TBefehlsweg {
public:
    TUdpBefehlsweg(const QHostAddress &server, quint16 port, int versuchMs = 1000);
    TAntwort SendeUndWarte(int befehl, std::span<const std::uint8_t> kopf, std::span<const std::uint8_t> parameter) override;

private:
    QHostAddress FServer;
    quint16 FPort;
    int FVersuchMs;
};

// This host's IPv4 address as the server sees it (network order), 0 when unknown.
std::uint32_t LokaleAdresseFuer(std::uint32_t serveradresse);

// The choice behind it: no address gives 0, a single one is taken as it is;
// with several, the local end of the route to the server (`route`, nullopt when
// it cannot be found), else the last of the host's addresses.
std::uint32_t WaehleLokaleAdresse(const QList<QHostAddress> &adressen, const std::function<std::optional<QHostAddress>()> &route);

} // namespace nrc

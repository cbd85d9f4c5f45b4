/*
 * Runs the live server across two threads that share the request queue and FGeraeteLock. On the
 * I/O thread FIo, TVerbindungen accepts localhost clients, splits their bytes into lines and hands
 * each line to Reihe, which queues it. The request thread in Arbeite takes the lines oldest first;
 * Bearbeite picks the charger, marks it FInBenutzung and runs one exchange through its worker, and
 * LasseLos decides whether Antworte passes the answer back to the I/O thread. GeraetWirdEntfernt
 * and the destructor use FSignal and WarteBisFrei to cut a running exchange short before a record
 * or the server goes away.
 */
#include "live/liveserver.h"

#include "charger/befehle.h"
#include "charger/kontext.h"
#include "charger/usbdevice.h"
#include "charger/usbdevicethread.h"
#include "live/liveauftrag.h"
#include "live/livelog.h"
#include "live/livezeilen.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <exception>

namespace corvane {

// The environment value must parse as an integer from 1 to 65535; unset, unparsable, 0, negative
// or larger values all give 6000, so "70000" gives 6000.
quint16 LiveserverPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("CORVANE_LIVE_PORT", &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(6000);
}

// The server socket and the clients; every member function runs on the I/O thread.
class TLiveserver::TVerbindungen final : public QObject {
public:
    explicit TVerbindungen(TLiveserver &server)
        : FServer(server)
    {
        connect(&FTcpServer, &QTcpServer::newConnection, this, &TVerbindungen::NimmVerbindungenAn);
    }

    // Each socket is disconnected from this object before abort(), so a disconnected signal cannot
    // run Entferne, change FClients during this loop and call back into the server.
    ~TVerbindungen() override
    {
        for (const TClient &client : std::as_const(FClients)) {
            client.Socket->disconnect(this);
            client.Socket->abort();
            delete client.Socket;
        }
    }

    // Once the server is listening, later calls return true and keep the bound port. With port 0
    // the system chooses the port, which Port() reads back.
    bool Lausche(quint16 port)
    {
        if (FTcpServer.isListening())
            return true;
        FTcpServer.setListenBacklogSize(20);
        if (FTcpServer.listen(QHostAddress::LocalHost, port))
            return true;
        qCWarning(lcLive) << "cannot listen on port" << port << FTcpServer.errorString();
        return false;
    }

    quint16 Port() const { return FTcpServer.serverPort(); }

    // Answers go to the first client that is still connected.
    void Schreibe(const QByteArray &antwort)
    {
        if (FClients.isEmpty())
            return;
        QTcpSocket *erster = FClients.first().Socket;
        // Past GroessterAusgang (1 MiB) of unsent output the answer is dropped rather than queued,
        // so a client that never reads cannot make this buffer grow without limit.
        if (erster->bytesToWrite() > GroessterAusgang) {
            qCWarning(lcLive) << "the client does not read its answers: one dropped";
            return;
        }
        erster->write(antwort);
    }

private:
    struct TClient {
        QTcpSocket *Socket;
        quint64 Nummer;
        TLiveZeilen Zeilen;
    };

    // Takes every pending connection in one call. Each socket is parented to this object so it is
    // destroyed with it, and gets a number counting up from 1 that is never reused.
    void NimmVerbindungenAn()
    {
        while (QTcpSocket *socket = FTcpServer.nextPendingConnection()) {
            socket->setParent(this);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            const quint64 nummer = ++FLetzteNummer;
            FClients.append({socket, nummer, {}});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Lies(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Entferne(socket); });
            if (FServer.OnClientVerbunden)
                FServer.OnClientVerbunden(int(FClients.size()));
        }
    }

    TClient *Finde(QTcpSocket *socket)
    {
        for (TClient &client : FClients)
            if (client.Socket == socket)
                return &client;
        return nullptr;
    }

    void Lies(QTcpSocket *socket)
    {
        TClient *client = Finde(socket);
        if (!client)
            return;
        const qsizetype verworfen = client->Zeilen.Verworfen();
        for (const QByteArray &zeile : client->Zeilen.Anhaengen(socket->readAll()))
            FServer.Reihe(client->Nummer, zeile);
        if (client->Zeilen.Verworfen() != verworfen)
            qCWarning(lcLive) << "dropping an over-long line from a client";
    }

    void Entferne(QTcpSocket *socket)
    {
        const TClient *client = Finde(socket);
        if (!client)
            return;
        // Copied first because removeIf destroys the entry that `client` points to.
        const quint64 nummer = client->Nummer;
        FClients.removeIf([socket](const TClient &c) { return c.Socket == socket; });
        socket->deleteLater();
        FServer.Getrennt(nummer);
        if (FServer.OnClientGetrennt)
            FServer.OnClientGetrennt(int(FClients.size()));
    }

    TLiveserver &FServer;
    QTcpServer FTcpServer;
    QList<TClient> FClients; // in the order they connected
    quint64 FLetzteNummer = 0;
};

TLiveserver::TLiveserver(TLadegeraetKontext &kontext, TGeraeteSuche suche, quint16 port)
    : FKontext(kontext)
    , FSuche(std::move(suche))
    , FGewuenschterPort(port)
{
    FIo.Ausfuehren([this] { FVerbindungen = new TVerbindungen(*this); });
    FArbeiter = std::thread([this] { Arbeite(); });
}

// The order matters. The connections go first, so Reihe gets no new lines. FEnde and the cleared
// queue stop the request thread after its current line. WarteBisFrei cuts a running exchange short
// so that join() does not wait for it.
TLiveserver::~TLiveserver()
{
    FIo.Ausfuehren([this] {
        delete FVerbindungen;
        FVerbindungen = nullptr;
    });
    {
        std::unique_lock lock(FGeraeteLock);
        FEnde = true;
        FAuftraege.clear();
        FSignal.notify_all();
        if (FInBenutzung)
            WarteBisFrei(lock, FInBenutzung);
    }
    FArbeiter.join();
}

// Binds on the I/O thread and stores the bound port in FPort, or 0 on failure; Aktiv and Port read
// FPort from any thread.
bool TLiveserver::Aktiviere()
{
    bool ok = false;
    quint16 port = 0;
    FIo.Ausfuehren([&] {
        ok = FVerbindungen->Lausche(FGewuenschterPort);
        port = ok ? FVerbindungen->Port() : 0;
    });
    FPort = port;
    return ok;
}

bool TLiveserver::Aktiv() const
{
    return FPort.load() != 0;
}

quint16 TLiveserver::Port() const
{
    const quint16 port = FPort.load();
    return port != 0 ? port : FGewuenschterPort;
}

void TLiveserver::Waehle(TUSBDevice *geraet)
{
    std::lock_guard lock(FGeraeteLock);
    if (!FEntfernt.contains(geraet))
        FKontext.MeridexDevice = geraet;
}

// Putting the record into FEntfernt first makes Bearbeite and Waehle refuse it while this waits.
// compare_exchange clears the selection only if it is still this record, and the entry is taken
// out again at the end.
void TLiveserver::GeraetWirdEntfernt(TUSBDevice *geraet)
{
    if (!geraet)
        return;
    std::unique_lock lock(FGeraeteLock);
    FEntfernt.append(geraet);
    WarteBisFrei(lock, geraet);
    TUSBDevice *gewaehlt = geraet;
    FKontext.MeridexDevice.compare_exchange_strong(gewaehlt, nullptr);
    FEntfernt.removeOne(geraet);
}

void TLiveserver::WarteBisFrei(std::unique_lock<std::mutex> &lock, TUSBDevice *geraet)
{
    // The exchange may wait minutes for a radio module, or still wait for a
    // poll exchange of the same charger to finish. A failure line ends either
    // at once; it is sent again until the request thread has let go, since an
    // exchange that starts later clears the buffer first. The record stays
    // alive meanwhile: its owner is waiting here.
    while (FInBenutzung == geraet) {
        // The lock is dropped while the worker gets the line, because the request thread needs it
        // in LasseLos to clear FInBenutzung.
        lock.unlock();
        geraet->Verbindung().EmpfangeZeile(QLatin1StringView(Abbruchzeile));
        lock.lock();
        FSignal.wait_for(lock, std::chrono::milliseconds(5), [&] { return FInBenutzung != geraet; });
    }
}

// Lines are dropped once shutdown has begun or when 64 are already queued. Bytes map one-to-one to
// characters through Latin-1.
void TLiveserver::Reihe(quint64 client, const QByteArray &zeile)
{
    if (zeile.isEmpty())
        return;
    std::lock_guard lock(FGeraeteLock);
    if (FEnde)
        return;
    if (FAuftraege.size() >= GroessteWarteschlange) {
        qCWarning(lcLive) << "too many requests waiting: one dropped";
        return;
    }
    FAuftraege.push_back({client, QString::fromLatin1(zeile)});
    FSignal.notify_all();
}

// Only queued lines are removed; an exchange already running for this client still finishes.
void TLiveserver::Getrennt(quint64 client)
{
    {
        // Lines of a client that is gone are not executed any more.
        std::lock_guard lock(FGeraeteLock);
        std::erase_if(FAuftraege, [client](const TAnfrage &a) { return a.Client == client; });
    }
    FKontext.MeridexDevice = nullptr;
}

// The lock is released around Bearbeite, so Reihe and GeraetWirdEntfernt are not blocked during a
// long exchange. An exception from one line is logged and the loop goes on.
void TLiveserver::Arbeite()
{
    std::unique_lock lock(FGeraeteLock);
    for (;;) {
        FSignal.wait(lock, [this] { return FEnde || !FAuftraege.empty(); });
        if (FEnde)
            return;
        const QString zeile = std::move(FAuftraege.front().Zeile);
        FAuftraege.pop_front();
        lock.unlock();
        try {
            Bearbeite(zeile);
        } catch (const std::exception &fehler) {
            qCWarning(lcLive) << "request failed:" << fehler.what();
        }
        lock.lock();
    }
}

// A known serial moves the selection first. The request is then refused if there is no selected
// record, the record is being removed, shutdown has begun, the request is empty or it is a control
// line. FInBenutzung is set before the lock is released.
void TLiveserver::Bearbeite(const QString &zeile)
{
    const TLiveZeile teile = ZerlegeLiveZeile(zeile);
    TUSBDevice *geraet = nullptr;
    {
        std::lock_guard lock(FGeraeteLock);
        if (teile.MitSeriennummer) {
            // An unknown serial keeps the selection as it was.
            TUSBDevice *gefunden = FSuche ? FSuche(teile.Seriennummer) : nullptr;
            if (gefunden && !FEntfernt.contains(gefunden))
                FKontext.MeridexDevice = gefunden;
        }
        geraet = FKontext.MeridexDevice.load();
        if (!geraet || FEntfernt.contains(geraet) || FEnde)
            return;
        if (teile.Anfrage.isEmpty())
            return;
        if (IstSteuerzeile(teile.Anfrage)) {
            qCWarning(lcLive) << "refusing a control line from a client";
            return;
        }
        FInBenutzung = geraet;
    }

    bool beantwortet = false;
    QString antwort;
    try {
        const TLiveBefehl befehl = LiveBefehl(geraet->Art(), teile.Anfrage);
        TUSBDeviceThread &worker = geraet->Verbindung();
        // The answer as this exchange left it: a poll or a lamp test of
        // another thread may start its own exchange right after.
        const Abgleich ergebnis = worker.Austausch(befehl.Befehl, true, befehl.Zeitlimit, antwort);
        beantwortet = ergebnis == Abgleich::Angenommen || ergebnis == Abgleich::Fehlerzeile;
    } catch (...) {
        // The record is let go before the exception is passed on, so a waiting GeraetWirdEntfernt
        // is woken and Arbeite logs the exception.
        LasseLos(false);
        throw;
    }
    if (LasseLos(beantwortet))
        Antworte(antwort.toLatin1());
}

// notify_all wakes a WarteBisFrei that is waiting for this record.
bool TLiveserver::LasseLos(bool beantwortet)
{
    std::lock_guard lock(FGeraeteLock);
    // An answer cut short because the record goes away is not a charger's answer.
    const bool senden = beantwortet && !FEntfernt.contains(FInBenutzung) && !FEnde;
    FInBenutzung = nullptr;
    FSignal.notify_all();
    return senden;
}

// Socket writes happen only on the I/O thread; FVerbindungen is null once the destructor has
// deleted it.
void TLiveserver::Antworte(const QByteArray &antwort)
{
    FIo.Einreihen([this, antwort] {
        if (FVerbindungen)
            FVerbindungen->Schreibe(antwort);
    });
}

} // namespace corvane

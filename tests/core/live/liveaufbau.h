#pragma once

#include "charger/kontext.h"
#include "charger/uhr.h"
#include "charger/usbdevice.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testbruecke.h"
#include "fixtures/testuhr.h"
#include "live/liveserver.h"

#include <QHash>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <mutex>
#include <vector>

namespace corvane::test {

// Charger records behind an in-memory bridge, listed for the live server's
// lookup, and a live server on a free loopback port. Chargers are scripted
// before the first request; the bridge answers on the requesting thread.
struct LiveAufbau {
    explicit LiveAufbau(std::unique_ptr<TUhr> uhr = std::make_unique<TTestUhr>())
        : Uhr(std::move(uhr))
    {
        Kontext.PollThreadsStarten = false;
        Kontext.ReinitDatei = Umgebung.datei(QStringLiteral("Reinit"));
        Bruecke.Antwort = [this](const QString &serial, const QString &zeile) {
            const auto geraet = Geraete.constFind(serial);
            return geraet == Geraete.constEnd() ? QStringList() : (*geraet)(zeile);
        };
    }

    ~LiveAufbau()
    {
        Server.reset();
        Kontext.MeridexDevice = nullptr;
    }

    TUSBDevice *Neu(const QString &bezeichnung, const QString &serial, const QHash<QString, QString> &daten)
    {
        Geraete[serial].Daten = daten;
        auto geraet = std::make_unique<TUSBDevice>(bezeichnung, Kontext);
        geraet->SetzeSerienNummer(serial);
        std::lock_guard lock(ListenLock);
        Liste.push_back(std::move(geraet));
        return Liste.back().get();
    }

    // The owner's side of a removal: out of the list, tell the server, delete.
    void Entferne(TUSBDevice *geraet)
    {
        std::unique_ptr<TUSBDevice> weg;
        {
            std::lock_guard lock(ListenLock);
            for (auto &eintrag : Liste)
                if (eintrag.get() == geraet)
                    weg = std::move(eintrag);
            std::erase(Liste, nullptr);
        }
        Server->GeraetWirdEntfernt(geraet);
        weg.reset();
    }

    TUSBDevice *Suche(const QString &serial)
    {
        std::lock_guard lock(ListenLock);
        for (const auto &geraet : Liste)
            if (geraet->SerienNummer() == serial)
                return geraet.get();
        return nullptr;
    }

    // Connects a client; false when the server does not take it.
    bool Verbinde(QTcpSocket &client)
    {
        client.connectToHost(QHostAddress::LocalHost, Server->Port());
        return client.waitForConnected(10'000);
    }

    TempUmgebung Umgebung;
    std::unique_ptr<TUhr> Uhr;
    TTestBruecke Bruecke;
    TLadegeraetKontext Kontext{*Uhr, Bruecke};
    QHash<QString, TTestLadegeraet> Geraete; // by serial; fixed before the first request
    std::mutex ListenLock;                   // guards Liste
    std::vector<std::unique_ptr<TUSBDevice>> Liste;
    std::unique_ptr<TLiveserver> Server =
        std::make_unique<TLiveserver>(Kontext, [this](const QString &serial) { return Suche(serial); }, 0);
};

// Reads one line (up to LF) from `client`, waiting up to 10 s.
inline QByteArray LiesZeile(QTcpSocket &client)
{
    for (int i = 0; i < 100 && !client.canReadLine(); ++i)
        client.waitForReadyRead(100);
    return client.canReadLine() ? client.readLine() : QByteArray();
}

} // namespace corvane::test

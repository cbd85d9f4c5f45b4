#pragma once

#include "befehlszeile.h"
#include "netz.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <span>

namespace nrc {

// Processes the complete device list (blocking) and returns the result code. The
// configuration carries the hardware address learnt from the search answer.
using TListenverarbeitung = std::function<int(std::span<const std::uint8_t> daten, const TLaufKonfiguration &konfig)>;

// The event flow of one run: search (unless the hardware address is known),
// request the list, process it; one guard timer gives each awaited answer a fresh
// `waechterzeit`. Emits Beendet exactly once. Lives on the thread that runs its event loop.
class TConnectDev : public QObject {
    Q_OBJECT
public:
    TConnectDev(const TLaufKonfiguration &konfig, const TNetzEinstellungen &netz, TListenverarbeitung verarbeitung,
                std::chrono::milliseconds waechterzeit = std::chrono::seconds(10), QObject *parent = nullptr);

    // The start of the run; call from the running event loop.
    void Starte();
    int Ergebnis() const { return FErgebnis; }

signals:
    void Beendet(int ergebnis);

private:
    void StarteSuche();
    void Suchantwort(const TSuchantwort &antwort);
    void FordereListeAn();
    void ListeVollstaendig();
    void Zeitueberschreitung();
    void Beende(int ergebnis);

    TLaufKonfiguration FKonfig;
    TNetzEinstellungen FNetz;
    TListenverarbeitung FVerarbeitung;
    QTimer FWaechter;
    TSuche *FSuche = nullptr;              // child; released with deleteLater
    TGeraetelistenKanal *FKanal = nullptr; // child; released with deleteLater
    int FErgebnis = 0;
    bool FBeendet = false;
};

} // namespace nrc

#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QWidget;

namespace corvane {

class TKachelUmgebung;
class TUSBDevice;
class TdeviceFrame;

// The tiles of all chargers: per charger an overview tile and a group tile,
// created together. Both lists are in creation order and the n-th overview
// tile belongs with the n-th group tile. The tiles are widgets of the main
// window; a deleted charger's tiles leave both lists and are destroyed at
// once, so no walk of the lists reaches a tile without its charger.
// Main thread.
class TFrameVerwalter {
public:
    // `abstellplatz`: the hidden widget new tiles start in until they get their page.
    TFrameVerwalter(TKachelUmgebung &umgebung, QWidget &abstellplatz);
    ~TFrameVerwalter();

    QList<TdeviceFrame *> FrameList;   // overview tiles
    QList<TdeviceFrame *> GruppenList; // group tiles

    // Creates the pair for `AUSBDevice`, group tile first, and returns the
    // overview tile; the caller gives it its page.
    TdeviceFrame *CreateFrame(TUSBDevice *AUSBDevice, bool angemeldet);
    // Whether an overview tile shows a charger with this serial (exactly).
    bool ExistiertUSBDevice(const TUSBDevice *AUSBDevice) const;
    // The overview tile of this very charger object, or null.
    TdeviceFrame *GetFrame(const TUSBDevice *AUSBDevice) const;
    // The pair of `uebersicht` leaves both lists and its pages and is destroyed.
    void Entferne(TdeviceFrame *uebersicht);

    // "Deviceframe" + the smallest number no tile has; empty when all are taken.
    QString ErmittleFreienNamen() const;

private:
    TdeviceFrame *ErzeugeKachel(TUSBDevice *geraet, bool angemeldet, bool gruppe);

    TKachelUmgebung &FUmgebung;
    QWidget &FAbstellplatz;
    QSet<QString> FNamen;
    QHash<const TUSBDevice *, TdeviceFrame *> FNachGeraet;
};

} // namespace corvane

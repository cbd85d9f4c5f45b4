#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace corvane {

class TUSBDevice;

// The six battery-group queues: for each group the serial numbers of its
// ready chargers, the one ready longest first, without duplicates. They are
// not stored. Main thread only.
class TRanqueue {
public:
    static constexpr int AnzahlGruppen = 6;

    // A charger's battery is ready: append it to its group's queue.
    void AddCharger2RanqueueList(const TUSBDevice &Charger);
    // Its battery is no longer ready: take it out of its group's queue.
    void RemoveChargerFromRanqueueList(const TUSBDevice &Charger);
    // A charger got a new serial: it keeps its place in its queue.
    void ErsetzeSeriennummer(const QString &alt, const QString &neu);

    // The queue of group 1-6; empty for any other number.
    QStringList Warteschlange(int gruppe) const;
    // Serial number at the head of group 1-6; empty when none.
    QString Kopf(int gruppe) const;

    // Called with the group number whenever the head of a queue changes.
    std::function<void(int gruppe)> OnKopfGeaendert;

private:
    static bool IstGruppe(int gruppe) { return gruppe >= 1 && gruppe <= AnzahlGruppen; }
    void MeldeKopf(int gruppe, const QString &vorher);

    std::array<QStringList, AnzahlGruppen> FSchlangen;
};

// The page's grid for `gruppenInBenutzung` groups in use: rows, columns and
// the point size of the battery name.
struct TRanqueueRaster {
    int Zeilen;
    int Spalten;
    int Schriftgroesse;
};
TRanqueueRaster RanqueueRaster(int gruppenInBenutzung);

// The groups 1-6 that at least one of `batteriegruppen` names, ascending.
QList<int> GruppenInBenutzung(const QList<int> &batteriegruppen);

} // namespace corvane

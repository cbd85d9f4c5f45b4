#pragma once

#include "history/verlaufsleser.h"

#include <QAbstractTableModel>

namespace corvane {

// A list of the history window, filled from one loaded period. Texts go
// through the catalogue when they are shown; Uebersetze() after a language
// change makes the views ask again. Main thread.
class TVerlaufsliste : public QAbstractTableModel {
public:
    // `spalten`: the German column titles, a static table.
    TVerlaufsliste(const char *const *spalten, int anzahl, QObject *eltern);
    void Uebersetze();

    int rowCount(const QModelIndex &eltern = {}) const override { return eltern.isValid() ? 0 : Zeilen(); }
    int columnCount(const QModelIndex &eltern = {}) const override { return eltern.isValid() ? 0 : FAnzahl; }
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle = Qt::DisplayRole) const override;

protected:
    virtual int Zeilen() const = 0;

private:
    const char *const *FSpalten;
    int FAnzahl;
};

class TZyklenModell final : public TVerlaufsliste {
public:
    enum TSpalte { Beginn, Ende, Dauer, Energie, Ergebnis };

    explicit TZyklenModell(QObject *eltern = nullptr);
    void Setze(const TVerlaufsdaten &daten);
    QVariant data(const QModelIndex &index, int rolle = Qt::DisplayRole) const override;

protected:
    int Zeilen() const override { return int(FZyklen.size()); }

private:
    QList<TVerlaufsZyklus> FZyklen;
};

class TEreignisModell final : public TVerlaufsliste {
public:
    enum TSpalte { Zeit, Ereignis, Wert };

    explicit TEreignisModell(QObject *eltern = nullptr);
    void Setze(const TVerlaufsdaten &daten);
    QVariant data(const QModelIndex &index, int rolle = Qt::DisplayRole) const override;

protected:
    int Zeilen() const override { return int(FEreignisse.size()); }

private:
    QList<TVerlaufsEreignis> FEreignisse;
    TUSBKind FArt = TUnknown;
    int FSoftwareversion = 0;
};

// Local time as the window shows it: "13.12.2026 08:00:00".
QString Zeitanzeige(qint64 ms);
// A duration as hours, minutes and seconds: "31:05:00".
QString Daueranzeige(qint64 ms);

} // namespace corvane

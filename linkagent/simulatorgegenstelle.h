#pragma once

#include "gegenstelle.h"
#include "ladegeraetsimulator.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace linkagent {

// The built-in charger simulator as the bridge's charger side. Watches the
// bus file about once a second: changed faults apply at once, an entry that
// disappears makes the charger fall silent like an unplugged adapter.
class TSimulatorGegenstelle : public TGegenstelle {
    Q_OBJECT
public:
    TSimulatorGegenstelle(const QString &busDatei, const TSimulatorEinstellungen &einstellungen,
                          QObject *parent = nullptr);

    void Anfrage(const QByteArray &zeile, int erlaubteMs) override;
    void SchliessePort() override;
    void OeffnePort() override;
    void Suche() override;
    void ProgrammiereSeriennummer(const QByteArray &steuerzeile) override;

private:
    void PruefeDatei(bool erzwingen);
    void Zustellen(const TSimAntwort &antwort);
    void MerkeDateistand();

    QString FBusDatei;
    QElapsedTimer FUhr;
    TLadegeraetSimulator FSimulator;
    bool FAngeschlossen = true;
    QDateTime FDateiZeit;
    qint64 FDateiGroesse = -1;
    QTimer FDateiTimer;
};

// Renames the adapter `alt` of the bus file to `neu` (written atomically).
bool BenenneAdapterUm(const QString &busDatei, const QString &alt, const QString &neu);

} // namespace linkagent

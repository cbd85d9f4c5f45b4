#pragma once

#include "admin/gtform.h"
#include "history/verlaufsleser.h"
#include "history/verlaufsmodelle.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace corvane {

class TLaderaum;
class TVerlaufsdiagramm;

// The charge history of one charger: voltage, current and temperature of a
// chosen period with the charge phases as bands, the list of charge cycles
// and of events, and "Exportieren" to CSV. Reading and exporting run on a
// worker thread; the UI thread only takes the result. Main thread.
class TVerlaufsfenster final : public TGTForm<QDialog> {
    Q_OBJECT
public:
    // `datei`: the history database; `name`: the user's name of the charger (may be empty).
    TVerlaufsfenster(const QString &datei, const QString &seriennummer, const QString &name,
                     QWidget *eltern = nullptr);

    // Reads [von, bis) (ms UTC); Geladen() follows. A newer request wins.
    void Lade(qint64 von, qint64 bis);
    bool Laedt() const { return FLaedt; }
    const TVerlaufsdaten &Daten() const { return FDaten; }

    // The file "Exportieren" writes to; empty cancels. Default: a file dialog.
    std::function<QString()> FrageExportdatei;

    QComboBox *ComboBoxZeitraum;
    QDateTimeEdit *DateTimeEditVon;
    QDateTimeEdit *DateTimeEditBis;
    QPushButton *ButtonAnzeigen;
    TVerlaufsdiagramm *Diagramm;
    QTabWidget *Reiter;
    QTableView *TabelleZyklen;
    QTableView *TabelleEreignisse;
    QLabel *LabelStatus;
    QPushButton *ButtonExportieren;
    QPushButton *ButtonSchliessen;

signals:
    void Geladen();
    void Exportiert(bool erfolg);

protected:
    void UebersetzeTexte() override;

private:
    void ZeitraumGewaehlt(int index);
    void Anzeigen();
    void Uebernehme(quint64 nummer, const TVerlaufsdaten &daten);
    void Exportieren();
    void ZeigeStatus();

    QString FDatei;
    QString FSeriennummer;
    QString FName;
    TVerlaufsdaten FDaten;
    TZyklenModell FZyklen;
    TEreignisModell FEreignisse;
    QList<QLabel *> FLegende;
    quint64 FLadenummer = 0;
    bool FLaedt = false;
    QString FExportStatus;
};

// Opens the history window of a charger (or raises the one already open),
// not modal, deleted when closed. For the tile menu and the management dialog.
void ZeigeVerlauf(QWidget *eltern, TLaderaum &laderaum, const QString &seriennummer);

} // namespace corvane

#pragma once

#include <QFrame>
#include <QLabel>

namespace corvane {

class TUSBDevice;

// A label whose font shrinks below its designed point size when the text
// would not fit its cell (the designed 320 pt name only fits a very large
// screen); never larger than designed.
class TEinpassendesLabel final : public QLabel {
public:
    explicit TEinpassendesLabel(QWidget *parent = nullptr);
    void SetzePunktgroesse(int punkte);
    int Punktgroesse() const { return FPunkte; }
    void SetzeText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void Einpassen();
    int FPunkte = 140;
};

// The panel of one battery group on the Ranqueue page: the group's name, the
// battery to take next and since when its charge is finished, on the group's
// colour. Main thread.
class TRanqueueFrame final : public QFrame {
public:
    TRanqueueFrame(int gruppenNummer, const QString &name, const QColor &farbe, int punktgroesse,
                   QWidget *parent = nullptr);

    // The charger whose battery is next, or null for the placeholders.
    void SetzeUSBDevice(const TUSBDevice *geraet);

    int GruppenNummer;
    QLabel *Labelbatteriegruppe;
    TEinpassendesLabel *Labelbatterie;
    QLabel *Labelbeendetseit;
};

} // namespace corvane

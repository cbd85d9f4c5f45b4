#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>

class QMenu;
class QAction;

namespace corvane {

// A colour button: shows its colour; a click drops down a palette of the
// named colours and an entry "&Other" for any colour (the colour dialog).
// The colour is kept in the stored form (0x00BBGGRR or a system colour), so a
// colour nobody touched goes back exactly as it came. Main thread.
class TFarbButton : public QPushButton {
    Q_OBJECT
public:
    // Asks for a free colour, starting from the current one; an invalid colour
    // means cancelled.
    using TFarbauswahl = std::function<QColor(QWidget *eltern, const QColor &bisher)>;

    explicit TFarbButton(QWidget *eltern = nullptr);

    quint32 Farbe() const { return FFarbe; }
    void SetzeFarbe(quint32 farbe);
    // Default: QColorDialog.
    void SetzeFarbauswahl(TFarbauswahl auswahl) { FFarbauswahl = std::move(auswahl); }

    QMenu *Palette() const { return FPalette; }
    QAction *Andere() const { return FAndere; }

    QSize sizeHint() const override;

signals:
    void FarbeGeaendert(quint32 farbe);

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void Aufklappen();
    void AndereFarbe();
    void UebersetzeTexte();

    quint32 FFarbe = 0;
    QMenu *FPalette;
    QAction *FAndere;
    TFarbauswahl FFarbauswahl;
};

} // namespace corvane

#pragma once

#include <QScrollArea>

#include <functional>

namespace corvane {

// The scroll box of a page: its content holds the tiles at their stored
// positions, in content coordinates, so a tile's position already includes
// the scroll offsets. The content grows with the tiles (always at least the
// visible area, with room to scroll to the farthest tile) instead of the
// fixed 100000 x 100000 range of the design, which only scrolled into empty
// space. Main thread.
class TScrollBox final : public QScrollArea {
public:
    explicit TScrollBox(QWidget *parent = nullptr);

    // The widget the tiles live in.
    QWidget *Inhalt() const { return widget(); }

    // Background colour in the stored form (0x00BBGGRR or a system colour).
    void SetzeFarbe(quint32 farbe);
    quint32 Farbe() const { return FFarbe; }

    // Number of tiles (visible or hidden) in the content.
    int AnzahlKacheln() const;

    // A right click on the box itself (a tile shows its own menu) asks the
    // window for the page menu; unset, the click passes on.
    std::function<void(TScrollBox &box, const QPoint &globalPos)> OnKontextmenue;

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool eventFilter(QObject *objekt, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void PasseInhaltAn();
    void PlaneAnpassung();

    quint32 FFarbe;
    bool FAnpassungGeplant = false;
};

} // namespace corvane

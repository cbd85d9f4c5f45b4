#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QRubberBand;

namespace corvane {

// The arrangement tool of the main window and the designer: selects, moves,
// resizes and aligns the direct children ("controls") of one surface with the
// mouse and the keyboard.
//
// While active it watches the mouse and key events of the surface and of every
// descendant, also those added later, through event filters; inactive it
// leaves them alone. It draws its selection handles on a transparent overlay
// child of the surface that lets every mouse event through. It never draws a
// grid and never changes a control's geometry except by a move or resize that
// the user (or Ausrichten) asked for.
//
// Mouse: a press on a control selects it (Shift or Ctrl toggles it in the
// selection) and a drag (from 3 px on) moves the whole selection; with
// snapping on, the dragged control's top-left lands on the grid and the others
// keep their offsets. Controls may be moved beyond the surface's rectangle. A
// press on the empty surface unselects (unless Shift or Ctrl is held) and
// draws a rubber band that selects every control it touches. Dragging a handle
// resizes its control, only where the owner allows it. A right press on a
// control selects it and asks the owner for its menu (OnKontextmenue).
// Presses, releases and double clicks on controls go no further while active;
// windows below the surface (a control's popup menu) are left alone. A
// control that is hidden, deleted or taken off the surface leaves the selection.
// Keys (while a control is selected): arrows move by one grid step, with Ctrl
// by one pixel; Shift+arrows resize by the same steps; Escape unselects. Tab
// and everything else pass on.
//
// Main (UI) thread only: every function, every signal, both hooks. No locks.
class TAnordner : public QObject {
    Q_OBJECT
public:
    enum class TAusrichtung { Links, Rechts, Oben, Unten, VertikalZentriert, HorizontalZentriert };
    Q_ENUM(TAusrichtung)

    explicit TAnordner(QObject *parent = nullptr);
    ~TAnordner() override;

    // Starts on `flaeche` (after leaving a previous surface); nullptr deactivates.
    void Aktiviere(QWidget *flaeche);
    // Removes the event filters, clears the selection and hides the handles.
    void Deaktiviere();
    bool Aktiv() const { return !FFlaeche.isNull(); }
    QWidget *Flaeche() const { return FFlaeche; }

    // Square grid in pixels (at least 1; default 8). Arrow keys move by it;
    // with snapping on, mouse moves and mouse resizes land on it.
    void SetzeRaster(int schritt);
    int Raster() const { return FRaster; }
    // Snapping to the grid (default off).
    void SetzeEinrasten(bool einrasten) { FEinrasten = einrasten; }
    bool Einrasten() const { return FEinrasten; }
    // Whether dragging a handle resizes (default off). The handles are drawn
    // navy when they resize and grey when they only show the selection.
    void SetzeMausGroessenaenderung(bool erlaubt);
    bool MausGroessenaenderung() const { return FMausGroessenaenderung; }
    // No resize by mouse or key makes a control smaller than this (default 10 x 5).
    void SetzeMindestgroesse(QSize groesse) { FMindestgroesse = groesse; }
    QSize Mindestgroesse() const { return FMindestgroesse; }

    // Asked on every press with the widget under the mouse (the surface or one
    // of its descendants), and by the rubber band for every control it touches:
    // returns the control the action handles, or nullptr for none (a press then
    // acts as one on the empty surface). A result that is not a direct child of
    // the surface counts as none. Unset: KindDerFlaeche.
    std::function<QWidget *(QWidget *unterDerMaus)> OnHandlingMouseInformation;
    // A right press on a control (selected by that press if it was not) asks
    // the owner to show the control's menu at `globalPos`.
    std::function<void(QWidget *control, const QPoint &globalPos)> OnKontextmenue;

    // The direct child of the surface that holds `w` (w itself if it is one),
    // nullptr for the surface, for a widget outside it and for the tool's own
    // overlay and rubber band.
    QWidget *KindDerFlaeche(QWidget *w) const;

    // Selection in selection order; the first is the reference of most alignments.
    QList<QWidget *> Auswahl() const { return FAuswahl; }
    // Selects `control` (a direct child of the surface; anything else is
    // ignored), alone or added at the end.
    void Waehle(QWidget *control, bool hinzufuegen);
    void AlleAbwaehlen();

    // Moves the selected controls so that the chosen coordinate equals that of
    // the reference control: the leftmost selected one for HorizontalZentriert,
    // the first selected one otherwise. Centres are left + width / 2 and
    // top + height / 2, rounded down. No selection: nothing moves.
    void Ausrichten(TAusrichtung ausrichtung);

signals:
    // After a move by mouse, key or alignment ended, with the controls it moved.
    void Verschoben(const QList<QWidget *> &controls);
    // After a resize by mouse or key ended.
    void GroesseGeaendert(QWidget *control);
    // Whenever the selection changed.
    void AuswahlGeaendert();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class TModus { Nichts, Bereit, Ziehen, Gummiband, Groesse };
    // A handle: which edges of its control it drags.
    struct TGriff {
        QWidget *Control = nullptr;
        bool Links = false, Rechts = false, Oben = false, Unten = false;
    };

    bool IstEigenes(const QObject *o) const;
    bool ImBereich(const QWidget *w) const;
    void Beobachte(QWidget *w);
    void BeobachteNicht(QWidget *w);
    QWidget *Behandelt(QWidget *unterDerMaus) const;
    int Eingerastet(int wert) const;
    QSize Mindestens(const QWidget *control) const;
    QPoint AufFlaeche(QWidget *empfaenger, QPointF lokal) const;

    bool Druecken(QWidget *empfaenger, QMouseEvent *e);
    bool Bewegen(QWidget *empfaenger, QMouseEvent *e);
    bool Loslassen(QWidget *empfaenger, QMouseEvent *e);
    bool Taste(QKeyEvent *e);
    void ZieheAuswahl(QPoint aufFlaeche);
    void ZieheGriff(QPoint aufFlaeche);
    bool GriffUnter(QPoint aufFlaeche, TGriff &griff) const;
    void GummibandAuswaehlen(const QRect &band);
    void Entferne(QObject *control);
    void AktualisiereAnfasser();
    void Beenden();

    QPointer<QWidget> FFlaeche;
    QPointer<QWidget> FAnfasser; // the overlay with the handles
    QPointer<QRubberBand> FGummiband;
    QMetaObject::Connection FFlaecheWeg;

    QList<QWidget *> FAuswahl;
    int FRaster = 8;
    bool FEinrasten = false;
    bool FMausGroessenaenderung = false;
    QSize FMindestgroesse{10, 5};

    // The mouse action in progress, from a press to its release.
    TModus FModus = TModus::Nichts;
    QPoint FDruckpunkt; // on the surface
    QWidget *FGezogen = nullptr; // the control whose top-left snaps while dragging
    QList<QPoint> FStartpositionen; // of FAuswahl at the press
    TGriff FGriff;
    QRect FStartgeometrie; // of FGriff.Control at the press
    bool FBewegt = false;
    // Set while the tool moves controls itself, so that their move events do
    // not redraw the handles once per control.
    bool FSammeln = false;
};

} // namespace corvane

#pragma once

#include "admin/gtform.h"
#include "charger/ampelanzeige.h"
#include "charger/anzeigewerte.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <array>
#include <functional>

class QLabel;

namespace corvane {

class TKachelUmgebung;
class TUSBDevice;

// The panel that carries a tile's picture and labels and shows the traffic
// light: as its background, or as a frame ten pixels wide.
class TLadegeraetepanel final : public QWidget {
public:
    explicit TLadegeraetepanel(QWidget *parent);

    void SetzeFarbe(const QColor &farbe);
    QColor Farbe() const { return FFarbe; }
    void SetzeRahmenfarbe(const QColor &farbe);
    QColor Rahmenfarbe() const { return FRahmenfarbe; }
    void SetzeRahmenbreite(int breite);
    int Rahmenbreite() const { return FRahmenbreite; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor FFarbe;
    QColor FRahmenfarbe;
    int FRahmenbreite = 0;
};

// The tile of one charger. Every charger has two: the overview tile, which
// knows its group tile through Gruppenkopie, and the group tile, whose
// Gruppenkopie is null. The tile shows the record it is given and lays itself
// out by the record's overview or group layout. Main thread.
class TdeviceFrame final : public TGTForm<QFrame> {
    Q_OBJECT
public:
    // The thirteen labels, in the order of the layout record's entries.
    enum TBeschriftung {
        Bezeichnung, Bezeichnung2, Gruppe, LetzterKontakt, Strom, Spannung, Temperatur, Ladezeit,
        Betriebszeit, Zustand, Nenndaten, Seriennummer, Softwareversion, AnzahlBeschriftungen
    };

    TdeviceFrame(TKachelUmgebung &umgebung, QWidget *parent = nullptr);

    // The whole update from the charger: picture, texts, colour, layout. The
    // overview tile updates its group tile first. Null does nothing. A tile
    // out of sight while its window shows (a group tile on a page not shown)
    // leaves its texts until it comes into sight.
    void SetzeUSBDevice(TUSBDevice *Value);
    TUSBDevice *USBDevice() const { return fUSBDevice; }
    // Placeholders and silver: nothing measured to show.
    void Reset();
    // -1: no state to show.
    void SetzeAmpelzustand(int Value);
    int Ampelzustand() const { return FAmpel.Ampelzustand(); }
    // Takes effect at the next SetzeAmpelzustand.
    void SetzeDrawRahmen(bool Value) { fDrawRahmen = Value; }
    bool DrawRahmen() const { return fDrawRahmen; }

    bool IsGruppenFrame() const { return Gruppenkopie == nullptr; }
    // The group tile of an overview tile; null in a group tile. Not owned.
    TdeviceFrame *Gruppenkopie = nullptr;

    // "Eigenschaften", "Designer" and "Ladegeraet loeschen" follow the login.
    void SetzeAdminmenues(bool aktiv) { FAdminmenues = aktiv; }
    bool Adminmenues() const { return FAdminmenues; }

    // Asks, then deletes the charger through the main window.
    void DeleteMe();
    // The charger is being deleted: forget it, so nothing reaches it any more
    // (an open dialog of the tile closes on Abgekoppelt).
    void Abkoppeln();

    // "Eigenschaften": the properties dialog; when confirmed the tile shows
    // the new data, the settings are saved and a changed user group moves the
    // group tile to its page.
    void ModifySettings();
    // "Designer": the designer on this tile's layout; when confirmed the
    // layout (and with its options the other tile's and the group's) is
    // taken over, shown and saved.
    void OeffneDesigner();

    // Tests and the screenshots read what is shown.
    QLabel *Beschriftung(TBeschriftung welche) const { return FLabels[size_t(welche)]; }
    TLadegeraetepanel *Panel() const { return FPanel; }
    QLabel *Bild() const { return FBild; }
    QString AktuellesBild() const { return IsGruppenFrame() ? AktuellesBildGruppe : AktuellesBild_; }
    // Builds the context menu as it opens (also for tests).
    QMenu *ErzeugeMenue();
    // Pops the context menu up at `globalPos`; it deletes itself when closed.
    void ZeigeMenue(const QPoint &globalPos);

signals:
    void Abgekoppelt();

protected:
    void UebersetzeTexte() override;
    void moveEvent(QMoveEvent *e) override;
    // A tile that comes into sight writes the texts it left out.
    void showEvent(QShowEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void SetzeBild(const TUSBDevice &geraet);
    void SetzeText(TBeschriftung welche, const QString &text);
    // Size to the text; a transparent label of one line reaches to the panel's edge.
    void PasseGroesseAn(TBeschriftung welche);
    void SetzeLabelLayout(TBeschriftung welche, const TAnzeigeInformationen &eintrag);
    void SetzeLayout(const TAngezeigteWerte &werte);
    // Every text of the labels; `messwerte`: the charger is present and has answered.
    void SchreibeTexte(const TUSBDevice &geraet, bool messwerte);
    void SetzeMesswerte(const TUSBDevice &geraet);
    QWidget *DialogEltern();
    void SetzePlatzhalter();
    // Hidden (another page, or none) while the window shows.
    bool AusserSicht() const;

    TKachelUmgebung &FUmgebung;
    TUSBDevice *fUSBDevice = nullptr;
    TAmpelanzeige FAmpel;
    bool fDrawRahmen = false;
    bool FAdminmenues = false;
    QString AktuellesBild_;
    QString AktuellesBildGruppe;

    TLadegeraetepanel *FPanel;
    QLabel *FBild;
    std::array<QLabel *, AnzahlBeschriftungen> FLabels{};
    // The font text last applied to each label (empty: its design font).
    std::array<QString, AnzahlBeschriftungen> FSchriftarten;
    // Texts left out while out of sight.
    bool FTexteVeraltet = false;
};

} // namespace corvane

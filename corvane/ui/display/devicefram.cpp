/*
 * Draws the tile of one charger: a coloured panel carrying a picture and thirteen labels, laid out
 * from the charger's overview or group layout record. SetzeUSBDevice drives each update. It sets
 * the picture, then the traffic-light colour through TAmpelanzeige and the panel, then the texts
 * through SetzeText and PasseGroesseAn, and finally the geometry through SetzeLayout. An overview
 * tile forwards every update to its group tile via Gruppenkopie, and whether a tile is the group
 * one is read from that pointer alone. Moves write the position back into the charger. The context
 * menu opens the properties and designer dialogs, which can open each other and guard against the
 * tile being deleted meanwhile.
 */
#include "display/devicefram.h"

#include "charger/usbdevice.h"
#include "display/ampeltestmenue.h"
#include "display/bildspeicher.h"
#include "display/designfenster.h"
#include "display/formsettings.h"
#include "display/farben.h"
#include "display/kachelumgebung.h"
#include "display/schrift.h"
#include "util/uebersetzung.h"
#include "util/utils.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace corvane {

namespace {

// The record's entry for each label, in label order.
constexpr TAnzeigeInformationen TAngezeigteWerte::*Eintraege[TdeviceFrame::AnzahlBeschriftungen] = {
    &TAngezeigteWerte::Name,         &TAngezeigteWerte::Name2,    &TAngezeigteWerte::Gruppe,
    &TAngezeigteWerte::LetzterKontakt, &TAngezeigteWerte::Strom,  &TAngezeigteWerte::Spannung,
    &TAngezeigteWerte::Temperatur,   &TAngezeigteWerte::Ladezeit, &TAngezeigteWerte::Betriebszeit,
    &TAngezeigteWerte::Zustand,      &TAngezeigteWerte::Nenndaten, &TAngezeigteWerte::Seriennummer,
    &TAngezeigteWerte::Softwareversion,
};

// Border width in pixels that SetzeAmpelzustand uses in frame mode.
constexpr int Rahmenbreite = 10;

// "0.0" with the system's decimal separator and no grouping.
QString EineNachkommastelle(double wert)
{
    // The default locale supplies the separator: 1234.56 gives "1234.6", or "1234,6" under a comma
    // locale, never with a group separator.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(wert, 'f', 1);
}

// A translated word with a trailing space, the prefix of each measurement text.
QString Wort(const char *deutsch) { return Uebersetze(deutsch) + QLatin1Char(' '); }

QString Nenndatentext(const TUSBDevice &geraet)
{
    const int spannung = geraet.NennSpannung();
    // A rated voltage of zero shows the same placeholder as an unanswered charger; otherwise 24
    // and 10 give "24V / 10A".
    if (spannung == 0)
        return QStringLiteral("---V / ---A");
    return QString::number(spannung) + QStringLiteral("V / ") + QString::number(geraet.NennStrom())
           + QLatin1Char('A');
}

// A charge time (days) as "hh:mm:ss" of the day.
QString Uhrzeit(TDateTime tage)
{
    // Rounds to whole milliseconds, then keeps only the part within one day. Adding tag and taking
    // the remainder again makes a negative remainder non-negative, so -0.25 of a day gives
    // 18:00:00 and 1.25 days gives 06:00:00.
    const qint64 ms = qint64(std::llround(tage * MillisekundenProTag));
    const qint64 tag = qint64(MillisekundenProTag);
    return QTime::fromMSecsSinceStartOfDay(int(((ms % tag) + tag) % tag)).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

// Starts with a button-face fill, a caption-coloured border and a border width of zero.
TLadegeraetepanel::TLadegeraetepanel(QWidget *parent)
    : QWidget(parent)
    , FFarbe(AlsQColor(clBtnFace))
    , FRahmenfarbe(AlsQColor(clGradientActiveCaption))
{
}

void TLadegeraetepanel::SetzeFarbe(const QColor &farbe)
{
    // Each setter repaints only on a real change.
    if (farbe == FFarbe)
        return;
    FFarbe = farbe;
    update();
}

void TLadegeraetepanel::SetzeRahmenfarbe(const QColor &farbe)
{
    if (farbe == FRahmenfarbe)
        return;
    FRahmenfarbe = farbe;
    update();
}

void TLadegeraetepanel::SetzeRahmenbreite(int breite)
{
    if (breite == FRahmenbreite)
        return;
    FRahmenbreite = breite;
    update();
}

void TLadegeraetepanel::paintEvent(QPaintEvent *)
{
    QPainter maler(this);
    const QRect flaeche = rect();
    // The flat border: one pixel, or the whole frame width in frame mode.
    const int rand = std::max(1, FRahmenbreite);
    // Paints the border colour over the whole rectangle, then the fill inset by rand on every
    // side: width 10 on 294x420 leaves a 274x400 fill.
    maler.fillRect(flaeche, FRahmenfarbe);
    maler.fillRect(flaeche.adjusted(rand, rand, -rand, -rand), FFarbe);
}

TdeviceFrame::TdeviceFrame(TKachelUmgebung &umgebung, QWidget *parent)
    : TGTForm<QFrame>(parent)
    , FUmgebung(umgebung)
    , FAmpel(true)
    , FPanel(new TLadegeraetepanel(this))
    , FBild(new QLabel(FPanel))
{
    // Fills the frame's own background where the panel, placed at y = 1, leaves strips uncovered.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AlsQColor(clBtnFace));
    setPalette(palette);
    // Default size before any layout record; SetzeLayout later makes the frame one pixel wider and
    // taller than the panel.
    resize(294, 424);
    FPanel->setGeometry(0, 1, 294, 420);
    FBild->setScaledContents(true);
    // The labels are children of the panel, so record positions are panel coordinates.
    for (auto &label : FLabels) {
        label = new QLabel(FPanel);
        label->setFont(StandardSchrift());
    }
    // The phase label paints its own background in the panel's colour.
    FLabels[Zustand]->setAutoFillBackground(true);
}

// Re-runs the whole update so every translated word is fetched again; with no charger, Reset
// rewrites the placeholders.
void TdeviceFrame::UebersetzeTexte()
{
    // The measurement words come from the catalogue at every update.
    if (fUSBDevice)
        SetzeUSBDevice(fUSBDevice);
    else
        Reset();
}

void TdeviceFrame::SetzeText(TBeschriftung welche, const QString &text)
{
    QLabel *label = FLabels[welche];
    // Unchanged text returns early and skips the resize work.
    if (label->text() == text)
        return;
    label->setText(text);
    PasseGroesseAn(welche);
}

void TdeviceFrame::PasseGroesseAn(TBeschriftung welche)
{
    QLabel *label = FLabels[welche];
    // A transparent label of one left-aligned line looks the same however wide
    // it is: reaching to the panel's edge it needs no measuring of each new
    // text, which costs a layout of the text besides the one for painting.
    // The phase label paints its own background and keeps to its text.
    if (welche == Zustand || label->text().contains(QLatin1Char('\n'))) {
        // Multi-line texts and the phase label take their text's own size.
        label->adjustSize();
        return;
    }
    // Width runs from the label's left edge to the panel's right edge, at least 1; height is one
    // line plus a pixel. With panel width 294 and x 20, the label is 274 wide.
    const QSize groesse(std::max(1, FPanel->width() - label->x()), label->fontMetrics().height() + 1);
    if (label->size() != groesse)
        label->resize(groesse);
}

void TdeviceFrame::Reset()
{
    // -1 clears the traffic light; labels outside the placeholders keep their texts.
    SetzeAmpelzustand(-1);
    SetzePlatzhalter();
}

void TdeviceFrame::SetzePlatzhalter()
{
    // Only the six measurement labels get placeholders; names, dates, serial number and versions
    // stay.
    SetzeText(Spannung, Wort(N_("Spannung")) + QStringLiteral("--- V/Z"));
    SetzeText(Temperatur, Wort(N_("Temperatur")) + QStringLiteral("--- \u00b0C"));
    SetzeText(Betriebszeit, Wort(N_("Betriebstunden")) + QStringLiteral("--- ") + Uebersetze("Stunden"));
    SetzeText(Zustand, Wort(N_("Zustand")));
    SetzeText(Ladezeit, Wort(N_("Ladezeit")) + QStringLiteral("--:--:--"));
    SetzeText(Strom, Wort(N_("Strom")) + QStringLiteral("--- A"));
}

void TdeviceFrame::SetzeAmpelzustand(int Value)
{
    // Only an overview tile passes the notifier on; a group tile passes null.
    TLadegeraetBenachrichtigung *post = IsGruppenFrame() ? nullptr : FUmgebung.Post();
    // An empty result leaves the colours below unchanged.
    const std::optional<TAmpelfarbe> farbe = FAmpel.SetzeAmpelzustand(Value, fUSBDevice, post);
    // Frame mode gives a neutral fill with the light's colour as a ten-pixel border. Otherwise the
    // light's colour fills the panel, and the paint keeps a one-pixel border.
    if (fDrawRahmen) {
        FPanel->SetzeRahmenbreite(Rahmenbreite);
        FPanel->SetzeFarbe(AlsQColor(clBtnFace));
        if (farbe)
            FPanel->SetzeRahmenfarbe(AmpelQColor(*farbe));
    } else {
        FPanel->SetzeRahmenbreite(0);
        if (farbe)
            FPanel->SetzeFarbe(AmpelQColor(*farbe));
    }
    QLabel *zustand = FLabels[Zustand];
    // The phase label fills its own background, so its palette must follow the panel fill to blend
    // in.
    if (zustand->palette().color(QPalette::Window) != FPanel->Farbe()) {
        QPalette palette = zustand->palette();
        palette.setColor(QPalette::Window, FPanel->Farbe());
        zustand->setPalette(palette);
    }
}

void TdeviceFrame::SetzeUSBDevice(TUSBDevice *Value)
{
    // Null leaves the tile and its current charger as they are.
    if (!Value)
        return;
    fUSBDevice = Value;
    // The self-check keeps a tile that names itself as copy from recursing.
    if (Gruppenkopie && Gruppenkopie != this)
        Gruppenkopie->SetzeUSBDevice(Value);
    const TUSBDevice &geraet = *Value;
    const TAngezeigteWerte werte = IsGruppenFrame() ? geraet.AngezeigteWerteInGruppe() : geraet.AngezeigteWerte();

    SetzeBild(geraet);
    // Measurements count only once the charger is present and has sent data.
    const bool messwerte = geraet.DevicePresent() && geraet.DatenEinmalEmpfangen();
    if (messwerte) {
        SetzeAmpelzustand(geraet.AktuellerZustand().Ampelzustand);
    } else {
        // Without data, the record's frame mode is set before -1 is drawn.
        fDrawRahmen = werte.ShowAsRahmen;
        SetzeAmpelzustand(-1);
    }
    // The texts are most of an update's cost: a tile out of sight writes
    // them when it comes into sight.
    FTexteVeraltet = AusserSicht();
    if (!FTexteVeraltet)
        SchreibeTexte(geraet, messwerte);
    SetzeLayout(werte);
    // Stored for the next SetzeAmpelzustand, which reads it.
    fDrawRahmen = werte.ShowAsRahmen;
}

void TdeviceFrame::SchreibeTexte(const TUSBDevice &geraet, bool messwerte)
{
    SetzeText(Bezeichnung, geraet.UserBezeichnung());
    SetzeText(Bezeichnung2, geraet.UserBezeichnung2());
    SetzeText(Gruppe, geraet.UserGruppe());
    const TDateTime kontakt = geraet.ZeitpunktLetzteAktiveVerbindung();
    // A contact time of zero means none and shows an empty label.
    SetzeText(LetzterKontakt, kontakt == 0 ? QString() : DatumUndZeitText(kontakt));
    SetzeText(Seriennummer, Uebersetze("SNr.:") + QLatin1Char(' ') + geraet.SerienNummer());
    if (messwerte) {
        SetzeText(Nenndaten, Nenndatentext(geraet));
        SetzeMesswerte(geraet);
    } else {
        // Rated data need an answer; the software version is shown either way.
        SetzeText(Nenndaten, QStringLiteral("---V / ---A"));
        SetzeText(Softwareversion, geraet.SoftwareversionAsString());
        SetzePlatzhalter();
    }
}

bool TdeviceFrame::AusserSicht() const
{
    // Only while the window shows: a tile of a window not shown yet (or of a
    // test) keeps its texts current.
    const QWidget *fenster = window();
    // A tile that is itself the top-level window never counts as out of sight.
    return fenster != this && fenster->isVisible() && !isVisible();
}

void TdeviceFrame::showEvent(QShowEvent *e)
{
    TGTForm<QFrame>::showEvent(e);
    // Writes the deferred texts once, recomputing whether measurements are available now.
    if (FTexteVeraltet && fUSBDevice && !AusserSicht()) {
        FTexteVeraltet = false;
        SchreibeTexte(*fUSBDevice, fUSBDevice->DevicePresent() && fUSBDevice->DatenEinmalEmpfangen());
    }
}

void TdeviceFrame::SetzeMesswerte(const TUSBDevice &geraet)
{
    // One copy of the state feeds every text below.
    const TZustandsinformationen z = geraet.AktuellerZustand();
    SetzeText(Softwareversion, geraet.SoftwareversionAsString());
    SetzeText(Spannung, Wort(N_("Spannung")) + EineNachkommastelle(z.IstSpannung) + QStringLiteral(" V/Z"));
    // Halves go to the even neighbour (the default rounding mode).
    SetzeText(Temperatur, Wort(N_("Temperatur")) + QString::number(std::nearbyint(z.IstTemperatur), 'f', 0)
                              + QStringLiteral(" \u00b0C"));
    SetzeText(Betriebszeit, Wort(N_("Betriebsstunden")) + EineNachkommastelle(z.BetriebsStunden) + QLatin1Char(' ')
                                + Uebersetze("Stunden"));
    // Shown as a time of day, so 25 hours read 01:00:00.
    SetzeText(Ladezeit, Wort(N_("Ladezeit")) + Uhrzeit(z.Ladezeit));
    SetzeText(Strom, Wort(N_("Strom")) + EineNachkommastelle(z.IstStrom) + QStringLiteral(" A"));
    SetzeText(Zustand, Wort(N_("Zustand")) + geraet.GetZustandsBezeichnung());
}

void TdeviceFrame::SetzeBild(const TUSBDevice &geraet)
{
    const bool gruppe = IsGruppenFrame();
    const QString bild = gruppe ? geraet.UserbildGruppe() : geraet.UserBild();
    // A group tile shows the coloured picture whenever the charger is present. An overview tile
    // also needs received data. Otherwise the grey variant of the path is used.
    const bool farbig = geraet.DevicePresent() && (gruppe || geraet.DatenEinmalEmpfangen());
    const QString pfad = farbig ? bild : GrauesBild(bild);
    // The last applied path for the tile's kind; an equal path skips reloading the pixmap.
    QString &aktuell = gruppe ? AktuellesBildGruppe : AktuellesBild_;
    if (pfad == aktuell)
        return;
    aktuell = pfad;
    const QPixmap pixmap = FUmgebung.Bilder().Bild(pfad);
    // A path that yields no pixmap empties the label rather than keeping the old picture.
    if (pixmap.isNull())
        FBild->clear();
    else
        FBild->setPixmap(pixmap);
}

void TdeviceFrame::SetzeLayout(const TAngezeigteWerte &werte)
{
    // A height below 1 marks an unset entry, and the current geometry stays.
    if (werte.Panel.Height >= 1) {
        const QSize panel(werte.Panel.Width, werte.Panel.Height);
        if (FPanel->size() != panel) {
            FPanel->resize(panel);
            // Label widths follow the panel width, so every label is refitted after a panel
            // resize.
            for (int i = 0; i < AnzahlBeschriftungen; ++i)
                PasseGroesseAn(TBeschriftung(i));
        }
        if (size() != panel + QSize(1, 1))
            resize(panel + QSize(1, 1));
    }
    if (werte.Image.Height >= 1) {
        const QRect bild(werte.Image.Left, werte.Image.Top, werte.Image.Width, werte.Image.Height);
        if (FBild->geometry() != bild)
            FBild->setGeometry(bild);
    }
    // Eintraege maps each label to its record entry in label order.
    for (int i = 0; i < AnzahlBeschriftungen; ++i)
        SetzeLabelLayout(TBeschriftung(i), werte.*Eintraege[i]);
}

void TdeviceFrame::SetzeLabelLayout(TBeschriftung welche, const TAnzeigeInformationen &eintrag)
{
    QLabel *label = FLabels[welche];
    QString &angewendet = FSchriftarten[welche];
    // A moved label is refitted, since its width runs to the panel edge.
    if (label->pos() != QPoint(eintrag.Left, eintrag.Top)) {
        label->move(eintrag.Left, eintrag.Top);
        PasseGroesseAn(welche);
    }
    // isVisibleTo is relative to the panel, so a hidden tile does not read as hidden labels.
    if (label->isVisibleTo(FPanel) != eintrag.Visible)
        label->setVisible(eintrag.Visible);
    // An empty font keeps the label's current font, and an unchanged one skips re-applying.
    if (eintrag.Schriftart.isEmpty() || eintrag.Schriftart == angewendet)
        return;
    angewendet = eintrag.Schriftart;
    WendeSchriftAn(label, eintrag.Schriftart);
    PasseGroesseAn(welche);
}

void TdeviceFrame::moveEvent(QMoveEvent *e)
{
    QFrame::moveEvent(e);
    // Without a charger there is no record to update.
    if (!fUSBDevice)
        return;
    // The parent is the scroll box's content: its coordinates include the
    // scroll offsets already.
    const bool gruppe = IsGruppenFrame();
    const TAnzeigeInformationen alt =
        (gruppe ? fUSBDevice->AngezeigteWerteInGruppe() : fUSBDevice->AngezeigteWerte()).Fensterposition;
    // Writes only on a real change, into the record for this tile's kind.
    if (alt.Left != x() || alt.Top != y())
        fUSBDevice->SetzeFensterposition(gruppe, x(), y());
}

void TdeviceFrame::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Accepted, so the double click does not reach the parent.
    e->accept();
    if (fUSBDevice)
        FUmgebung.StelleVerbindungzumMeridexHer(*fUSBDevice);
}

void TdeviceFrame::DeleteMe()
{
    if (!fUSBDevice)
        return;
    // Deletion goes through the environment only after the user confirms.
    if (FUmgebung.Frage(Uebersetze("Bitte bestaetigen."),
                        Uebersetze("Dass Ladegeraet wird unwiederruflich geloscht. Sind Sie sicher ?")))
        FUmgebung.LoescheLadegeraet(this);
}

void TdeviceFrame::Abkoppeln()
{
    fUSBDevice = nullptr;
    // With Gruppenkopie null, IsGruppenFrame now returns true for this tile.
    Gruppenkopie = nullptr;
    emit Abgekoppelt();
}

QWidget *TdeviceFrame::DialogEltern()
{
    QWidget *eltern = FUmgebung.DialogEltern();
    // Falls back to the tile's own window when the environment gives no parent.
    return eltern ? eltern : window();
}

namespace {
// `werte` with the tile position of `ziel`: a design copied to the other
// tile leaves that tile where it stands.
TAngezeigteWerte MitPosition(TAngezeigteWerte werte, const TAngezeigteWerte &ziel)
{
    // Only the position comes from ziel; werte is a by-value copy.
    werte.Fensterposition = ziel.Fensterposition;
    return werte;
}
} // namespace

void TdeviceFrame::ModifySettings()
{
    // There is nothing to edit without a charger or an application object.
    if (!fUSBDevice || !FUmgebung.Anwendungsobjekt())
        return;
    // The dialog's nested event loop may see the charger deleted and this
    // tile with it.
    QPointer<TdeviceFrame> wache(this);
    // Held apart from fUSBDevice, which Abkoppeln may null during the dialog.
    TUSBDevice *geraet = fUSBDevice;
    QStringList gruppen = FUmgebung.Gruppenliste();
    const QString alteGruppe = geraet->UserGruppe();
    const bool bestaetigt = TSetting::Execute(
        *geraet, gruppen,
        [wache] {
            // Opening the designer from the dialog goes through the guard, so it does nothing once
            // the tile is gone.
            if (wache)
                wache->OeffneDesigner();
        },
        FUmgebung, this, DialogEltern());
    // Stops if cancelled, if the tile was deleted, or if it was detached meanwhile.
    if (!bestaetigt || !wache || !fUSBDevice)
        return;
    SetzeUSBDevice(geraet);
    FUmgebung.DoSaveLadegerateEinstllungen();
    FUmgebung.LadegeraetGeaendert(*geraet);
    // A new group needs the group tiles rebuilt and emptied pages removed.
    if (geraet->UserGruppe() != alteGruppe) {
        FUmgebung.ErzeugeGruppen();
        FUmgebung.DeleteEmptyTabs();
    }
}

void TdeviceFrame::OeffneDesigner()
{
    if (!fUSBDevice || !FUmgebung.Anwendungsobjekt())
        return;
    QPointer<TdeviceFrame> wache(this);
    TUSBDevice *geraet = fUSBDevice;
    const bool gruppe = IsGruppenFrame();
    // The dialog edits this copy; alle and karteikarten come back as the user's options.
    TAngezeigteWerte werte = gruppe ? geraet->AngezeigteWerteInGruppe() : geraet->AngezeigteWerte();
    bool alle = false;
    bool karteikarten = false;
    const bool bestaetigt = Tdesigner::Execute(
        werte, alle, geraet->UserBild(), *geraet,
        [wache] {
            if (wache)
                wache->ModifySettings();
        },
        karteikarten, gruppe, FUmgebung, this, DialogEltern());
    // Checked first, since the tile may have been deleted or detached during the dialog.
    if (!wache || !fUSBDevice)
        return;
    if (!bestaetigt) {
        // Pictures taken over from another design stay, and show.
        FUmgebung.LadegeraetGeaendert(*geraet);
        return;
    }
    // Group tile: the group layout is taken over, and with karteikarten it is also copied to the
    // overview layout at that layout's own position.
    if (gruppe) {
        geraet->SetzeAngezeigteWerteInGruppe(werte);
        if (karteikarten)
            geraet->SetzeAngezeigteWerte(MitPosition(werte, geraet->AngezeigteWerte()));
        SetzeUSBDevice(geraet);
        fDrawRahmen = werte.ShowAsRahmen;
        if (alle)
            FUmgebung.Apply2All(werte, *geraet, false);
    } else {
        geraet->SetzeAngezeigteWerte(werte);
        fDrawRahmen = werte.ShowAsRahmen;
        // Overview tile with karteikarten: the group layout takes the design too, and the group
        // tile's frame mode is set before its next update.
        if (karteikarten) {
            geraet->SetzeAngezeigteWerteInGruppe(MitPosition(werte, geraet->AngezeigteWerteInGruppe()));
            if (Gruppenkopie)
                Gruppenkopie->SetzeDrawRahmen(werte.ShowAsRahmen);
            if (alle)
                FUmgebung.Apply2All(werte, *geraet, true);
        }
        SetzeUSBDevice(geraet);
        if (alle)
            FUmgebung.Apply2All(werte, *geraet, false);
    }
    // Saved last, so that the copies to the other chargers are saved too.
    FUmgebung.DoSaveLadegerateEinstllungen();
    FUmgebung.LadegeraetGeaendert(*geraet);
}

QMenu *TdeviceFrame::ErzeugeMenue()
{
    // Parented to the tile, and each action's context is the tile, so no action runs once the tile
    // is destroyed.
    auto *menue = new QMenu(this);
    menue->setObjectName(QStringLiteral("PopupMenu1"));
    // Without a charger, TUnknown is what PasseAmpeltestMenueAn receives.
    const TUSBKind art = fUSBDevice ? fUSBDevice->Art() : TUnknown;

    // The dialogs open once the menu has gone.
    QAction *eigenschaften = menue->addAction(Uebersetze("Eigenschaften"), this,
                                              [this] { QTimer::singleShot(0, this, &TdeviceFrame::ModifySettings); });
    // The zero-delay timer runs the dialog after the menu has closed.
    QAction *designer = menue->addAction(Uebersetze("Designer"), this,
                                         [this] { QTimer::singleShot(0, this, &TdeviceFrame::OeffneDesigner); });
    eigenschaften->setObjectName(QStringLiteral("Eigenschaften"));
    designer->setObjectName(QStringLiteral("Designer"));
    menue->addSeparator();
    QAction *loeschen = menue->addAction(Uebersetze("Ladegeraet loeschen"), this, &TdeviceFrame::DeleteMe);
    // The three admin actions are enabled only while FAdminmenues is set.
    for (QAction *aktion : {eigenschaften, designer, loeschen})
        aktion->setEnabled(FAdminmenues);

    QMenu *identifizieren = menue->addMenu(Uebersetze("Ladegeraet identifizieren"));
    // Each test colour goes to whichever charger the tile holds at click time.
    const QList<QAction *> tests = FuelleAmpeltestMenue(identifizieren, [this](TAmpeltestFarbe farbe) {
        if (fUSBDevice)
            FUmgebung.Ampeltest(*fUSBDevice, farbe);
    });
    PasseAmpeltestMenueAn(tests, art);

    menue->addSeparator();
    menue->addAction(Uebersetze("Verlauf"), this, [this] {
        if (fUSBDevice)
            FUmgebung.ZeigeVerlauf(*fUSBDevice);
    });

    // The view submenu comes from the environment and is usable only when logged in.
    if (QMenu *ansicht = FUmgebung.AnsichtMenue()) {
        QAction *eintrag = menue->addMenu(ansicht);
        eintrag->setEnabled(FUmgebung.Angemeldet());
    }

    // The test submenu exists only while the test switch is on.
    if (FUmgebung.TestSchalter()) {
        QMenu *test = menue->addMenu(Uebersetze("Test"));
        test->addAction(Uebersetze("Elektrolytmeldung ein"), this, [this] {
            if (fUSBDevice)
                FUmgebung.Testbetrieb(*fUSBDevice, true);
        });
        test->addAction(Uebersetze("Elektrolytmeldung aus"), this, [this] {
            if (fUSBDevice)
                FUmgebung.Testbetrieb(*fUSBDevice, false);
        });
    }
    return menue;
}

void TdeviceFrame::ZeigeMenue(const QPoint &globalPos)
{
    QMenu *menue = ErzeugeMenue();
    // popup returns at once; the attribute makes the menu delete itself when it closes.
    menue->setAttribute(Qt::WA_DeleteOnClose);
    menue->popup(globalPos);
}

void TdeviceFrame::contextMenuEvent(QContextMenuEvent *e)
{
    // Accepted, so the event does not propagate to the parent.
    e->accept();
    ZeigeMenue(e->globalPos());
}

} // namespace corvane

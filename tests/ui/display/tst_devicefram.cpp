#include "charger/benachrichtigung.h"
#include "core/charger/ladegeraetaufbau.h"
#include "display/bildspeicher.h"
#include "display/devicefram.h"
#include "display/farben.h"
#include "display/kachelumgebung.h"
#include "fixtures/einstellungsfixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// The main window as a tile sees it, recording what the tile asks for.
class Umgebung final : public TKachelUmgebung {
public:
    // Returned by Angemeldet; left false here, which menueUndDoppelklick relies on for the
    // disabled entries of its first menu.
    bool FAngemeldet = false;
    // Returned by TestSchalter; menueUndDoppelklick sets it before building the admin menu, whose
    // "Test" entries are missing without it.
    bool FTest = false;
    // The answer to every Frage; false by default, so the first delete question in
    // menueUndDoppelklick is refused.
    bool Antwort = false;
    // One line per request, in call order, so a test can compare the whole sequence at once.
    QStringList Aufrufe;
    // Not owned: init points it at the setup's Post, and cleanup deletes U before A so it never
    // outlives its target.
    TTestBenachrichtigung *FPost = nullptr;
    // Owned picture store shared by every tile built on this stub, so a picture decoded or
    // reported by one tile is not decoded or reported again by another.
    TBildspeicher FBilder;

    bool Angemeldet() const override { return FAngemeldet; }
    bool TestSchalter() const override { return FTest; }
    TLadegeraetBenachrichtigung *Post() override { return FPost; }
    TBildspeicher &Bilder() override { return FBilder; }
    // The title is ignored; only the question text is logged, followed by the scripted answer.
    bool Frage(const QString &, const QString &text) override
    {
        Aufrufe << QStringLiteral("Frage ") + text;
        return Antwort;
    }
    void Ampeltest(TUSBDevice &g, TAmpeltestFarbe f) override
    {
        // The colour is logged as its integer, so the green test of charger C1 appears as
        // "Ampeltest C1 2".
        Aufrufe << QStringLiteral("Ampeltest %1 %2").arg(g.SerienNummer()).arg(int(f));
    }
    void Testbetrieb(TUSBDevice &g, bool an) override
    {
        // The bool is formatted as a number, giving "Test H1 1" for switching on.
        Aufrufe << QStringLiteral("Test %1 %2").arg(g.SerienNummer()).arg(an);
    }
    // Logs the tile's object name, which menueUndDoppelklick sets so the entry can be recognised.
    void LoescheLadegeraet(TdeviceFrame *k) override { Aufrufe << QStringLiteral("Loesche ") + k->objectName(); }
    void StelleVerbindungzumMeridexHer(TUSBDevice &g) override { Aufrufe << QStringLiteral("Meridex ") + g.SerienNummer(); }
    void ZeigeVerlauf(TUSBDevice &g) override { Aufrufe << QStringLiteral("Verlauf ") + g.SerienNummer(); }
    // No view menu is offered, so the tile gets nothing to add to it.
    QMenu *AnsichtMenue() override { return nullptr; }
};

// A charger record that has answered, in the given state.
void Messe(TUSBDevice &g, int ampel, double temperatur = 22.0)
{
    // Both present and data received once are needed for a coloured overview tile, as
    // grauOderFarbigAufBeidenKacheln shows.
    g.SetzeDevicePresent(true);
    g.SetzeDatenEinmalEmpfangen();
    TZustandsinformationen z;
    z.Ampelzustand = ampel;
    z.IstTemperatur = temperatur;
    // With the German locale set in init, 2.25 is shown as "2,3" in texte.
    z.IstSpannung = 2.25;
    z.IstStrom = 61.5;
    z.BetriebsStunden = 1234.5;
    // Ladezeit counts in days: 5/24 plus 7/1440 is 5 hours 7 minutes, which texte expects as
    // "05:07:00".
    z.Ladezeit = 5.0 / 24.0 + 7.0 / 1440.0;
    g.SetzeAktuellerZustand(z);
}

// Renders the widget into an image and reads one pixel; grab also renders a tile that has never
// been shown.
QRgb Pixel(QWidget *w, QPoint p) { return w->grab().toImage().pixel(p); }

} // namespace

// The tile: colours, texts, pictures, layout and its menu.
class TestDeviceFrame : public QObject {
    Q_OBJECT

    LadegeraetAufbau *A = nullptr;
    // Both are created anew in init for every slot, so no state passes between tests.
    Umgebung *U = nullptr;

private slots:
    // QtTest calls this before each slot; the German locale gives the decimal commas the expected
    // texts use.
    void init()
    {
        A = new LadegeraetAufbau;
        U = new Umgebung;
        U->FPost = &A->Post;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanup()
    {
        // U first, because its FPost points into A.
        delete U;
        delete A;
    }

    // The state vorher is applied first, so a row marked unchanged shows that a value matching no
    // rule keeps the colour vorher left.
    void farbtabellen_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("software");
        QTest::addColumn<int>("vorher");
        QTest::addColumn<int>("wert");
        QTest::addColumn<QColor>("farbe");
        QTest::addColumn<bool>("gruen");
        const QColor silber(192, 192, 192), rot(255, 0, 0), gelb(255, 255, 0), lime(0, 255, 0), orange(255, 128, 0);
        const QString compact = QStringLiteral("Volmar Compact"), hf = QStringLiteral("Volmar HF");
        const QString v215 = QStringLiteral("V2.15"), v302 = QStringLiteral("V3.02"), v200 = QStringLiteral("V2.00");
        // Bit sets: the last matching rule wins (green over yellow over red).
        QTest::newRow("bits 0") << compact << v215 << 1 << 0 << silber << false;
        QTest::newRow("bits 1") << compact << v215 << 0 << 1 << rot << false;
        QTest::newRow("bits 3") << compact << v215 << 0 << 3 << gelb << false;
        QTest::newRow("bits 6") << compact << v215 << 0 << 6 << lime << true;
        QTest::newRow("bits 8") << compact << v215 << 4 << 8 << silber << false;
        QTest::newRow("bits 16 unchanged") << compact << v215 << 1 << 16 << rot << false;
        // The HF tables depend on the software version: 3 is lime for V2.00 but matches nothing
        // for V3.02, where red from 7 stays.
        QTest::newRow("HF302 2") << hf << v302 << 0 << 2 << lime << true;
        QTest::newRow("HF302 12") << hf << v302 << 0 << 12 << orange << false;
        QTest::newRow("HF302 3 unchanged") << hf << v302 << 7 << 3 << rot << false;
        QTest::newRow("HF 3") << hf << v200 << 0 << 3 << lime << true;
        QTest::newRow("HF 4") << hf << v200 << 0 << 4 << orange << false;
        QTest::newRow("HF 6") << hf << v200 << 0 << 6 << rot << false;
        QTest::newRow("HF 9 unchanged") << hf << v200 << 5 << 9 << gelb << false;
        QTest::newRow("no state") << compact << v215 << 4 << -1 << silber << true;
    }
    // Two updates on one tile, so the second value is judged against the colour and green flag the
    // first one left.
    void farbtabellen()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, software);
        QFETCH(int, vorher);
        QFETCH(int, wert);
        QFETCH(QColor, farbe);
        QFETCH(bool, gruen);
        auto geraet = A->Neu(bezeichnung, QStringLiteral("F1"), {});
        geraet->SetzeSoftwareversionAsString(software);
        // A tile without a parent, fed only through the stub.
        TdeviceFrame kachel(*U);
        kachel.SetzeUSBDevice(geraet.get());
        kachel.SetzeAmpelzustand(vorher);
        kachel.SetzeAmpelzustand(wert);
        QCOMPARE(kachel.Panel()->Farbe(), farbe);
        // -1 leaves the green flag as the value before set it.
        QCOMPARE(geraet->Ampelgreen(), gruen);
    }

    void rahmenOderVollbildAbDerNaechstenAktualisierung()
    {
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        Messe(*geraet, 4);
        TdeviceFrame kachel(*U);
        // The size puts both sampled pixels, at x 5 and x 30, inside the panel.
        kachel.resize(221, 441);
        kachel.SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel.Panel()->Farbe(), QColor(0, 255, 0));
        // Before frame mode, the whole panel is filled with the traffic-light colour.
        QCOMPARE(QColor(Pixel(&kachel, {5, 100})), QColor(0, 255, 0));

        // A tile without Gruppenkopie is a group tile: it follows the group layout.
        TAngezeigteWerte werte = geraet->AngezeigteWerteInGruppe();
        werte.ShowAsRahmen = true;
        geraet->SetzeAngezeigteWerteInGruppe(werte);
        // This update still paints in the old mode; it only stores the new one.
        kachel.SetzeUSBDevice(geraet.get());
        // The mode was stored by the update above but is not painted until the next one.
        QCOMPARE(kachel.Panel()->Rahmenbreite(), 0);
        QVERIFY(kachel.DrawRahmen());
        kachel.SetzeUSBDevice(geraet.get());
        // The panel's own colour turns to button face once the frame takes over the traffic-light
        // colour.
        QCOMPARE(kachel.Panel()->Rahmenbreite(), 10);
        QCOMPARE(kachel.Panel()->Farbe(), AlsQColor(clBtnFace));
        // A ten-pixel frame in the traffic-light colour around a plain inside.
        QCOMPARE(QColor(Pixel(&kachel, {5, 100})), QColor(0, 255, 0));
        QCOMPARE(QColor(Pixel(&kachel, {30, 100})), AlsQColor(clBtnFace));
    }

    void texte()
    {
        // The rated data "024/080" is later shown without leading zeros, as "24V / 80A".
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        geraet->SetzeUserBezeichnung(QStringLiteral("Stapler 7"));
        geraet->SetzeNennDaten(QStringLiteral("024/080"));
        geraet->SetzeSoftwareversionAsString(QStringLiteral("V2.15 40000000"));
        TdeviceFrame kachel(*U);
        kachel.SetzeUSBDevice(geraet.get());
        // Before any answer: placeholders (with the catalogue key "Betriebstunden").
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Spannung)->text(), QStringLiteral("Spannung --- V/Z"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Betriebszeit)->text(), QStringLiteral("Betriebstunden --- Stunden"));
        // The state label keeps a trailing space while there is no state text.
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Zustand)->text(), QStringLiteral("Zustand "));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Nenndaten)->text(), QStringLiteral("---V / ---A"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Seriennummer)->text(), QStringLiteral("SNr.: F1"));

        Messe(*geraet, 4, 22.5);
        kachel.SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Bezeichnung)->text(), QStringLiteral("Stapler 7"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Nenndaten)->text(), QStringLiteral("24V / 80A"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Spannung)->text(), QStringLiteral("Spannung 2,3 V/Z"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Strom)->text(), QStringLiteral("Strom 61,5 A"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Betriebszeit)->text(),
                 QStringLiteral("Betriebsstunden 1234,5 Stunden"));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Ladezeit)->text(), QStringLiteral("Ladezeit 05:07:00"));
        // Halves go to the even neighbour.
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Temperatur)->text(), QStringLiteral("Temperatur 22 \u00b0C"));
        Messe(*geraet, 4, 23.5);
        kachel.SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Temperatur)->text(), QStringLiteral("Temperatur 24 \u00b0C"));
        // A moment 1.5 clock units before now; the expected text comes from DatumUndZeitText
        // itself, so only the tile's use of it is checked.
        const TDateTime kontakt = A->Uhr.Jetzt() - 1.5;
        geraet->SetzeZeitpunktLetzteAktiveVerbindung(kontakt);
        kachel.SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::LetzterKontakt)->text(), DatumUndZeitText(kontakt));

        // A rated voltage of 0 shows the placeholders even while present.
        geraet->SetzeNennDaten(QStringLiteral("000/080"));
        kachel.SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Nenndaten)->text(), QStringLiteral("---V / ---A"));
    }

    // Every label holds its whole text as far as the panel reaches, through
    // new texts, moves, fonts and panel sizes; the phase label, which paints
    // its background, keeps to its text.
    void beschriftungenFassenIhrenText()
    {
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        TdeviceFrame kachel(*U);
        const auto pruefe = [&kachel](const char *schritt) {
            // Labels need only reach the panel's right edge. For example, a label at x 90 with
            // text 50 wide on a 120-wide panel must end at 120 or later, not at 140.
            const int rand = kachel.Panel()->width();
            for (int i = 0; i < TdeviceFrame::AnzahlBeschriftungen; ++i) {
                const QLabel *label = kachel.Beschriftung(TdeviceFrame::TBeschriftung(i));
                const QSize text = label->sizeHint();
                const QString wo = QStringLiteral("%1: \"%2\"").arg(QLatin1String(schritt), label->text());
                // The state label must match its size hint exactly, since it paints its
                // background.
                if (i == TdeviceFrame::Zustand) {
                    QVERIFY2(label->size() == text, qPrintable(wo));
                    continue;
                }
                QVERIFY2(label->height() >= text.height(), qPrintable(wo));
                QVERIFY2(label->x() + label->width() >= std::min(label->x() + text.width(), rand), qPrintable(wo));
            }
        };
        const struct {
            double Temperatur;
            double Strom;
        } werte[] = {{22, 61.5}, {24, 11.1}, {100, 88.8}, {9, 7.5}};
        for (const auto &w : werte) {
            Messe(*geraet, 4, w.Temperatur);
            TZustandsinformationen z = geraet->AktuellerZustand();
            z.IstStrom = w.Strom;
            geraet->SetzeAktuellerZustand(z);
            kachel.SetzeUSBDevice(geraet.get());
            pruefe("values");
        }
        geraet->SetzeUserBezeichnung(QStringLiteral("Stapler mit einem langen Namen, der nicht passt"));
        kachel.SetzeUSBDevice(geraet.get());
        pruefe("long name");

        TAngezeigteWerte layout = geraet->AngezeigteWerteInGruppe();
        // Strom at 90 on a 120-wide panel leaves 30 pixels, so that label is checked against the
        // panel edge.
        layout.Panel.Width = 120;
        layout.Strom.Left = 90;
        layout.Spannung.Schriftart = QStringLiteral("Arial,20,1000,clBlack");
        geraet->SetzeAngezeigteWerteInGruppe(layout);
        kachel.SetzeUSBDevice(geraet.get());
        pruefe("narrow panel, moved label, big font");
        // Widening the panel again checks that the labels grow back to their whole text.
        layout.Panel.Width = 400;
        geraet->SetzeAngezeigteWerteInGruppe(layout);
        kachel.SetzeUSBDevice(geraet.get());
        pruefe("wide panel");
    }

    // While its window shows, a tile out of sight (a group page not shown)
    // takes the traffic light at once and its texts when it comes into sight.
    void ausserSichtFolgenDieTexteBeimZeigen()
    {
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        geraet->SetzeNennDaten(QStringLiteral("024/080"));
        Messe(*geraet, 4);
        QWidget fenster;
        // A hidden page inside a shown window, so the tile is out of sight while its window is
        // visible.
        auto *seite = new QWidget(&fenster);
        seite->hide();
        auto *kachel = new TdeviceFrame(*U, seite);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));

        kachel->SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel->Panel()->Farbe(), QColor(0, 255, 0));
        QVERIFY(geraet->Ampelgreen());
        // The texts stay empty until the page is shown, even though colour and green flag are
        // already set.
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Nenndaten)->text(), QString());

        seite->show();
        // Showing the page writes the texts at once, with no event loop in between.
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Nenndaten)->text(), QStringLiteral("24V / 80A"));
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Spannung)->text(), QStringLiteral("Spannung 2,3 V/Z"));

        // In sight, an update writes at once; out of sight again, it waits.
        Messe(*geraet, 1, 30);
        kachel->SetzeUSBDevice(geraet.get());
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Temperatur)->text(), QStringLiteral("Temperatur 30 \u00b0C"));
        seite->hide();
        Messe(*geraet, 1, 31);
        kachel->SetzeUSBDevice(geraet.get());
        // Out of sight, the colour still follows the new state (1 gives red) while the temperature
        // text keeps the old value.
        QCOMPARE(kachel->Panel()->Farbe(), QColor(255, 0, 0));
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Temperatur)->text(), QStringLiteral("Temperatur 30 \u00b0C"));
        seite->show();
        QCOMPARE(kachel->Beschriftung(TdeviceFrame::Temperatur)->text(), QStringLiteral("Temperatur 31 \u00b0C"));
    }

    void grauOderFarbigAufBeidenKacheln_data()
    {
        QTest::addColumn<bool>("praesent");
        QTest::addColumn<bool>("daten");
        QTest::addColumn<bool>("uebersichtFarbig");
        QTest::addColumn<bool>("gruppeFarbig");
        QTest::newRow("present with data") << true << true << true << true;
        // A charger that is present but has not answered is grey on the overview tile and coloured
        // on the group tile.
        QTest::newRow("present, no answer yet") << true << false << false << true;
        QTest::newRow("absent") << false << false << false << false;
    }
    void grauOderFarbigAufBeidenKacheln()
    {
        QFETCH(bool, praesent);
        QFETCH(bool, daten);
        QFETCH(bool, uebersichtFarbig);
        QFETCH(bool, gruppeFarbig);
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        const QString bild = Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact"));
        QVERIFY(QFile::exists(bild));
        geraet->SetzeUserBild(bild);
        geraet->SetzeUserbildGruppe(bild);
        geraet->SetzeDevicePresent(praesent);
        if (daten)
            geraet->SetzeDatenEinmalEmpfangen();
        TdeviceFrame gruppe(*U);
        TdeviceFrame uebersicht(*U);
        // Linked this way, a single SetzeUSBDevice on the overview also sets the group tile's
        // picture; gruppe is never fed itself.
        uebersicht.Gruppenkopie = &gruppe;
        uebersicht.SetzeUSBDevice(geraet.get());
        QCOMPARE(uebersicht.AktuellesBild(), uebersichtFarbig ? bild : GrauesBild(bild));
        QCOMPARE(gruppe.AktuellesBild(), gruppeFarbig ? bild : GrauesBild(bild));
        // Both tiles hold a loaded picture, whether the coloured or the grey one.
        QVERIFY(!uebersicht.Bild()->pixmap().isNull());
        QVERIFY(!gruppe.Bild()->pixmap().isNull());
    }

    void bilderWerdenEinmalGelesenUndFehlerEinmalGemeldet()
    {
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        geraet->SetzeDevicePresent(true);
        // A file that starts like a GIF but holds no picture data, so decoding it fails.
        QFile kaputt(A->Umgebung.datei(QStringLiteral("kaputt_medium.gif")));
        QVERIFY(kaputt.open(QIODevice::WriteOnly));
        kaputt.write("GIF89a this is not a picture");
        kaputt.close();
        geraet->SetzeUserbildGruppe(kaputt.fileName());
        QStringList meldungen;
        U->FBilder.OnFehler = [&](const QString &m) { meldungen << m; };
        TdeviceFrame kachel(*U);
        for (int i = 0; i < 5; ++i)
            kachel.SetzeUSBDevice(geraet.get());
        // Five updates but one decode: the store keeps the failed result too.
        QCOMPARE(U->FBilder.Dekodiert(), 1);
        QCOMPARE(meldungen.size(), 1);
        QVERIFY(kachel.Bild()->pixmap().isNull());
        // A second tile on the same stub shares the store, so nothing is reported again.
        TdeviceFrame zweite(*U);
        zweite.SetzeUSBDevice(geraet.get());
        QCOMPARE(meldungen.size(), 1);

        // A missing file clears the picture without a report.
        geraet->SetzeUserbildGruppe(A->Umgebung.datei(QStringLiteral("fehlt_medium.gif")));
        kachel.SetzeUSBDevice(geraet.get());
        QVERIFY(kachel.Bild()->pixmap().isNull());
        QCOMPARE(meldungen.size(), 1);
    }

    void layoutUndSchriften()
    {
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        TAngezeigteWerte werte = geraet->AngezeigteWerte();
        werte.Panel.Height = 300;
        werte.Panel.Width = 150;
        // A negative offset is kept as it is, so the name label starts left of the panel.
        werte.Name.Left = -20;
        werte.Name.Top = 5;
        // The fields are family, point size, style flags and colour; "1000" here gives bold, and
        // clRed gives red text.
        werte.Name.Schriftart = QStringLiteral("Arial,12,1000,clRed");
        werte.Name2.Visible = false;
        werte.Strom.Schriftart = QStringLiteral("Arial,x,kaputt"); // applied as far as it reads
        // The group layout is used because this tile has no Gruppenkopie.
        geraet->SetzeAngezeigteWerteInGruppe(werte);
        TdeviceFrame kachel(*U);
        kachel.SetzeUSBDevice(geraet.get());
        // The tile is one pixel larger than its 150 by 300 panel in each direction.
        QCOMPARE(kachel.size(), QSize(151, 301));
        QCOMPARE(kachel.Panel()->size(), QSize(150, 300));
        QLabel *name = kachel.Beschriftung(TdeviceFrame::Bezeichnung);
        QCOMPARE(name->pos(), QPoint(-20, 5));
        QVERIFY(name->font().bold());
        QCOMPARE(name->font().pointSize(), 12);
        QCOMPARE(name->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // isVisibleTo is used because the tile itself is never shown.
        QVERIFY(!kachel.Beschriftung(TdeviceFrame::Bezeichnung2)->isVisibleTo(kachel.Panel()));
        QCOMPARE(kachel.Beschriftung(TdeviceFrame::Strom)->font().family(), QStringLiteral("Arial"));
    }

    void menueUndDoppelklick()
    {
        auto compact = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("C1"), {});
        auto hf = A->Neu(QStringLiteral("Volmar HF"), QStringLiteral("H1"), {});
        TdeviceFrame kachel(*U);
        // This name reappears in the "Loesche" entry of the log.
        kachel.setObjectName(QStringLiteral("Deviceframe2"));
        kachel.SetzeUSBDevice(compact.get());

        // Collects every entry by text, descending into submenus; an entry with a repeated text
        // replaces the one collected before.
        const auto eintraege = [](QMenu *menue) {
            QHash<QString, QAction *> alle;
            const std::function<void(QMenu *)> sammle = [&](QMenu *m) {
                for (QAction *a : m->actions()) {
                    alle.insert(a->text(), a);
                    if (a->menu())
                        sammle(a->menu());
                }
            };
            sammle(menue);
            return alle;
        };
        std::unique_ptr<QMenu> menue(kachel.ErzeugeMenue());
        auto e = eintraege(menue.get());
        const QList<QAction *> oben = menue->actions().mid(0, 4);
        QCOMPARE(oben[0]->text(), QStringLiteral("Eigenschaften"));
        QCOMPARE(oben[1]->text(), QStringLiteral("Designer"));
        QVERIFY(oben[2]->isSeparator());
        QCOMPARE(oben[3]->text(), QStringLiteral("Ladegeraet loeschen"));
        // Without admin menus and not logged in, properties, designer and delete are disabled.
        QVERIFY(!e.value("Eigenschaften")->isEnabled());
        QVERIFY(!e.value("Designer")->isEnabled());
        QVERIFY(!e.value("Ladegeraet loeschen")->isEnabled());
        QVERIFY(e.value("Ampeltest Wartungsfrei")->isEnabled());
        // On a Compact the orange test is disabled; on the HF charger below it is enabled.
        QVERIFY(!e.value("Ampeltest Orange")->isEnabled());
        QVERIFY(!e.contains("Test"));
        // Logs "Ampeltest C1 2" as the first entry.
        e.value("Ampeltest Gruen")->trigger();

        kachel.SetzeAdminmenues(true);
        U->FTest = true;
        kachel.SetzeUSBDevice(hf.get());
        menue.reset(kachel.ErzeugeMenue());
        e = eintraege(menue.get());
        QVERIFY(e.value("Eigenschaften")->isEnabled());
        QVERIFY(e.value("Designer")->isEnabled());
        QVERIFY(e.value("Ladegeraet loeschen")->isEnabled());
        QVERIFY(!e.value("Ampeltest Alles aus")->isEnabled());
        QVERIFY(e.value("Ampeltest Orange")->isEnabled());
        // Logs "Test H1 1", switching test mode on for the HF charger now shown.
        e.value("Elektrolytmeldung ein")->trigger();

        // Delete asks; only Yes goes on.
        e.value("Ladegeraet loeschen")->trigger();
        U->Antwort = true;
        e.value("Ladegeraet loeschen")->trigger();

        kachel.resize(200, 200);
        // A double click on the serial number label requests the Meridex link for the charger now
        // shown.
        QTest::mouseDClick(kachel.Beschriftung(TdeviceFrame::Seriennummer), Qt::LeftButton);
        QCOMPARE(U->Aufrufe,
                 (QStringList{QStringLiteral("Ampeltest C1 2"), QStringLiteral("Test H1 1"),
                              QStringLiteral("Frage Dass Ladegeraet wird unwiederruflich geloscht. Sind Sie sicher ?"),
                              QStringLiteral("Frage Dass Ladegeraet wird unwiederruflich geloscht. Sind Sie sicher ?"),
                              QStringLiteral("Loesche Deviceframe2"), QStringLiteral("Meridex H1")}));
    }

    void ampelmailNurBeiAenderungUndNurVonDerUebersicht()
    {
        auto geraet = A->Neu(QStringLiteral("Volmar Compact"), QStringLiteral("F1"), {});
        Messe(*geraet, 1);
        geraet->SetzeZeitpunktLetzteAktiveVerbindung(A->Uhr.Jetzt());
        TdeviceFrame gruppe(*U);
        TdeviceFrame uebersicht(*U);
        uebersicht.Gruppenkopie = &gruppe;
        // Clears whatever Post recorded before, so only mails from the updates below are counted.
        A->Post.Vergiss();
        // The first value after the first data mails nothing; then each change
        // once, and only from the overview tile.
        uebersicht.SetzeUSBDevice(geraet.get());
        // After the first update set 1, the sequence 1, 2, 2, 4 changes twice (to 2 and to 4), and
        // the group tile's calls add nothing.
        for (int ampel : {1, 2, 2, 4}) {
            uebersicht.SetzeAmpelzustand(ampel);
            gruppe.SetzeAmpelzustand(ampel);
        }
        // The space in "^Ampel " keeps "Ampeltest" lines out of the count.
        QCOMPARE(A->Post.Aufrufe().filter(QRegularExpression(QStringLiteral("^Ampel "))).size(), 2);
    }
};

// Generates main, which runs every private slot with init and cleanup around each; the moc include
// is needed because Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(TestDeviceFrame)
#include "tst_devicefram.moc"

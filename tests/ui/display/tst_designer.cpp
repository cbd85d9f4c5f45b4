#include "charger/ladegeraetbilder.h"
#include "display/choosedesignform.h"
#include "display/designfenster.h"
#include "display/devicefram.h"
#include "display/formsettings.h"
#include "display/frameverwalter.h"
#include "settings/einstellungsdokument.h"
#include "ui/fensteraufbau.h"
#include "ui/modalhilfe.h"
#include "util/utils.h"
#include "widgets/anordner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

using W = TAngezeigteWerte;

// The main window over scripted chargers, its pictures those of the program.
struct Aufbau {
    FensterAufbau A;
    Aufbau()
    {
        A.ProgrammOrdner = BinOrdner();
        A.Baue();
    }
    TUSBDevice *Neu(const QString &serial, const QString &bezeichnung = QStringLiteral("Volmar Compact"))
    {
        TUSBDevice *g = A.Neu(serial, bezeichnung);
        g->SetzeInUserListe(true);
        return g;
    }
    Tmainformcorvane &Fenster() { return *A.Fenster; }
};

// The designer as a user sees it: shown, exposed, active.
std::unique_ptr<Tdesigner> Oeffne(Aufbau &a, TUSBDevice &g, const QString &bild = {}, bool gruppe = false)
{
    auto d = std::make_unique<Tdesigner>(gruppe ? g.AngezeigteWerteInGruppe() : g.AngezeigteWerte(), bild, g,
                                         std::function<void()>(), gruppe, a.Fenster());
    d->show();
    if (!QTest::qWaitForWindowExposed(d.get()))
        return nullptr;
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d.get()))
        return nullptr;
    return d;
}

// Mouse events through the designer's window, at points of the preview's surface.
struct Maus {
    Tdesigner &D;
    QPoint Im(QPoint p) const { return D.PaintBox1->mapTo(&D, p); }
    void Ziehe(QPoint von, QPoint nach)
    {
        QTest::mousePress(D.windowHandle(), Qt::LeftButton, {}, Im(von));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(D.windowHandle(), Im(von + (nach - von) * i / 4));
        QTest::mouseRelease(D.windowHandle(), Qt::LeftButton, {}, Im(nach));
    }
    void Klicke(QPoint p) { QTest::mouseClick(D.windowHandle(), Qt::LeftButton, {}, Im(p)); }
};

QPoint Mitte(const QWidget *w) { return w->geometry().center(); }

// A click on the box of a check box or radio button (a button wider than its
// text takes no click beside it).
void Kreuze(QAbstractButton *knopf)
{
    QTest::mouseClick(knopf, Qt::LeftButton, {}, QPoint(std::min(8, knopf->width() / 2), knopf->height() / 2));
}

// "Ok" clicked, then what the designer writes back.
TAngezeigteWerte Bestaetige(Tdesigner &d, TAngezeigteWerte werte = {})
{
    QTest::mouseClick(d.Buttonok, Qt::LeftButton);
    bool alle = false;
    bool karteikarten = false;
    if (d.result() == QDialog::Accepted)
        d.Uebernimm(werte, alle, karteikarten);
    return werte;
}

} // namespace

// The designer and the choose-design dialog, clicked and typed like a user.
class TestDesigner : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Values a type does not deliver cannot be switched on and are stored
    // hidden; a value switched off greys its label and is stored hidden too.
    void werteDesTyps_data()
    {
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<QString>("software");
        QTest::addColumn<QStringList>("gesperrt");
        QTest::newRow("radio module") << "USB-Funk-Modul" << ""
                                      << QStringList{"CheckBoxnenndaten", "CheckBoxzustand", "CheckBoxspannung",
                                                     "CheckBoxstrom", "CheckBoxtemperatur", "CheckBoxbetriebszeit",
                                                     "CheckBoxladezeit"};
        QTest::newRow("HF 2.00") << "Volmar HF" << "V2.00 Volmar HF"
                                 << QStringList{"CheckBoxzustand", "CheckBoxbetriebszeit", "CheckBoxladezeit",
                                                "CheckBoxspannung", "CheckBoxstrom", "CheckBoxtemperatur"};
        QTest::newRow("HF 3.02") << "Volmar HF" << "V3.02 Volmar HF"
                                 << QStringList{"CheckBoxzustand", "CheckBoxbetriebszeit", "CheckBoxladezeit"};
        QTest::newRow("Kelvor") << "Kelvor Expert" << "V1.00"
                                << QStringList{"CheckBoxzustand", "CheckBoxspannung", "CheckBoxstrom",
                                               "CheckBoxtemperatur", "CheckBoxladezeit", "CheckBoxnenndaten"};
        QTest::newRow("HFX") << "Power unit" << "V1.00" << QStringList{"CheckBoxbetriebszeit"};
        QTest::newRow("Compact") << "Volmar Compact" << "V2.15" << QStringList{};
    }
    void werteDesTyps()
    {
        QFETCH(QString, bezeichnung);
        QFETCH(QString, software);
        QFETCH(QStringList, gesperrt);
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"), bezeichnung);
        g->SetzeSoftwareversionAsString(software);
        // Every value shown before, whatever the type.
        TAngezeigteWerte alle = InitialeAnzeigewerte(TVolmarCompact);
        g->SetzeAngezeigteWerte(alle);
        auto d = Oeffne(a, *g);
        QVERIFY(d);

        for (int i = 0; i < Tdesigner::AnzahlWerte; ++i) {
            QCheckBox *box = d->CheckBoxes[size_t(i)];
            const bool frei = !gesperrt.contains(box->objectName());
            QCOMPARE(box->isEnabled(), frei);
            QCOMPARE(box->isChecked(), frei);
            QCOMPARE(d->Labels[size_t(i)]->isEnabled(), frei);
            // A click on a locked one changes nothing.
            Kreuze(box);
            QVERIFY(!box->isChecked());
            if (frei) {
                Kreuze(box);
                QVERIFY(box->isChecked());
            }
        }
        Kreuze(d->CheckBox(&W::Name2));
        QVERIFY(!d->Label(&W::Name2)->isEnabled());

        const TAngezeigteWerte werte = Bestaetige(*d);
        for (const auto eintrag : Beschriftungen) {
            const bool sichtbar = !gesperrt.contains(d->CheckBox(eintrag)->objectName()) && eintrag != &W::Name2;
            QCOMPARE((werte.*eintrag).Visible, sichtbar);
        }
    }

    // A size cuts the file name at its first underscore; a folder with an
    // underscore stays whole. The new path is taken even without a file, and
    // the preview then keeps its picture.
    void bildgroesse_data()
    {
        QTest::addColumn<QString>("ordner"); // "": the program's pictures
        QTest::addColumn<bool>("grossVorhanden");
        QTest::newRow("program pictures") << "" << true;
        QTest::newRow("folder with underscore") << "Bilder_alt/Volmar Compact" << false;
    }
    void bildgroesse()
    {
        QFETCH(QString, ordner);
        QFETCH(bool, grossVorhanden);
        Aufbau a;
        QString bild = Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact"), QStringLiteral("_small.gif"));
        if (!ordner.isEmpty()) {
            const QString ziel = QDir(a.A.Umgebung.pfad()).filePath(ordner);
            QVERIFY(QDir().mkpath(ziel));
            QVERIFY(QFile::copy(bild, ziel + QStringLiteral("/Compact_small.gif")));
            bild = ziel + QStringLiteral("/Compact_small.gif");
        }
        const QString gross = QFileInfo(bild).absolutePath() + QStringLiteral("/Compact_large.gif");
        QCOMPARE(QFileInfo::exists(gross), grossVorhanden);
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        auto d = Oeffne(a, *g, bild);
        QVERIFY(d);
        QVERIFY(d->RadioButtonsmall->isChecked());
        const QSize klein = QPixmap(bild).size();
        QCOMPARE(d->ladegeraeteimage->pixmap().size(), klein);
        // The record's picture rectangle, not the file's size.
        const QSize rechteck = d->ladegeraeteimage->size();
        QCOMPARE(rechteck, QSize(g->AngezeigteWerte().Image.Width, g->AngezeigteWerte().Image.Height));

        Kreuze(d->RadioButtonlarge);

        QCOMPARE(d->AngezeigtesBild(), gross);
        QCOMPARE(d->ladegeraeteimage->pixmap().size(), grossVorhanden ? QPixmap(gross).size() : klein);
        // A new picture sizes the image to itself; none leaves it.
        const QSize erwartet = grossVorhanden ? QPixmap(gross).size() : rechteck;
        QCOMPARE(d->ladegeraeteimage->size(), erwartet);

        const TAngezeigteWerte werte = Bestaetige(*d);
        QCOMPARE(werte.Bildgroesse, QStringLiteral("_large.gif"));
        QCOMPARE(werte.Image.Width, erwartet.width());
        QCOMPARE(g->UserBild(), gross);
    }

    // A picture whose name carries no size (not one of the program's) is
    // shown and kept as it is until a size is chosen; then the name is
    // taken whole and the size appended.
    void bildOhneGroesse()
    {
        Aufbau a;
        const QString eigenes = a.A.Umgebung.datei(QStringLiteral("Eigenes.gif"));
        QVERIFY(QFile::copy(Bild(QStringLiteral("Volmar HF"), QStringLiteral("HF")), eigenes));
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        g->SetzeUserBild(eigenes);
        {
            auto d = Oeffne(a, *g, eigenes);
            QVERIFY(d);
            QCOMPARE(d->ladegeraeteimage->pixmap().size(), QPixmap(eigenes).size());
            Bestaetige(*d);
            QCOMPARE(g->UserBild(), eigenes);
        }
        auto d = Oeffne(a, *g, eigenes);
        QVERIFY(d);
        Kreuze(d->RadioButtonmedium);
        QCOMPARE(d->AngezeigtesBild(), eigenes + QStringLiteral("_medium.gif"));
        QVERIFY(!d->ladegeraeteimage->pixmap().isNull());
        Bestaetige(*d);
        QCOMPARE(g->UserBild(), eigenes + QStringLiteral("_medium.gif"));
    }

    // Labels move by one grid step per arrow key and land on the grid when
    // dragged; without "Am Raster ausrichten" both are single pixels. The
    // check mark is kept for the next designer.
    void raster_data()
    {
        QTest::addColumn<bool>("amRaster");
        QTest::addColumn<int>("schritt");
        QTest::newRow("grid") << true << 20;
        QTest::newRow("no grid") << false << 1;
    }
    void raster()
    {
        QFETCH(bool, amRaster);
        QFETCH(int, schritt);
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        {
            auto d = Oeffne(a, *g);
            QVERIFY(d);
            QVERIFY(d->AmRasterausrichten1->isChecked());
            if (!amRaster)
                d->AmRasterausrichten1->trigger();
            QCOMPARE(d->SizeCtrl1->Raster(), schritt);
            Maus maus{*d};
            QLabel *strom = d->Label(&W::Strom);
            const QPoint start = strom->pos();

            maus.Klicke(Mitte(strom));
            QCOMPARE(d->SizeCtrl1->Auswahl(), QList<QWidget *>{strom});
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(strom->pos(), start + QPoint(schritt, 2 * schritt));

            // A switched-off label is dragged all the same.
            Kreuze(d->CheckBox(&W::Strom));
            QVERIFY(!strom->isEnabled());
            const QPoint vorher = strom->pos();
            maus.Ziehe(Mitte(strom), Mitte(strom) + QPoint(33, 47));
            const QPoint gezogen = vorher + QPoint(33, 47);
            const QPoint erwartet = amRaster ? QPoint(qRound(gezogen.x() / 20.0) * 20, qRound(gezogen.y() / 20.0) * 20)
                                             : gezogen;
            QCOMPARE(strom->pos(), erwartet);

            const TAngezeigteWerte werte = Bestaetige(*d);
            QCOMPARE(QPoint(werte.Strom.Left, werte.Strom.Top), erwartet - d->Ladegeraetepanel->pos());
            QVERIFY(!werte.Strom.Visible);
        }
        auto wieder = Oeffne(a, *g);
        QVERIFY(wieder);
        QCOMPARE(wieder->AmRasterausrichten1->isChecked(), amRaster);
    }

    // Picture and labels belong to the panel: dragged alone, it takes them
    // along, and what is written back is relative to it. Dragging the panel's
    // handle resizes it.
    void panelNimmtInhaltMit()
    {
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        const TAngezeigteWerte vorher = g->AngezeigteWerte();
        auto d = Oeffne(a, *g);
        QVERIFY(d);
        Maus maus{*d};
        QLabel *name = d->Label(&W::Name);
        const QPoint nameAuf = name->pos();
        // A spot of the panel that no label and no picture covers.
        const QPoint frei(200, 150);
        QCOMPARE(d->PaintBox1->childAt(frei), d->Ladegeraetepanel);

        maus.Ziehe(frei, frei + QPoint(40, 60));
        QCOMPARE(d->Ladegeraetepanel->pos(), QPoint(40, 60));
        QCOMPARE(name->pos(), nameAuf + QPoint(40, 60));
        QVERIFY(d->SizeCtrl1->MausGroessenaenderung());

        // The top left handle, 20 px further out each way: the panel grows
        // there, and its content keeps its place in it.
        const QPoint ecke = d->Ladegeraetepanel->pos() - QPoint(3, 3);
        maus.Ziehe(ecke, ecke - QPoint(20, 20));
        QCOMPARE(d->Ladegeraetepanel->geometry(),
                 QRect(QPoint(20, 40), QSize(vorher.Panel.Width + 20, vorher.Panel.Height + 20)));
        QCOMPARE(name->pos(), nameAuf + QPoint(20, 40));

        const TAngezeigteWerte werte = Bestaetige(*d);
        QCOMPARE(werte.Panel.Left, 0);
        QCOMPARE(werte.Panel.Top, 0);
        QCOMPARE(werte.Panel.Width, vorher.Panel.Width + 20);
        QCOMPARE(werte.Name.Left, vorher.Name.Left);
        QCOMPARE(werte.Name.Top, vorher.Name.Top);
        QCOMPARE(werte.Image.Left, vorher.Image.Left);
        QVERIFY(werte.PositionenEingestellt);
    }

    // Font texts that cannot be read are applied as far as they read; what
    // is written back is always a whole font text. "Schriftart" takes the
    // font dialog's choice; "Links ausrichten" the first selected label's left.
    void schriftenUndAusrichten()
    {
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        TAngezeigteWerte w = g->AngezeigteWerte();
        w.Name.Schriftart = QStringLiteral("Liberation Serif,abc,1000,clRed");
        w.Name2.Schriftart = QStringLiteral(",,,,");
        w.Gruppe.Schriftart = QStringLiteral("Liberation Sans,12,1x00,clRed");
        w.Strom.Schriftart = QString(QChar(0)) + QStringLiteral(",\x01,9999999");
        g->SetzeAngezeigteWerte(w);
        auto d = Oeffne(a, *g);
        QVERIFY(d);
        QCOMPARE(d->Label(&W::Name)->font().family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(d->Label(&W::Gruppe)->font().pointSize(), 12);

        QLabel *name = d->Label(&W::Name);
        QLabel *zustand = d->Label(&W::Zustand);
        Maus maus{*d};
        maus.Klicke(Mitte(zustand));
        QTest::mouseClick(d->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, maus.Im(Mitte(name)));
        QCOMPARE(d->SizeCtrl1->Auswahl(), (QList<QWidget *>{zustand, name}));
        d->Kontextmenue(name);
        QVERIFY(d->Linksausrichten1->isEnabled());
        QVERIFY(d->Schriftart1->isEnabled());
        d->Linksausrichten1->trigger();
        QCOMPARE(name->x(), zustand->x());
        d->Kontextmenue(d->Ladegeraetepanel);
        QVERIFY(!d->Schriftart1->isEnabled());

        QFont gewaehlt(QStringLiteral("Liberation Sans"));
        gewaehlt.setPointSize(16);
        gewaehlt.setItalic(true);
        BeiOffenemDialog<QFontDialog>([gewaehlt](QFontDialog *dialog) {
            dialog->setCurrentFont(gewaehlt);
            dialog->accept();
        });
        d->Kontextmenue(name);
        d->Schriftart1->trigger();
        QCOMPARE(d->SizeCtrl1->Auswahl(), QList<QWidget *>{name});

        const TAngezeigteWerte werte = Bestaetige(*d);
        QVERIFY2(werte.Name.Schriftart.startsWith(QLatin1String("Liberation Sans,16,0100,")),
                 qPrintable(werte.Name.Schriftart));
        QCOMPARE(werte.Name.Left, werte.Zustand.Left);
        // Every stored text reads back to itself.
        for (const auto eintrag : Beschriftungen) {
            const QString text = (werte.*eintrag).Schriftart;
            TSchrift schrift;
            StringToFont(text, schrift);
            QCOMPARE(FontToString(schrift), text);
        }
    }

    // The line of the chosen charger gives its design, also when another
    // charger's serial is a prefix of its serial and comes first.
    void andererLadegeraetMitPraefix_data()
    {
        QTest::addColumn<int>("zeile");
        QTest::addColumn<int>("links");
        QTest::newRow("AB1") << 0 << 11;
        QTest::newRow("AB12") << 1 << 222;
    }
    void andererLadegeraetMitPraefix()
    {
        QFETCH(int, zeile);
        QFETCH(int, links);
        Aufbau a;
        for (const auto &[serial, x] : {std::pair{"AB1", 11}, std::pair{"AB12", 222}}) {
            TUSBDevice *g = a.Neu(QLatin1String(serial));
            TAngezeigteWerte w = g->AngezeigteWerte();
            w.Name.Left = x;
            g->SetzeAngezeigteWerte(w);
            g->SetzeUserBild(QStringLiteral("/bilder/") + QLatin1String(serial) + QStringLiteral("_small.gif"));
            g->SetzeUserbildGruppe(QStringLiteral("/bilder/") + QLatin1String(serial) + QStringLiteral("_large.gif"));
            g->SetzeUserBezeichnung(QStringLiteral("Stapler"));
        }
        a.A.Neu(QStringLiteral("NEU9"));
        Tchoosedesign c(a.A.Laderaum());
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QCOMPARE(c.ComboBox1->count(), 2); // not adopted: not listed
        QCOMPARE(c.ComboBox1->itemText(1), QStringLiteral("AB12 Stapler  "));
        QVERIFY(!c.Buttonok->isEnabled());

        c.ComboBox1->setFocus();
        for (int i = 0; i <= zeile; ++i)
            QTest::keyClick(c.ComboBox1, Qt::Key_Down);
        QCOMPARE(c.ComboBox1->currentIndex(), zeile);
        QVERIFY(c.Buttonok->isEnabled());
        Kreuze(c.CheckBox1);
        QTest::mouseClick(c.Buttonok, Qt::LeftButton);
        QCOMPARE(c.result(), int(QDialog::Accepted));

        TAngezeigteWerte werte;
        QString bild, gruppenbild;
        QVERIFY(c.Uebernimm(werte, bild, gruppenbild));
        QCOMPARE(werte.Name.Left, links);
        const QString serial = zeile == 0 ? QStringLiteral("AB1") : QStringLiteral("AB12");
        QCOMPARE(bild, QStringLiteral("/bilder/") + serial + QStringLiteral("_small.gif"));
        QCOMPARE(gruppenbild, QStringLiteral("/bilder/") + serial + QStringLiteral("_large.gif"));
    }

    // Another type's design switches on nothing this charger lacks: the
    // locked values stay off and are stored hidden.
    void fremdesDesignBeachtetDenTyp()
    {
        Aufbau a;
        TUSBDevice *compact = a.Neu(QStringLiteral("C1"));
        TUSBDevice *funk = a.Neu(QStringLiteral("F1"), QStringLiteral("USB-Funk-Modul"));
        auto d = Oeffne(a, *funk);
        QVERIFY(d);
        BeiOffenemDialog<Tchoosedesign>([](Tchoosedesign *c) {
            c->ComboBox1->setCurrentIndex(0);
            QTest::mouseClick(c->Buttonok, Qt::LeftButton);
        });
        QTest::mouseClick(d->Designuebernehmen, Qt::LeftButton);

        QVERIFY(compact->AngezeigteWerte().Zustand.Visible);
        QVERIFY(!d->CheckBox(&W::Zustand)->isChecked());
        QVERIFY(!d->CheckBox(&W::Zustand)->isEnabled());
        QVERIFY(!d->Label(&W::Zustand)->isEnabled());
        QVERIFY(d->CheckBox(&W::Name)->isChecked());
        const TAngezeigteWerte werte = Bestaetige(*d);
        QVERIFY(!werte.Zustand.Visible && !werte.Strom.Visible && !werte.Nenndaten.Visible);
        QVERIFY(werte.Name.Visible);
    }

    // Cancelled after another charger's design was taken over with its
    // picture: the layout stays, the pictures have changed, and the tile
    // shows the new one.
    void abbruchBehaeltBilder()
    {
        Aufbau a;
        TUSBDevice *quelle = a.Neu(QStringLiteral("Q1"), QStringLiteral("Volmar HF"));
        TUSBDevice *ziel = a.Neu(QStringLiteral("Z1"));
        TAngezeigteWerte fremd = quelle->AngezeigteWerte();
        fremd.Name.Left = 140;
        fremd.ShowAsRahmen = true;
        quelle->SetzeAngezeigteWerte(fremd);
        const QString hfBild = Bild(QStringLiteral("Volmar HF"), QStringLiteral("HF"), QStringLiteral("_large.gif"));
        quelle->SetzeUserBild(hfBild);
        quelle->SetzeUserbildGruppe(hfBild);
        ziel->SetzeUserBild(Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact")));
        FensterAufbau::Verarbeite();
        const TAngezeigteWerte vorher = ziel->AngezeigteWerte();
        a.Fenster().SetzeAngemeldet(true);
        TdeviceFrame *kachel = a.Fenster().Frameverwalter().GetFrame(ziel);
        QVERIFY(kachel);

        bool vorschauGesehen = false;
        BeiOffenemDialog<Tdesigner>([&](Tdesigner *d) {
            BeiOffenemDialog<Tchoosedesign>([](Tchoosedesign *c) {
                c->ComboBox1->setCurrentIndex(0);
                Kreuze(c->CheckBox1);
                QTest::mouseClick(c->Buttonok, Qt::LeftButton);
            });
            QTest::mouseClick(d->Designuebernehmen, Qt::LeftButton);
            vorschauGesehen = d->Label(&W::Name)->x() - d->Ladegeraetepanel->x() == 140
                              && d->RadioButtonrahmen->isChecked() && d->RadioButtonlarge->isChecked()
                              && d->AngezeigtesBild() == hfBild;
            QTest::mouseClick(d->Buttoncancel, Qt::LeftButton);
        });
        kachel->OeffneDesigner();

        QVERIFY(vorschauGesehen);
        QCOMPARE(ziel->AngezeigteWerte(), vorher);
        QCOMPARE(ziel->UserBild(), hfBild);
        QCOMPARE(ziel->UserbildGruppe(), hfBild);
        QCOMPARE(kachel->AktuellesBild(), GrauesBild(hfBild));
    }

    // "Eigenschaften" opens the tile's properties on top; a picture chosen
    // there is what the designer previews afterwards.
    void eigenschaftenAusDemDesigner()
    {
        Aufbau a;
        TUSBDevice *g = a.Neu(QStringLiteral("S1"));
        a.A.Polle(g);
        g->SetzeUserBild(Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact")));
        FensterAufbau::Verarbeite();
        TdeviceFrame *kachel = a.Fenster().Frameverwalter().GetFrame(g);
        QVERIFY(kachel);

        QString gezeigt;
        BeiOffenemDialog<Tdesigner>([&gezeigt](Tdesigner *d) {
            BeiOffenemDialog<TSetting>([](TSetting *s) {
                QListWidget *liste = s->BilderListBox;
                const QRect zeile = liste->visualItemRect(liste->findItems(QStringLiteral("CompactDisplay_small.gif"),
                                                                           Qt::MatchExactly)
                                                              .value(0));
                QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zeile.center());
                QTest::mouseClick(s->Button2, Qt::LeftButton);
            });
            QTest::mouseClick(d->Button1, Qt::LeftButton);
            gezeigt = d->AngezeigtesBild();
            QTest::mouseClick(d->Buttoncancel, Qt::LeftButton);
        });
        kachel->OeffneDesigner();

        const QString neu = Bild(QStringLiteral("Volmar Compact"), QStringLiteral("CompactDisplay"));
        QCOMPARE(g->UserBild(), neu);
        QCOMPARE(gezeigt, neu);
    }

    // Confirmed with both options on the overview tile: the design goes to
    // the group tile and to the other charger of the group, each tile
    // keeping its place, and the file saved afterwards holds it.
    void fuerAlleUndAlleKarteikarten()
    {
        Aufbau a;
        TUSBDevice *erster = a.Neu(QStringLiteral("S1"));
        TUSBDevice *zweiter = a.Neu(QStringLiteral("S2"));
        TUSBDevice *fremder = a.Neu(QStringLiteral("S3"));
        erster->SetzeUserGruppe(QStringLiteral("Halle"));
        zweiter->SetzeUserGruppe(QStringLiteral("Halle"));
        fremder->SetzeUserGruppe(QStringLiteral("Lager"));
        erster->SetzeFensterposition(true, 500, 40);
        zweiter->SetzeFensterposition(false, 300, 20);
        zweiter->SetzeFensterposition(true, 600, 60);
        const QString bild = Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact"));
        erster->SetzeUserBild(bild);
        FensterAufbau::Verarbeite();
        a.Fenster().ErzeugeGruppen();
        const TAngezeigteWerte fremdVorher = fremder->AngezeigteWerte();
        TdeviceFrame *kachel = a.Fenster().Frameverwalter().GetFrame(erster);
        QVERIFY(kachel);

        BeiOffenemDialog<Tdesigner>([](Tdesigner *d) {
            Kreuze(d->RadioButtonrahmen);
            Kreuze(d->CheckBoxapplytoall);
            Kreuze(d->CheckBoxkarteikarte);
            Maus{*d}.Klicke(Mitte(d->Label(&W::Strom)));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTest::mouseClick(d->Buttonok, Qt::LeftButton);
        });
        kachel->OeffneDesigner();

        const int stromLinks = InitialeAnzeigewerte(TVolmarCompact).Strom.Left + 20;
        QCOMPARE(erster->AngezeigteWerte().Strom.Left, stromLinks);
        QCOMPARE(erster->AngezeigteWerteInGruppe().Strom.Left, stromLinks);
        QCOMPARE(erster->AngezeigteWerteInGruppe().Fensterposition.Left, 500);
        QCOMPARE(zweiter->AngezeigteWerte().Strom.Left, stromLinks);
        QCOMPARE(zweiter->AngezeigteWerteInGruppe().Strom.Left, stromLinks);
        QCOMPARE(zweiter->AngezeigteWerte().Fensterposition.Left, 300);
        QCOMPARE(zweiter->AngezeigteWerteInGruppe().Fensterposition.Left, 600);
        QVERIFY(zweiter->AngezeigteWerte().ShowAsRahmen && zweiter->AngezeigteWerteInGruppe().ShowAsRahmen);
        QCOMPARE(zweiter->UserBild(), bild);
        QCOMPARE(fremder->AngezeigteWerte(), fremdVorher);
        QCOMPARE(a.Fenster().Frameverwalter().GetFrame(zweiter)->Beschriftung(TdeviceFrame::Strom)->x(), stromLinks);

        const TEinstellungsDokument xml = TEinstellungsDokument::AusDatei(a.A.Settingsdatei());
        QCOMPARE(LeseEinstellungInteger(xml, QStringLiteral("Ladegeraet_S2"),
                                        QStringLiteral("AngezeigteWerte.Strom.Left"), -1),
                 stromLinks);
    }
};

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"

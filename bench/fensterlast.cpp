// The files and the screen check of scripts/fenster-last: N adopted chargers
// whose tiles all fit on one overview page of a 1920 x 1440 screen.
//
//   fensterlast dateien <folder> <chargers>
//       <folder>/bus.json and <folder>/config/.../Corvane.settings
//   fensterlast bildschirm <display> <chargers>
//       reads the screen back and prints how many tiles show a lit lamp colour

#include "fixtures/bildschirm.h"
#include "fixtures/einstellungsfixture.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testsimulation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <array>

using namespace corvane;
using namespace corvane::test;

namespace {

constexpr int Spalten = 10;
constexpr int Breite = 185;
constexpr int Hoehe = 125;
constexpr int AbstandX = 190;
constexpr int AbstandY = 130;
// Where a tile shows nothing but its panel: left of the labels.
constexpr int ProbeX = 8;
constexpr int ProbeY = 50;
constexpr int ProbeGroesse = 6;

// The lamps the simulated chargers start with: main charge (red), post charge
// (yellow), end of charge and conservation (green); never off, so a tile
// still grey has not shown its charger yet.
constexpr std::array<int, 4> Startphasen = {4, 5, 8, 9};
constexpr std::array<quint32, 4> Lampenfarben = {0xFF0000, 0xFFFF00, 0x00FF00, 0xFF8000};

QPoint Position(int i) { return {5 + (i % Spalten) * AbstandX, 5 + (i / Spalten) * AbstandY}; }

QString Serial(int i) { return QStringLiteral("FL%1").arg(i, 4, 10, QLatin1Char('0')); }

// A small tile: name, phase and the values that change at every poll beside
// a small picture; the rest hidden.
TAngezeigteWerte Layout(TAngezeigteWerte w, QPoint position)
{
    w.Fensterposition.Left = position.x();
    w.Fensterposition.Top = position.y();
    w.Panel.Width = Breite;
    w.Panel.Height = Hoehe;
    w.Image = {125, 6, 40, 55, QString(), true};
    for (auto feld : Beschriftungen)
        (w.*feld).Visible = false;
    const std::pair<TAnzeigeInformationen TAngezeigteWerte::*, int> zeilen[] = {
        {&TAngezeigteWerte::Name, 2},         {&TAngezeigteWerte::Zustand, 28},
        {&TAngezeigteWerte::Spannung, 44},    {&TAngezeigteWerte::Strom, 60},
        {&TAngezeigteWerte::Temperatur, 76},  {&TAngezeigteWerte::Ladezeit, 92},
        {&TAngezeigteWerte::Betriebszeit, 108},
    };
    for (const auto &[feld, oben] : zeilen) {
        (w.*feld).Left = 20;
        (w.*feld).Top = oben;
        (w.*feld).Visible = true;
    }
    w.Name.Schriftart = QStringLiteral("Tahoma,11,1000,clBlack");
    w.ShowAsRahmen = false;
    return w;
}

int Dateien(const QString &ordner, int anzahl)
{
    QByteArray bus;
    QList<TLadegeraetDaten> geraete;
    for (int i = 0; i < anzahl; ++i) {
        if (i > 0)
            bus += ',';
        bus += QStringLiteral(R"({"serial": "%1", "description": "Volmar Compact", "startPhase": %2})")
                   .arg(Serial(i))
                   .arg(Startphasen[size_t(i) % Startphasen.size()])
                   .toUtf8();
        TLadegeraetDaten d = Ladegeraet(Serial(i), QStringLiteral("Volmar Compact"), QString::number(i + 1));
        d.UserBild = Bild(QStringLiteral("Volmar Compact"), QStringLiteral("Compact"), QStringLiteral("_small.gif"));
        d.UserbildGruppe = d.UserBild;
        d.AngezeigteWerte = Layout(d.AngezeigteWerte, Position(i));
        d.AngezeigteWerteInGruppe = d.AngezeigteWerte;
        geraete << d;
    }
    const QDir ziel(ordner);
    if (!SchreibeSimulationsbus(ziel.filePath(QStringLiteral("bus.json")), bus)) {
        QTextStream(stderr) << "fensterlast: cannot write the bus file\n";
        return 1;
    }
    TFixtureAllgemein allgemein;
    allgemein.Timeout = 750;
    allgemein.Seitenfarben = {Seitenmarke};
    const QString programmordner = QDir(BinOrdner()).absolutePath() + QLatin1Char('/');
    if (!SchreibeEinstellungen(ziel.filePath(QStringLiteral("config/Halvern Gmbh & Co. KG/Corvane/Corvane.settings")),
                               geraete, allgemein, programmordner)) {
        QTextStream(stderr) << "fensterlast: cannot write the settings file\n";
        return 1;
    }
    return 0;
}

int Bildschirm(const QString &display, int anzahl)
{
    const TBildschirmfoto foto = TBildschirmfoto::Lies(display);
    if (!foto.Gueltig()) {
        QTextStream(stderr) << "fensterlast: cannot read the screen of " << display << '\n';
        return 1;
    }
    const QPoint inhalt = foto.Erstes(SeitenmarkeRgb);
    int leuchtend = 0;
    if (inhalt.x() >= 0) {
        for (int i = 0; i < anzahl; ++i) {
            const QPoint p = inhalt + Position(i) + QPoint(ProbeX, ProbeY);
            for (quint32 farbe : Lampenfarben)
                if (foto.Einfarbig(p.x(), p.y(), ProbeGroesse, ProbeGroesse, farbe)) {
                    ++leuchtend;
                    break;
                }
        }
    }
    QTextStream(stdout) << leuchtend << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int anzahl = a.value(3).toInt();
    if (a.size() == 4 && a[1] == QLatin1String("dateien") && anzahl > 0)
        return Dateien(a[2], anzahl);
    if (a.size() == 4 && a[1] == QLatin1String("bildschirm") && anzahl > 0)
        return Bildschirm(a[2], anzahl);
    QTextStream(stderr) << "usage: fensterlast dateien <folder> <chargers> | bildschirm <display> <chargers>\n";
    return 2;
}

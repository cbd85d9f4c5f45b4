// Photographs the windows of Corvane for a language: the main window over
// real Linkagent bridges running simulated chargers of every kind, in several
// groups and states, then its pages, dialogs and a tile's menu. Run under
// Xvfb by scripts/screenshots: fotograf <folder> <language>.

#include "charger/usbdevice.h"
#include "admin/clsabout.h"
#include "admin/options.h"
#include "discovery/ladegeraeteverwaltung.h"
#include "discovery/usbverwalter.h"
#include "display/choosedesignform.h"
#include "display/designfenster.h"
#include "display/devicefram.h"
#include "display/formsettings.h"
#include "display/frameverwalter.h"
#include "display/seiten.h"
#include "fixtures/einstellungsfixture.h"
#include "fixtures/tempumgebung.h"
#include "fixtures/testsimulation.h"
#include "history/verlaufsfenster.h"
#include "history/verlaufsschreiber.h"
#include "notify/clsemailsendsettings.h"
#include "notify/formemailsettings.h"
#include "service/formusbhid.h"
#include "settings/benutzerwerte.h"
#include "shell/dlgpassword.h"
#include "shell/mainformcorvane.h"
#include "util/uebersetzung.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

using namespace corvane;
using namespace corvane::test;

namespace {

QString Ordner;
QString Sprache;

// Runs a nested event loop rather than sleeping, so timers, sockets and repaints keep being
// handled while the photographer pauses.
void Warte(int ms)
{
    QEventLoop schleife;
    QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
    schleife.exec();
}

// Polls fertig every 100 ms until it holds or ms have passed, then asks once more, so the result
// is the state at return: a condition that turns true after 250 ms returns true after about 300
// ms, and one never true returns false after just over ms.
bool WarteBis(const std::function<bool()> &fertig, int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (!fertig() && uhr.elapsed() < ms)
        Warte(100);
    return fertig();
}

// A dialog as it draws itself (shown, without window decorations).
void Dialogfoto(const QString &name, QWidget *dialog)
{
    dialog->show();
    // The 400 ms let the shown dialog lay itself out and paint before grab() renders it.
    Warte(400);
    // The file is the photo name, an underscore, the language and ".png" inside Ordner, e.g.
    // "info" in "en" gives info_en.png. A failed save is reported on stderr and the run goes on.
    const QString datei = QDir(Ordner).filePath(name + QLatin1Char('_') + Sprache + QStringLiteral(".png"));
    if (!dialog->grab().save(datei))
        QTextStream(stderr) << "fotograf: cannot write " << datei << '\n';
    else
        QTextStream(stdout) << datei << '\n';
}

// The screen where `fenster` is, with whatever lies on top (menus included).
void Foto(const QString &name, QWidget *fenster, QRect bereich = {})
{
    Warte(300);
    // An empty rectangle means the window's frame geometry, title bar included; grabWindow(0, ...)
    // reads the screen itself, which is why popups lying over the window are in the picture.
    if (bereich.isNull())
        bereich = fenster->frameGeometry();
    const QPixmap bild = QGuiApplication::primaryScreen()->grabWindow(0, bereich.x(), bereich.y(), bereich.width(),
                                                                      bereich.height());
    const QString datei = QDir(Ordner).filePath(name + QLatin1Char('_') + Sprache + QStringLiteral(".png"));
    if (!bild.save(datei))
        QTextStream(stderr) << "fotograf: cannot write " << datei << '\n';
    else
        QTextStream(stdout) << datei << '\n';
}

// One row per charger: serial, description, name, group and battery group go into the settings
// record, Ordner and Bild pick its picture, and Rahmen sets the frame display in both single and
// group view.
struct TLadegeraetBild {
    const char *Serial;
    const char *Bezeichnung;
    const char *Name;
    const char *Gruppe;
    int Batteriegruppe;
    const char *Ordner;
    const char *Bild;
    const char *Bus; // the simulator's fields; null: not on the bus (absent)
    bool Rahmen;
};

// Six adopted chargers on the bus in several groups and states, one adopted
// charger that is gone, and two new ones that nobody adopted yet.
constexpr TLadegeraetBild Ladegeraete[] = {
    {"C10001", "Volmar Compact", "Stapler 1", "Halle A", 1, "Volmar Compact", "Compact",
     R"("startPhase": 8, "timescale": 1)", false},
    {"C10002", "Volmar Compact", "Stapler 2", "Halle A", 1, "Volmar", "Compact3kW",
     R"("display": true, "variant": 5, "startPhase": 4, "timescale": 1)", false},
    {"H10003", "Volmar HF", "Schlepper 3", "Halle B", 2, "Volmar HF", "HF",
     R"("software": "V3.02 Volmar HF", "startPhase": 5, "timescale": 1)", false},
    {"K10004", "Kelvor Expert", "Reinigung 4", "Halle B", 3, "Kelvor Expert", "Expert",
     R"("startPhase": 8, "timescale": 1)", false},
    {"X10005", "Power unit", "Regal 5", "Halle A", 2, "Volmar", "HFX", R"("startPhase": 9, "timescale": 1)", true},
    {"F10006", "USB-Funk-Modul", "Funk 6", "", 0, "Funk Modul", "Funkmodul", "", false},
    {"C10007", "Volmar Compact", "Stapler 7", "Halle B", 3, "Volmar Compact", "CompactDisplay", nullptr, false},
};

} // namespace

int main(int argc, char *argv[])
{
    TempUmgebung umgebung; // XDG_CONFIG_HOME for everything below
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern GmbH&Co.KG"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    // The arguments are checked only once QApplication exists; a missing one ends the run with
    // exit code 2.
    if (argc < 3) {
        QTextStream(stderr) << "usage: fotograf <folder> <language>\n";
        return 2;
    }
    Ordner = QString::fromLocal8Bit(argv[1]);
    Sprache = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(Ordner);
    qputenv("CORVANE_BIN_DIR", CORVANE_BIN);
    SetzeKatalogOrdner(QStringLiteral(CORVANE_BIN "/translations"));
    TBenutzerwerte::Speicher(QStringLiteral("Allgemein"))->setValue(QStringLiteral("Sprache"), Sprache);
    // A sample every second, so the history window has something to show.
    TBenutzerwerte::Speicher(QStringLiteral("Verlauf"))->setValue(QStringLiteral("Abtastintervall"), 1);

    QByteArray bus;
    QList<TLadegeraetDaten> geraete;
    // nummer counts every row, present on the bus or not, and places the tiles.
    int nummer = 0;
    for (const TLadegeraetBild &l : Ladegeraete) {
        // Tiles go six to a row, 232 px apart across and 452 down; nummer 6 lands in column 0 of
        // row 1, at x 10, y 462.
        const int spalte = nummer % 6, zeile = nummer / 6;
        TLadegeraetDaten d = Ladegeraet(QLatin1String(l.Serial), QLatin1String(l.Bezeichnung),
                                        QLatin1String(l.Name), QLatin1String(l.Gruppe), l.Batteriegruppe,
                                        10 + spalte * 232, 10 + zeile * 452);
        // Arranged as an administrator would: the picture between the names
        // and the measurements instead of under them.
        for (TAngezeigteWerte *werte : {&d.AngezeigteWerte, &d.AngezeigteWerteInGruppe}) {
            werte->Image.Top = 100;
            werte->Image.Left = 56;
        }
        d.UserBild = Bild(QLatin1String(l.Ordner), QLatin1String(l.Bild));
        d.UserbildGruppe = d.UserBild;
        d.AngezeigteWerte.ShowAsRahmen = d.AngezeigteWerteInGruppe.ShowAsRahmen = l.Rahmen;
        // In group view the tiles take three columns in one row: nummer 0, 1, 2 give x 10, 242,
        // 474, and nummer 3 starts again at 10.
        d.AngezeigteWerteInGruppe.Fensterposition.Left = 10 + (nummer % 3) * 232;
        d.AngezeigteWerteInGruppe.Fensterposition.Top = 10;
        geraete << d;
        ++nummer;
        // A null Bus keeps the charger out of the simulated bus, so it stays adopted but absent;
        // an empty string adds an entry with only serial and description, e.g. {"serial":
        // "F10006", "description": ...}.
        if (l.Bus) {
            QByteArray eintrag = QByteArray(R"({"serial": ")") + l.Serial + R"(", "description": ")" + l.Bezeichnung
                                 + '"';
            if (*l.Bus)
                eintrag += QByteArray(", ") + l.Bus;
            // Entries are joined by ", " with no separator before the first, so bus holds JSON
            // objects without enclosing brackets, handed to SchreibeSimulationsbus as they are.
            bus += (bus.isEmpty() ? "" : ", ") + eintrag + '}';
        }
    }
    // Two serials on the bus that are not in geraete, so they show up as new chargers. The leading
    // comma relies on bus already holding entries, which the rows above provide.
    bus += R"(, {"serial": "N20008", "description": "Volmar Compact"}, {"serial": "N20009", "description": "Volmar HF"})";
    const QString busdatei = umgebung.datei(QStringLiteral("bus.json"));
    SchreibeSimulationsbus(busdatei, bus);
    // These variables are set before the main window is constructed below; the two ports come from
    // separate FreierPort calls.
    qputenv("CORVANE_SIMULATION", busdatei.toLocal8Bit());
    const int port = FreierPort();
    qputenv("CORVANE_FIRST_BRIDGE_PORT", QByteArray::number(port));
    qputenv("CORVANE_LIVE_PORT", QByteArray::number(FreierPort()));

    TFixtureAllgemein allgemein;
    allgemein.Gruppennamen = {QStringLiteral("Stapler"), QStringLiteral("Schlepper"), QStringLiteral("Reinigung")};
    allgemein.Gruppenfarben = {0x0080FF80, 0x00FFC080, 0x0080E0FF};
    const QString settings =
        QDir(umgebung.pfad()).filePath(QStringLiteral("Halvern Gmbh & Co. KG/Corvane/Corvane.settings"));
    SchreibeEinstellungen(settings, geraete, allgemein, QStringLiteral("/-/"));

    Tmainformcorvane::TOptionen optionen;
    optionen.Einrichtung.ProgrammOrdner = QStringLiteral(CORVANE_BIN) + QLatin1Char('/');
    optionen.Argumente = {QStringLiteral("corvane")};
    Tmainformcorvane fenster(std::move(optionen));
    // A fixed geometry at the origin gives every photo of the window the same size and place.
    fenster.setGeometry(0, 0, 1600, 1000);
    fenster.show();

    TLaderaum &laderaum = fenster.Laderaum();
    // Ready once the window has started and the device list holds at least nine entries, matching
    // the seven rows plus the two new serials; each device seen on the bus must also have
    // delivered data once, while a device not seen, like the absent row, is not waited for.
    const auto alleDa = [&] {
        if (!fenster.Gestartet() || int(laderaum.USBDeviceVerwalter().USBListe().size()) < 9)
            return false;
        for (const auto &g : laderaum.USBDeviceVerwalter().USBListe())
            if (g->DeviceAmUSBerkannt() && !g->DatenEinmalEmpfangen())
                return false;
        return true;
    };
    // Waits up to 60 s; on timeout only a warning is printed and the photos are still taken.
    if (!WarteBis(alleDa, 60000))
        QTextStream(stderr) << "fotograf: not every charger answered in time\n";
    // Green for more than half a second puts a battery on the Ranqueue page.
    Warte(3000);

    // The overview is photographed twice, logged out and then logged in through
    // SetzeAngemeldet(true).
    Foto(QStringLiteral("uebersicht_abgemeldet"), &fenster);
    fenster.SetzeAngemeldet(true);
    Foto(QStringLiteral("uebersicht_angemeldet"), &fenster);

    // Shows the tab titled with the group name, then tab 1 for the Ranqueue photo, then returns to
    // tab 0 so later photos of the window show the overview.
    fenster.PageControl1().setCurrentIndex(fenster.Seiten().SeiteMitTitel(QStringLiteral("Halle A")));
    Foto(QStringLiteral("gruppe"), &fenster);
    fenster.PageControl1().setCurrentIndex(1);
    Foto(QStringLiteral("ranqueue"), &fenster);
    fenster.PageControl1().setCurrentIndex(0);

    // value(1) yields null when there are fewer than two tiles, which skips the menu photo.
    TdeviceFrame *kachel = fenster.Frameverwalter().FrameList.value(1);
    if (kachel) {
        QMenu *menue = kachel->ErzeugeMenue();
        menue->popup(kachel->mapToGlobal(QPoint(120, 160)));
        Warte(200);
        // Highlights the first enabled entry with a submenu so that submenu is open in the photo;
        // if none has one, the plain menu is taken.
        for (QAction *aktion : menue->actions())
            if (aktion->menu() && aktion->isEnabled()) {
                menue->setActiveAction(aktion);
                break;
            }
        // A fixed area at the screen's top left is taken instead of the window frame.
        Foto(QStringLiteral("kachelmenue"), &fenster, QRect(0, 0, 900, 800));
        menue->close();
        // The menu made by ErzeugeMenue is closed and deleted here.
        delete menue;
    }

    // VerwalteLadegeraete opens the management window, which is reached through Verwaltung() and
    // moved before the photo.
    fenster.VerwalteLadegeraete();
    TFormladegeraeteverwaltung &verwaltung = fenster.Verwaltung();
    verwaltung.move(100, 100);
    Foto(QStringLiteral("verwaltung"), &verwaltung);
    verwaltung.close();

    TPasswordDlg passwort(&fenster);
    passwort.show();
    passwort.move(200, 200);
    Foto(QStringLiteral("passwort"), &passwort);
    passwort.close();

    // A copy of the running options, filled with sample mail settings, mail events and adapter
    // list; the dialogs below only display it, and it is never handed back.
    TAnwendungsOptionen beispiel = laderaum.Anwendungsoptionen;
    beispiel.Emaileinstellungen.Host = QStringLiteral("mail.halle.example");
    beispiel.Emaileinstellungen.Port = 25;
    beispiel.Emaileinstellungen.AbsenderAdresse = QStringLiteral("corvane@halle.example");
    beispiel.Emaileinstellungen.AbsenderName = QStringLiteral("Corvane Halle A");
    beispiel.Emaileinstellungen.DefaultEmpfaenger = QStringLiteral("leitstand@halle.example");
    beispiel.EmailEreignisse.Ampel_Gruen = {true, QStringLiteral("schicht@halle.example"), QString()};
    beispiel.EmailEreignisse.VerbindungVerloren = {true, QStringLiteral("service@halle.example"), QString()};
    beispiel.USBDeviceListe = {QStringLiteral("10.0.0.7"), QStringLiteral("adapter-halle-b")};
    {
        // Each dialog lives in its own block, so it is destroyed before the next one is built.
        Toptionsfenster dialog(&fenster);
        dialog.Fuelle(beispiel);
        // The names follow the tab indices 0 to 3, and the loop photographs each tab of the same
        // dialog.
        const char *seiten[] = {"optionen_standard", "optionen_usb", "optionen_ranqueue", "optionen_ueberwachung"};
        for (int i = 0; i < 4; ++i) {
            dialog.PageControl1->setCurrentIndex(i);
            Dialogfoto(QLatin1String(seiten[i]), &dialog);
        }
    }
    {
        TEmailsettings dialog(&fenster);
        dialog.SetzeTestmail(fenster.Testmail);
        dialog.Fuelle(beispiel);
        Dialogfoto(QStringLiteral("mailserver"), &dialog);
    }
    {
        TEmaileinstellungen dialog(&fenster);
        dialog.Fuelle(beispiel);
        // Keeps the width of its size hint with a fixed height of 700 px.
        dialog.resize(dialog.sizeHint().width(), 700);
        Dialogfoto(QStringLiteral("mailereignisse"), &dialog);
    }
    {
        TAboutBox dialog(laderaum.Einstellungen().Settingsdatei(), &fenster);
        Dialogfoto(QStringLiteral("info"), &dialog);
    }
    // Designer, properties and design choice need a charger; without C10002 these three photos are
    // skipped.
    if (TUSBDevice *geraet = laderaum.FindeLadegeraet(QStringLiteral("C10002"))) {
        {
            Tdesigner designer(geraet->AngezeigteWerte(), geraet->UserBild(), *geraet, {}, false, fenster, &fenster);
            Dialogfoto(QStringLiteral("designer"), &designer);
        }
        {
            QStringList gruppen = fenster.Gruppenliste();
            TSetting eigenschaften(*geraet, gruppen, {}, fenster, &fenster);
            Dialogfoto(QStringLiteral("eigenschaften"), &eigenschaften);
        }
        {
            Tchoosedesign waehlen(laderaum, &fenster);
            Dialogfoto(QStringLiteral("designwahl"), &waehlen);
        }
    }
    // The terminal form belongs to the main window, so it is hidden again rather than destroyed.
    Dialogfoto(QStringLiteral("hidterminal"), &fenster.Hidform());
    fenster.Hidform().hide();
    // Verlauf() may be null, and then there is no history photo; otherwise the window gets up to
    // 20 s to finish loading the samples recorded at the one-second interval set at the start.
    if (laderaum.Verlauf()) {
        TVerlaufsfenster verlauf(laderaum.Verlauf()->Datei(), QStringLiteral("C10002"), QStringLiteral("Stapler 2"),
                                 &fenster);
        verlauf.resize(1100, 750);
        verlauf.show();
        WarteBis([&] { return !verlauf.Laedt(); }, 20000);
        Dialogfoto(QStringLiteral("verlauf"), &verlauf);
    }

    // The program ends without app.exec(); failed saves show only on stderr, never in the exit
    // code.
    fenster.close();
    return 0;
}

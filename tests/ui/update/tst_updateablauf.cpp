/*
 * Drives TUpdateAblauf against local HTTP servers: the test fixture's server or a scripted one
 * whose mode selects a faulty behaviour. Each test builds a TUmgebung, places a description and an
 * installer in the server folder, and writes the server URL into the user settings. It then runs a
 * check and compares the recorded dialog calls, the server's request log, the files in the target
 * folder, leftovers in the temp folder and the stored time of the last check. Dialogs are replaced
 * by lambdas, so no real window ever blocks.
 */
#include "update/updateablauf.h"

#include "fixtures/httptestserver.h"
#include "fixtures/smtptestserver.h"
#include "fixtures/tempumgebung.h"
#include "settings/benutzerwerte.h"
#include "update/clsdownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace corvane;
using namespace corvane::test;

namespace {

// This is the upper bound for waiting on Beendet. A stall case ends far sooner because
// StauSekunden is 1.
constexpr int WarteMs = 60000;
// This is the folder under the server root that holds the description and the installer. It is
// also the path prefix expected in the request log.
const QString Ordner = QStringLiteral("/softwareupdates/Corvane/");
// This is the exact question text expected when version 110 is offered to a program at version
// 109.
const QString Frage110 =
    QStringLiteral("Im Internet ist die Version V1.10 verfuegbar. Moechten sie diese herunterladen und installieren ?");

// One call of an injected dialog: its kind, title and text (or file name).
struct TAufruf {
    QString Art;
    QString Titel;
    QString Text;
};

// Random content makes the content compare and the digest catch a lost, doubled or misordered
// piece. It also serves as a garbage description.
QByteArray Zufallsbytes(qsizetype anzahl)
{
    QByteArray daten(anzahl, Qt::Uninitialized);
    for (char &c : daten)
        c = char(QRandomGenerator::global()->bounded(256));
    return daten;
}

QByteArray Lies(const QString &datei)
{
    QFile f(datei);
    // A missing file yields a marker that differs from any installer, so the compare fails visibly
    // instead of matching empty data.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString Sha256(const QByteArray &daten)
{
    // The hex digest is written into the description's SHA256 line by Angebot.
    return QString::fromLatin1(QCryptographicHash::hash(daten, QCryptographicHash::Sha256).toHex());
}

// A main window with the status bar's progress bar and cancel button, the
// flow over it with recording dialogs, a server folder, a folder for the
// saved installer, and private config and temp folders.
class TUmgebung {
public:
    // The old TMPDIR is kept so the destructor can restore it. Temp is the first member, so it is
    // created before TMPDIR changes, and the flow's own temp files then land inside it, where
    // ResteImTemp looks.
    TUmgebung()
        : FAltTmp(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        // keinAngebot expects its Hinweis title to equal this window title.
        Fenster.setWindowTitle(QStringLiteral("Corvane V 1.09"));
        auto *layout = new QVBoxLayout(&Fenster);
        Bar = new QProgressBar;
        Knopf = new QPushButton;
        layout->addWidget(Bar);
        layout->addWidget(Knopf);
        Ablauf = new TUpdateAblauf(&Fenster, Bar, Knopf);
        // Against own version 109, an offer of 110 is newer, 109 is the same and 108 is older.
        Ablauf->SetzeEigeneVersion(109);
        // A one-second stall limit keeps the stall cases short. zweiteSucheAbgewiesenUndAbbrechen
        // raises it to 120.
        Ablauf->Grenzen().StauSekunden = 1;
        Ablauf->Grenzen().VerbindenMs = 5000;
        auto &d = Ablauf->Dialoge();
        // The question is recorded first, then WaehrendFrage runs while the question is still
        // "open", and Ja is the answer.
        d.Frage = [this](const QString &titel, const QString &text) {
            Aufrufe.append({QStringLiteral("Frage"), titel, text});
            if (WaehrendFrage)
                WaehrendFrage();
            return Ja;
        };
        d.Hinweis = [this](const QString &titel, const QString &text) {
            Aufrufe.append({QStringLiteral("Hinweis"), titel, text});
        };
        d.Warnung = [this](const QString &titel, const QString &text) {
            Aufrufe.append({QStringLiteral("Warnung"), titel, text});
        };
        // SpeichernAls is the chosen path. Tests clear it to stand for a cancelled save dialog.
        d.Speichern = [this](const QString &name) {
            Aufrufe.append({QStringLiteral("Speichern"), QString(), name});
            return SpeichernAls;
        };
        // The flow receives StartGelingt as the result of starting the installer, so a failed
        // start can be simulated.
        d.Starte = [this](const QString &datei) {
            Aufrufe.append({QStringLiteral("Starte"), QString(), datei});
            return StartGelingt;
        };
        SpeichernAls = Ziel.filePath(QStringLiteral("Neu.exe"));
    }
    ~TUmgebung() { qputenv("TMPDIR", FAltTmp); }

    void SetzeServer(const QString &url)
    {
        QSettings speicher(TBenutzerwerte::Ablage(), QSettings::IniFormat);
        speicher.setValue(QStringLiteral("Allgemein/UpdateServer"), url);
    }
    void LegeAb(const QString &name, const QByteArray &inhalt)
    {
        QDir().mkpath(Server.path() + Ordner);
        QFile f(Server.path() + Ordner + name);
        // QVERIFY here returns only from LegeAb. The failure is still recorded, but the caller
        // carries on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    // The description offering `version` as Setup.exe, with a digest line when given.
    void Angebot(int version, const QByteArray &installer, const QString &sha256)
    {
        // Lines end in CRLF and start with a [Corvane] section. The rows of keinAngebot use bare
        // LF lines without a section instead.
        QByteArray text = "[Corvane]\r\nVersion=" + QByteArray::number(version) + "\r\nName=Setup.exe\r\n";
        // With an empty digest the SHA256 line is left out entirely. pruefungVorDemStart uses this
        // for its rows without a digest.
        if (!sha256.isEmpty())
            text += "SHA256=" + sha256.toLatin1() + "\r\n";
        LegeAb(QStringLiteral("UpdateJob.txt"), text);
        LegeAb(QStringLiteral("Setup.exe"), installer);
    }
    // Runs one check to its end.
    bool Pruefe(bool silent)
    {
        // The spy is set up before the call, so a Beendet emitted during check4Updates itself is
        // not missed.
        QSignalSpy beendet(Ablauf, &TUpdateAblauf::Beendet);
        if (!Ablauf->check4Updates(silent))
            return false;
        // If Beendet already came, there is nothing to wait for. Otherwise the wait gives up after
        // WarteMs and Pruefe returns false.
        return !beendet.isEmpty() || beendet.wait(WarteMs);
    }
    QStringList Arten() const
    {
        QStringList arten;
        for (const TAufruf &a : Aufrufe)
            arten << a.Art;
        return arten;
    }
    // Hidden files are counted too, so a hidden partial download left in the target folder fails
    // the comparisons.
    QStringList ZielDateien() const { return QDir(Ziel.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList ResteImTemp() const
    {
        return QDir(Temp.path()).entryList({QStringLiteral("~Updateinfo*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir Temp;
    TempUmgebung Konfig;
    QTemporaryDir Server;
    QTemporaryDir Ziel;
    // The layout reparents Bar and Knopf to Fenster, which deletes them.
    QWidget Fenster;
    QProgressBar *Bar = nullptr;
    QPushButton *Knopf = nullptr;
    TUpdateAblauf *Ablauf = nullptr;
    QList<TAufruf> Aufrufe;
    // This is the answer to the question. The "No" row sets it to false.
    bool Ja = true;
    QString SpeichernAls;
    bool StartGelingt = true;
    std::function<void()> WaehrendFrage;

private:
    QByteArray FAltTmp;
};

} // namespace

class TstUpdateAblauf : public QObject {
    Q_OBJECT

private slots:
    void neuereVersionInStueckenGeladen();
    void keinAngebot_data();
    void keinAngebot();
    void installerNichtGeladen_data();
    void installerNichtGeladen();
    void pruefungVorDemStart_data();
    void pruefungVorDemStart();
    void neinUndAbbruchDesSpeicherns_data();
    void neinUndAbbruchDesSpeicherns();
    void zweiteSucheAbgewiesenUndAbbrechen();
    void automatischeSuche_data();
    void automatischeSuche();
};

// The installer is 100000 bytes, fetched in pieces of 40960 bytes: 0-40959, 40960-81919, then
// 81920 to the end (18080 bytes). That makes three GETs, each preceded in the log by one HEAD for
// the file.
void TstUpdateAblauf::neuereVersionInStueckenGeladen()
{
    TUmgebung u;
    const QByteArray installer = Zufallsbytes(100000);
    u.Angebot(110, installer, Sha256(installer));
    THttpTestServer server = THttpTestServer::Lighttpd(u.Server.path());
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    u.SetzeServer(server.Url());
    QSignalSpy gestartet(u.Ablauf, &TUpdateAblauf::InstallerGestartet);
    QList<QPair<int, int>> sichtbareStaende;
    // Only values shown while the bar is visible are kept. After the first piece the bar must show
    // 40960 of a maximum of 100000.
    QObject::connect(u.Bar, &QProgressBar::valueChanged, [&](int wert) {
        if (!u.Bar->isHidden())
            sichtbareStaende.append({wert, u.Bar->maximum()});
    });
    // The stored time of the last check must not be earlier than this moment after the check.
    const TDateTime vorher = ZeitAusQDateTime(QDateTime::currentDateTime());

    QVERIFY(u.Pruefe(false));

    QCOMPARE(u.Arten(), (QStringList{"Frage", "Speichern", "Starte"}));
    QCOMPARE(u.Aufrufe[0].Text, Frage110);
    QCOMPARE(u.Aufrufe[1].Text, QStringLiteral("Setup.exe"));
    // Starte receives the path chosen in the save dialog, and the file there must be the installer
    // byte for byte and executable.
    QCOMPARE(u.Aufrufe[2].Text, u.SpeichernAls);
    QCOMPARE(gestartet.size(), 1);
    QVERIFY(Lies(u.SpeichernAls) == installer);
    QVERIFY(QFileInfo(u.SpeichernAls).isExecutable());
    QCOMPARE(u.ZielDateien(), QStringList{"Neu.exe"});
    // Each log entry is the method, the path and the Range header, with "-" when no range was
    // sent.
    QCOMPARE(server.Anfragen(), (QStringList{"HEAD " + Ordner + "UpdateJob.txt -",
                                             "GET " + Ordner + "UpdateJob.txt bytes=0-",
                                             "HEAD " + Ordner + "Setup.exe -",
                                             "GET " + Ordner + "Setup.exe bytes=0-40959",
                                             "GET " + Ordner + "Setup.exe bytes=40960-81919",
                                             "GET " + Ordner + "Setup.exe bytes=81920-"}));
    QVERIFY(sichtbareStaende.contains(QPair<int, int>(40960, 100000)));
    QVERIFY(u.Bar->isHidden());
    QVERIFY(u.Knopf->isHidden());
    // When the flow ends, the bar is hidden and its maximum goes back to 100.
    QCOMPARE(u.Bar->maximum(), 100);
    QVERIFY(TBenutzerwerte::LetzteUpdatesuche() >= vorher);
    QCOMPARE(u.ResteImTemp(), QStringList{});
    QVERIFY(!u.Ablauf->Laeuft());
}

void TstUpdateAblauf::keinAngebot_data()
{
    QTest::addColumn<QString>("server"); // lighttpd, an httpserver.py kind, or "aus"
    QTest::addColumn<QByteArray>("beschreibung"); // empty: no description on the server
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("hinweis");

    const QByteArray gleich = "Version=109\nName=Setup.exe\n";
    QTest::newRow("same version, from the menu") << "lighttpd" << gleich << false << true;
    QTest::newRow("same version, at start") << "lighttpd" << gleich << true << false;
    QTest::newRow("older version offered") << "lighttpd" << QByteArray("Version=108\nName=Setup.exe\n") << false
                                           << true;
    QTest::newRow("server down, from the menu") << "aus" << gleich << false << true;
    QTest::newRow("server down, at start") << "aus" << gleich << true << false;
    QTest::newRow("no description (404)") << "lighttpd" << QByteArray() << false << true;
    QTest::newRow("not HTTP") << "muell" << gleich << false << true;
    QTest::newRow("description stalls") << "stau" << gleich << false << true;
    QTest::newRow("description is garbage") << "lighttpd" << Zufallsbytes(3000) << false << true;
    QTest::newRow("name reaching out of the folder") << "lighttpd" << QByteArray("Version=110\nName=../Setup.exe\n")
                                                     << false << true;
    QTest::newRow("name in a sub folder") << "lighttpd" << QByteArray("Version=110\nName=x/../../Setup.exe\n")
                                          << false << true;
}

void TstUpdateAblauf::keinAngebot()
{
    QFETCH(QString, server);
    QFETCH(QByteArray, beschreibung);
    QFETCH(bool, silent);
    QFETCH(bool, hinweis);
    TUmgebung u;
    // An empty description leaves UpdateJob.txt out, so the server answers 404.
    if (!beschreibung.isEmpty())
        u.LegeAb(QStringLiteral("UpdateJob.txt"), beschreibung);
    // Setup.exe is always present, so the check at 637 shows that the flow did not fetch it.
    u.LegeAb(QStringLiteral("Setup.exe"), "installer");
    std::optional<THttpTestServer> http;
    if (server == QLatin1String("aus")) {
        // The port comes from the SMTP fixture's FreierPort and nothing is started on it, so the
        // connection cannot succeed.
        u.SetzeServer(QStringLiteral("http://127.0.0.1:%1").arg(TSmtpTestServer::FreierPort()));
    } else {
        http.emplace(server == QLatin1String("lighttpd") ? THttpTestServer::Lighttpd(u.Server.path())
                                                         : THttpTestServer::Skript(u.Server.path(), server));
        QVERIFY2(http->Laeuft(), qPrintable(http->Fehler()));
        u.SetzeServer(http->Url());
    }
    const TDateTime vorher = ZeitAusQDateTime(QDateTime::currentDateTime());

    QVERIFY(u.Pruefe(silent));

    // With silent set, these failures and the same version produce no dialog at all.
    QCOMPARE(u.Arten(), hinweis ? QStringList{"Hinweis"} : QStringList{});
    if (hinweis) {
        QCOMPARE(u.Aufrufe[0].Titel, QStringLiteral("Corvane V 1.09"));
        QCOMPARE(u.Aufrufe[0].Text, QStringLiteral("Ihre Version ist aktuell."));
    }
    // The time of the last check is stored even when the check found nothing or failed.
    QVERIFY(TBenutzerwerte::LetzteUpdatesuche() >= vorher);
    QCOMPARE(u.ResteImTemp(), QStringList{});
    QVERIFY(u.Bar->isHidden());
    if (http) {
        const QStringList anfragen = http->Anfragen();
        QVERIFY(!anfragen.isEmpty());
        for (const QString &anfrage : anfragen)
            QVERIFY2(anfrage.contains(QLatin1String("UpdateJob.txt")), qPrintable(anfrage));
    }
    // The program goes on: the next check runs.
    QVERIFY(u.Pruefe(true));
}

void TstUpdateAblauf::installerNichtGeladen_data()
{
    QTest::addColumn<QString>("art"); // httpserver.py kind for Setup.exe; "fehlt": not on the server
    QTest::newRow("404") << "fehlt";
    QTest::newRow("stall") << "stau";
    QTest::newRow("length announced too long") << "kurz";
    QTest::newRow("length announced too short") << "lang";
    QTest::newRow("not HTTP") << "muell";
}

void TstUpdateAblauf::installerNichtGeladen()
{
    QFETCH(QString, art);
    TUmgebung u;
    const QByteArray installer = Zufallsbytes(100000);
    u.Angebot(110, installer, Sha256(installer));
    // For "fehlt" the file is removed and the script runs in "normal" mode, so the request for
    // Setup.exe finds nothing.
    if (art == QLatin1String("fehlt"))
        QVERIFY(QFile::remove(u.Server.path() + Ordner + "Setup.exe"));
    THttpTestServer server = THttpTestServer::Skript(
        u.Server.path(), art == QLatin1String("fehlt") ? QStringLiteral("normal") : art, {"--nur", "Setup.exe"});
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    u.SetzeServer(server.Url());
    QSignalSpy gestartet(u.Ablauf, &TUpdateAblauf::InstallerGestartet);

    QVERIFY(u.Pruefe(false));

    // After a failed download only the question and the save dialog appear, with no start and no
    // warning. No file may remain in the target folder.
    QCOMPARE(u.Arten(), (QStringList{"Frage", "Speichern"}));
    QCOMPARE(gestartet.size(), 0);
    QCOMPARE(u.ZielDateien(), QStringList{});
    QVERIFY(u.Bar->isHidden());
    QCOMPARE(u.Bar->maximum(), 100);
    QVERIFY(!u.Ablauf->Laeuft());
}

void TstUpdateAblauf::pruefungVorDemStart_data()
{
    QTest::addColumn<QString>("art");     // lighttpd or an httpserver.py kind
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("summe");   // "richtig", "falsch" or none
    QTest::addColumn<bool>("startGelingt");
    QTest::addColumn<bool>("gestartet");
    QTest::addColumn<QString>("abgelegt"); // suffix of the file kept
    QTest::newRow("digest matches") << "lighttpd" << false << "richtig" << true << true << "";
    QTest::newRow("digest matches, no length") << "ohnelaenge" << false << "richtig" << true << true << "";
    // A wrong digest keeps the file under the saved path plus the suffix Pruefsummenfehler and
    // does not start it.
    QTest::newRow("digest wrong") << "lighttpd" << false << "falsch" << true << false << Pruefsummenfehler;
    // Over plain HTTP without a digest the file is kept but not started. Over HTTPS the next row
    // starts it.
    QTest::newRow("no digest over http") << "lighttpd" << false << "" << true << false << "";
    QTest::newRow("no digest over https") << "normal" << true << "" << true << true << "";
    QTest::newRow("wrong digest over https") << "normal" << true << "falsch" << true << false << Pruefsummenfehler;
    QTest::newRow("installer does not start") << "lighttpd" << false << "richtig" << false << false << "";
}

void TstUpdateAblauf::pruefungVorDemStart()
{
    QFETCH(QString, art);
    QFETCH(bool, https);
    QFETCH(QString, summe);
    QFETCH(bool, startGelingt);
    QFETCH(bool, gestartet);
    QFETCH(QString, abgelegt);
    TUmgebung u;
    u.StartGelingt = startGelingt;
    const QByteArray installer = Zufallsbytes(60000);
    // "falsch" uses the digest of other bytes, so the check must fail.
    u.Angebot(110, installer,
              summe == QLatin1String("richtig") ? Sha256(installer)
              : summe == QLatin1String("falsch") ? Sha256("anything else")
                                                 : QString());
    QStringList optionen;
    if (https) {
        QString zertifikat;
        QString schluessel;
        // The certificate is created in Temp and given both to the server and to the flow through
        // Grenzen().Zertifikatsdatei.
        QVERIFY(ErzeugeTestzertifikat(u.Temp.path(), zertifikat, schluessel));
        optionen = QStringList{"--tls", zertifikat, schluessel};
        u.Ablauf->Grenzen().Zertifikatsdatei = zertifikat;
    }
    THttpTestServer server = art == QLatin1String("lighttpd") ? THttpTestServer::Lighttpd(u.Server.path())
                                                               : THttpTestServer::Skript(u.Server.path(), art, optionen);
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    u.SetzeServer(server.Url());
    QSignalSpy gestartetSpy(u.Ablauf, &TUpdateAblauf::InstallerGestartet);

    QVERIFY(u.Pruefe(false));

    // An empty abgelegt means the file is kept at SpeichernAls itself.
    const QString datei = u.SpeichernAls + abgelegt;
    QVERIFY(Lies(datei) == installer);
    QCOMPARE(u.ZielDateien(), QStringList{QFileInfo(datei).fileName()});
    QCOMPARE(gestartetSpy.size(), gestartet ? 1 : 0);
    if (gestartet) {
        QCOMPARE(u.Arten(), (QStringList{"Frage", "Speichern", "Starte"}));
    } else {
        // When the start fails, the warning follows Starte. When the digest or the plain HTTP
        // transport blocks the start, the warning replaces it.
        const QStringList erwartet = startGelingt ? QStringList{"Frage", "Speichern", "Warnung"}
                                                  : QStringList{"Frage", "Speichern", "Starte", "Warnung"};
        QCOMPARE(u.Arten(), erwartet);
        // The user learns where the file is.
        QVERIFY2(u.Aufrufe.last().Text.contains(QDir::toNativeSeparators(datei)), qPrintable(u.Aufrufe.last().Text));
    }
}

void TstUpdateAblauf::neinUndAbbruchDesSpeicherns_data()
{
    QTest::addColumn<bool>("ja");
    QTest::addColumn<QStringList>("arten");
    QTest::newRow("No") << false << QStringList{"Frage"};
    QTest::newRow("save dialog cancelled") << true << QStringList{"Frage", "Speichern"};
}

void TstUpdateAblauf::neinUndAbbruchDesSpeicherns()
{
    QFETCH(bool, ja);
    QFETCH(QStringList, arten);
    TUmgebung u;
    u.Ja = ja;
    // An empty path stands for the cancelled save dialog. In the "No" row the save dialog is never
    // reached.
    u.SpeichernAls.clear();
    u.Angebot(110, "installer", QString());
    THttpTestServer server = THttpTestServer::Lighttpd(u.Server.path());
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    u.SetzeServer(server.Url());

    QVERIFY(u.Pruefe(false));

    QCOMPARE(u.Arten(), arten);
    QCOMPARE(u.ZielDateien(), QStringList{});
    // Neither answer may lead to any request for the installer.
    for (const QString &anfrage : server.Anfragen())
        QVERIFY2(!anfrage.contains(QLatin1String("Setup.exe")), qPrintable(anfrage));
}

void TstUpdateAblauf::zweiteSucheAbgewiesenUndAbbrechen()
{
    TUmgebung u;
    u.Fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&u.Fenster));
    u.Ablauf->Grenzen().StauSekunden = 120; // only the cancel ends the download in time
    u.Angebot(110, Zufallsbytes(100000), QString());
    THttpTestServer server = THttpTestServer::Skript(u.Server.path(), QStringLiteral("stau"), {"--nur", "Setup.exe"});
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    u.SetzeServer(server.Url());
    QList<bool> zweiteWaehrendFrage;
    // The hook runs a second check while the question of the first is still open, and that check
    // must be refused.
    u.WaehrendFrage = [&] { zweiteWaehrendFrage << u.Ablauf->check4Updates(false); };
    QSignalSpy beendet(u.Ablauf, &TUpdateAblauf::Beendet);

    QVERIFY(u.Ablauf->check4Updates(false));
    // Once the installer GET has arrived, the download is under way and stalls there.
    QVERIFY(server.WarteAufAnfrage(QStringLiteral("GET ") + Ordner + QStringLiteral("Setup.exe")));
    QCOMPARE(zweiteWaehrendFrage, QList<bool>{false});
    QVERIFY(u.Ablauf->Laeuft());
    QVERIFY(!u.Bar->isHidden());
    QVERIFY(!u.Knopf->isHidden());
    QCOMPARE(u.Knopf->text(), QStringLiteral("Abbrechen"));
    // A further check during the download is refused, and that refusal must not end the running
    // flow.
    QVERIFY(!u.Ablauf->check4Updates(false));
    QVERIFY(beendet.isEmpty());

    // Clicking the cancel button is what ends the stalled download, and Beendet then follows. No
    // file is left behind, and the bar and button are hidden.
    QTest::mouseClick(u.Knopf, Qt::LeftButton);
    QVERIFY(beendet.wait(WarteMs));
    QCOMPARE(u.Arten(), (QStringList{"Frage", "Speichern"}));
    QCOMPARE(u.ZielDateien(), QStringList{});
    QVERIFY(u.Bar->isHidden());
    QVERIFY(u.Knopf->isHidden());
    QVERIFY(!u.Ablauf->Laeuft());
}

void TstUpdateAblauf::automatischeSuche_data()
{
    QTest::addColumn<bool>("erlaubt");
    QTest::addColumn<double>("tageHer"); // since the last check; negative: never
    QTest::addColumn<bool>("sucht");
    QTest::newRow("allowed, never checked") << true << -1.0 << true;
    QTest::newRow("allowed, checked two days ago") << true << 2.0 << true;
    // A check is expected two days after the last one, but not two hours after it.
    QTest::newRow("allowed, checked two hours ago") << true << 2.0 / 24 << false;
    QTest::newRow("not allowed") << false << -1.0 << false;
}

void TstUpdateAblauf::automatischeSuche()
{
    QFETCH(bool, erlaubt);
    QFETCH(double, tageHer);
    QFETCH(bool, sucht);
    TUmgebung u;
    // Version 109 equals the program's own version, so even a check that runs shows no dialog.
    u.Angebot(109, "installer", QString());
    THttpTestServer server = THttpTestServer::Lighttpd(u.Server.path());
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    u.SetzeServer(server.Url());
    const TDateTime jetzt = ZeitAusQDateTime(QDateTime::currentDateTime());
    if (tageHer >= 0)
        TBenutzerwerte::SetzeLetzteUpdatesuche(jetzt - tageHer);
    const TDateTime vorher = TBenutzerwerte::LetzteUpdatesuche();
    QSignalSpy beendet(u.Ablauf, &TUpdateAblauf::Beendet);

    QCOMPARE(u.Ablauf->AutomatischeSuche(erlaubt), sucht);
    if (sucht)
        QVERIFY(beendet.wait(WarteMs));

    QCOMPARE(u.Arten(), QStringList{}); // silent: same version says nothing
    // A check that runs makes two requests, HEAD and GET of the description, as at the start of
    // the first test's log.
    QCOMPARE(server.Anfragen().size(), sucht ? 2 : 0);
    if (sucht)
        QVERIFY(TBenutzerwerte::LetzteUpdatesuche() >= jetzt);
    else
        QCOMPARE(TBenutzerwerte::LetzteUpdatesuche(), vorher);
}

QTEST_MAIN(TstUpdateAblauf)
#include "tst_updateablauf.moc"

/*
 * Drives TDownloadClass against local HTTP test servers and checks the file it leaves in an empty
 * target folder. Each test writes random installer bytes into a server folder and points a
 * TDownloadAuftrag at them; Lade then waits for the single Fertig signal and collects every
 * Fortschritt signal. The checks cover piecewise range requests, servers without length or range
 * support, failures that must keep an existing target file, SHA-256 checking, HTTPS trust,
 * cancelling and destruction mid-transfer. In every case the target folder is listed afterwards,
 * hidden files included, so leftover partial files are caught.
 */
#include "update/clsdownload.h"

#include "fixtures/httptestserver.h"
#include "fixtures/smtptestserver.h"
#include "fixtures/tempumgebung.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Upper bound in milliseconds for one download to report Fertig.
constexpr int WarteMs = 60000;
const QString Pfad = QStringLiteral("/softwareupdates/Corvane/Setup.exe");

// Random content makes a piece written at the wrong offset, or written twice, fail the byte
// comparison.
QByteArray Zufallsbytes(qsizetype anzahl)
{
    QByteArray daten(anzahl, Qt::Uninitialized);
    for (char &c : daten)
        c = char(QRandomGenerator::global()->bounded(256));
    return daten;
}

bool Schreibe(const QString &datei, const QByteArray &inhalt)
{
    // Creates the parent folders, so Pfad can be written below a fresh server root.
    QDir().mkpath(QFileInfo(datei).absolutePath());
    QFile f(datei);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

QByteArray Lies(const QString &datei)
{
    QFile f(datei);
    // A missing file reads as "<missing>", which differs from every content written here, so a
    // comparison fails instead of matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The server's folder with one installer, and an empty folder for the target.
struct TOrdner {
    QTemporaryDir Server;
    QTemporaryDir Ziel;
    QByteArray Inhalt;

    explicit TOrdner(qsizetype groesse)
        : Inhalt(Zufallsbytes(groesse))
    {
        Schreibe(Server.path() + Pfad, Inhalt);
    }
    QString ZielDatei() const { return Ziel.filePath(QStringLiteral("Setup.exe")); }
    // Hidden files are listed too, so temporary files whose names begin with a dot count as
    // leftovers.
    QStringList Dateien() const { return QDir(Ziel.path()).entryList(QDir::Files | QDir::Hidden); }
};

struct TLauf {
    TDownloadErgebnis Ergebnis;
    QList<QPair<qint64, qint64>> Fortschritt;
};

// Returns a result with a test-specific Grund when the start is refused, no Fertig arrives within
// WarteMs, or more than one arrives; otherwise the result carried by the one Fertig.
TLauf Lade(const TDownloadAuftrag &auftrag)
{
    TDownloadClass download;
    TLauf lauf;
    QObject::connect(&download, &TDownloadClass::Fortschritt,
                     [&](qint64 bytes, qint64 laenge) { lauf.Fortschritt.append({bytes, laenge}); });
    QSignalSpy fertig(&download, &TDownloadClass::Fertig);
    if (!download.DownloadfileFromInternet(auftrag) || !fertig.wait(WarteMs) || fertig.size() != 1) {
        lauf.Ergebnis.Grund = QStringLiteral("test: no single Fertig");
        return lauf;
    }
    lauf.Ergebnis = fertig.first().first().value<TDownloadErgebnis>();
    return lauf;
}

TDownloadAuftrag Auftrag(const THttpTestServer &server, const TOrdner &ordner)
{
    TDownloadAuftrag auftrag;
    auftrag.Url = server.Url() + Pfad;
    auftrag.ZielDatei = ordner.ZielDatei();
    return auftrag;
}

// Starts a download that a stalling server holds in its first GET: only a
// cancel ends it in time.
bool StarteGestaut(TDownloadClass &download, const TOrdner &ordner, THttpTestServer &server)
{
    TDownloadAuftrag auftrag = Auftrag(server, ordner);
    // A 120 second stall limit means the held download cannot end on its own within the test.
    auftrag.Grenzen.StauSekunden = 120;
    // Returns only once the server has seen the GET, so a cancel or destruction afterwards meets a
    // transfer in progress.
    return server.Laeuft() && download.DownloadfileFromInternet(auftrag)
           && server.WarteAufAnfrage(QStringLiteral("GET"));
}

// Lower-case hex, as produced by toHex.
QString Sha256(const QByteArray &daten) { return QString::fromLatin1(QCryptographicHash::hash(daten, QCryptographicHash::Sha256).toHex()); }

} // namespace

class TstDownload : public QObject {
    Q_OBJECT

private slots:
    void stueckeMitLighttpd_data();
    void stueckeMitLighttpd();
    void ohneLaengeEinGet();
    void serverOhneBereiche();
    void fehlschlaege_data();
    void fehlschlaege();
    void pruefsumme_data();
    void pruefsumme();
    void https_data();
    void https();
    void abbrechen();
    void zerstoerenWaehrendDesLadens();
};

void TstDownload::stueckeMitLighttpd_data()
{
    QTest::addColumn<int>("groesse");
    QTest::addColumn<QStringList>("bereiche");
    // The expected ranges show pieces of 40960 bytes: 100000 bytes need ranges starting at 0,
    // 40960 and 81920, and the last range is always left open-ended.
    QTest::newRow("100000 bytes") << 100000 << QStringList{"bytes=0-40959", "bytes=40960-81919", "bytes=81920-"};
    QTest::newRow("two whole pieces") << 81920 << QStringList{"bytes=0-40959", "bytes=40960-"};
    QTest::newRow("one piece") << 40960 << QStringList{"bytes=0-"};
    // A file of at most one piece is fetched with a single open range, and an empty file needs no
    // GET after the HEAD.
    QTest::newRow("small") << 17 << QStringList{"bytes=0-"};
    QTest::newRow("empty") << 0 << QStringList{};
}

void TstDownload::stueckeMitLighttpd()
{
    QFETCH(int, groesse);
    QFETCH(QStringList, bereiche);
    TOrdner ordner(groesse);
    THttpTestServer server = THttpTestServer::Lighttpd(ordner.Server.path());
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));

    const TLauf lauf = Lade(Auftrag(server, ordner));
    QVERIFY2(lauf.Ergebnis.Erfolg, qPrintable(lauf.Ergebnis.Grund));
    QCOMPARE(lauf.Ergebnis.Datei, ordner.ZielDatei());
    QCOMPARE(lauf.Ergebnis.Bytes, qint64(groesse));
    QVERIFY(Lies(ordner.ZielDatei()) == ordner.Inhalt);
    QCOMPARE(ordner.Dateien(), QStringList{"Setup.exe"});
    // Bestaetigt needs either HTTPS or a passing digest, as the https and pruefsumme tests show;
    // this run has neither.
    QVERIFY(!lauf.Ergebnis.Bestaetigt()); // plain http without a digest

    // Each logged request is method, path and Range header, with "-" where no range was sent.
    QStringList erwartet{"HEAD " + Pfad + " -"};
    for (const QString &bereich : bereiche)
        erwartet << "GET " + Pfad + " " + bereich;
    QCOMPARE(server.Anfragen(), erwartet);
    // One Fortschritt per piece, the last reporting the whole size as both done and total; an
    // empty file reports none.
    QCOMPARE(lauf.Fortschritt.size(), bereiche.size());
    if (!lauf.Fortschritt.isEmpty())
        QCOMPARE(lauf.Fortschritt.last(), (QPair<qint64, qint64>(groesse, groesse)));
}

void TstDownload::ohneLaengeEinGet()
{
    TOrdner ordner(100000);
    // The script announces no length, so the download falls back to a single GET without a range
    // and reports no progress.
    THttpTestServer server = THttpTestServer::Skript(ordner.Server.path(), QStringLiteral("ohnelaenge"));
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));

    const TLauf lauf = Lade(Auftrag(server, ordner));
    QVERIFY2(lauf.Ergebnis.Erfolg, qPrintable(lauf.Ergebnis.Grund));
    QVERIFY(Lies(ordner.ZielDatei()) == ordner.Inhalt);
    QVERIFY(lauf.Fortschritt.isEmpty());
    QCOMPARE(server.Anfragen(), (QStringList{"HEAD " + Pfad + " -", "GET " + Pfad + " -"}));
}

void TstDownload::serverOhneBereiche()
{
    TOrdner ordner(100000);
    // With a server that does not honour ranges, the first ranged GET must be enough and no
    // further piece may be requested.
    THttpTestServer server = THttpTestServer::Skript(ordner.Server.path(), QStringLiteral("keinbereich"));
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));

    const TLauf lauf = Lade(Auftrag(server, ordner));
    QVERIFY2(lauf.Ergebnis.Erfolg, qPrintable(lauf.Ergebnis.Grund));
    QVERIFY(Lies(ordner.ZielDatei()) == ordner.Inhalt);
    QCOMPARE(server.Anfragen(), (QStringList{"HEAD " + Pfad + " -", "GET " + Pfad + " bytes=0-40959"}));
}

void TstDownload::fehlschlaege_data()
{
    QTest::addColumn<QString>("art"); // "" = lighttpd, "-" = nothing listening
    QTest::addColumn<QString>("pfad");
    // 65536 is below the 100000 bytes served, so those two rows must fail on size alone, one with
    // and one without an announced length.
    QTest::addColumn<qint64>("hoechstgroesse");
    QTest::newRow("nothing listening") << "-" << Pfad << qint64(0);
    QTest::newRow("404") << "" << "/softwareupdates/Corvane/Fehlt.exe" << qint64(0);
    QTest::newRow("length announced too long") << "kurz" << Pfad << qint64(0);
    QTest::newRow("length announced too short") << "lang" << Pfad << qint64(0);
    QTest::newRow("stall") << "stau" << Pfad << qint64(0);
    QTest::newRow("garbage") << "muell" << Pfad << qint64(0);
    QTest::newRow("larger than allowed") << "" << Pfad << qint64(65536);
    QTest::newRow("larger than allowed, no length") << "ohnelaenge" << Pfad << qint64(65536);
}

void TstDownload::fehlschlaege()
{
    QFETCH(QString, art);
    QFETCH(QString, pfad);
    QFETCH(qint64, hoechstgroesse);
    TOrdner ordner(100000);
    // An existing target file that every failure must leave untouched.
    const QByteArray alt = "the installer of last year";
    QVERIFY(Schreibe(ordner.ZielDatei(), alt));

    std::optional<THttpTestServer> server;
    // A free port from the SMTP fixture gives an address where nothing listens, used by the "-"
    // row.
    QString basis = QStringLiteral("http://127.0.0.1:%1").arg(TSmtpTestServer::FreierPort());
    if (art != QLatin1String("-")) {
        server.emplace(art.isEmpty() ? THttpTestServer::Lighttpd(ordner.Server.path())
                                     : THttpTestServer::Skript(ordner.Server.path(), art));
        QVERIFY2(server->Laeuft(), qPrintable(server->Fehler()));
        basis = server->Url();
    }
    TDownloadAuftrag auftrag;
    auftrag.Url = basis + pfad;
    auftrag.ZielDatei = ordner.ZielDatei();
    auftrag.Hoechstgroesse = hoechstgroesse;
    // A one-second stall limit lets the stall row fail quickly instead of hanging the test.
    auftrag.Grenzen.StauSekunden = 1;
    auftrag.Grenzen.VerbindenMs = 5000;

    const TLauf lauf = Lade(auftrag);
    QVERIFY(!lauf.Ergebnis.Erfolg);
    QVERIFY(!lauf.Ergebnis.Abgebrochen);
    QVERIFY(!lauf.Ergebnis.Grund.isEmpty());
    QVERIFY(!lauf.Ergebnis.Bestaetigt());
    QCOMPARE(Lies(ordner.ZielDatei()), alt);
    // No partial or temporary file may stay beside the old installer.
    QCOMPARE(ordner.Dateien(), QStringList{"Setup.exe"});
}

void TstDownload::pruefsumme_data()
{
    QTest::addColumn<bool>("passt");
    QTest::newRow("matching digest") << true;
    QTest::newRow("wrong digest") << false;
}

void TstDownload::pruefsumme()
{
    QFETCH(bool, passt);
    TOrdner ordner(50000);
    THttpTestServer server = THttpTestServer::Lighttpd(ordner.Server.path());
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    TDownloadAuftrag auftrag = Auftrag(server, ordner);
    // The matching digest is upper-cased, so the comparison must ignore case.
    auftrag.Sha256 = passt ? Sha256(ordner.Inhalt).toUpper() : Sha256("something else");

    const TLauf lauf = Lade(auftrag);
    // A wrong digest still counts as a finished download; only Pruefung, Bestaetigt and the stored
    // name differ.
    QVERIFY2(lauf.Ergebnis.Erfolg, qPrintable(lauf.Ergebnis.Grund));
    QCOMPARE(lauf.Ergebnis.Pruefung, passt ? TPruefung::Bestanden : TPruefung::Fehlgeschlagen);
    QCOMPARE(lauf.Ergebnis.Bestaetigt(), passt);
    // On a mismatch the file is kept under the target name plus Pruefsummenfehler, and the target
    // name itself stays free.
    const QString abgelegt = passt ? ordner.ZielDatei() : ordner.ZielDatei() + Pruefsummenfehler;
    QCOMPARE(lauf.Ergebnis.Datei, abgelegt);
    QVERIFY(Lies(abgelegt) == ordner.Inhalt);
    QCOMPARE(ordner.Dateien(), QStringList{QFileInfo(abgelegt).fileName()});
}

void TstDownload::https_data()
{
    QTest::addColumn<bool>("zertifikatBekannt");
    QTest::newRow("certificate trusted") << true;
    QTest::newRow("self-signed, not trusted") << false;
}

void TstDownload::https()
{
    QFETCH(bool, zertifikatBekannt);
    TOrdner ordner(100000);
    QTemporaryDir schluesselOrdner;
    QString zertifikat;
    QString schluessel;
    QVERIFY(ErzeugeTestzertifikat(schluesselOrdner.path(), zertifikat, schluessel));
    THttpTestServer server =
        THttpTestServer::Skript(ordner.Server.path(), QStringLiteral("normal"), {"--tls", zertifikat, schluessel});
    QVERIFY2(server.Laeuft(), qPrintable(server.Fehler()));
    QVERIFY(server.Url().startsWith("https://"));
    TDownloadAuftrag auftrag = Auftrag(server, ordner);
    // Only with this file does the download trust the self-signed certificate; without it the
    // download must fail.
    if (zertifikatBekannt)
        auftrag.Grenzen.Zertifikatsdatei = zertifikat;

    const TLauf lauf = Lade(auftrag);
    QCOMPARE(lauf.Ergebnis.Erfolg, zertifikatBekannt);
    QCOMPARE(lauf.Ergebnis.Https, zertifikatBekannt);
    QCOMPARE(lauf.Ergebnis.Bestaetigt(), zertifikatBekannt);
    if (zertifikatBekannt)
        QVERIFY(Lies(ordner.ZielDatei()) == ordner.Inhalt);
    // A refused HTTPS server leaves nothing in the target folder.
    QCOMPARE(ordner.Dateien(), zertifikatBekannt ? QStringList{"Setup.exe"} : QStringList{});
}

void TstDownload::abbrechen()
{
    TOrdner ordner(100000);
    THttpTestServer server = THttpTestServer::Skript(ordner.Server.path(), QStringLiteral("stau"));
    TDownloadClass download;
    QSignalSpy fertig(&download, &TDownloadClass::Fertig);
    QVERIFY(StarteGestaut(download, ordner, server));
    QVERIFY(download.Laeuft());
    // A second start while one runs is refused and must not disturb the first.
    QVERIFY(!download.DownloadfileFromInternet(Auftrag(server, ordner)));
    download.Abbrechen();
    QVERIFY(fertig.wait(WarteMs));
    const auto ergebnis = fertig.first().first().value<TDownloadErgebnis>();
    QVERIFY(ergebnis.Abgebrochen);
    QVERIFY(!ergebnis.Erfolg);
    QVERIFY(!download.Laeuft());
    // Cancelling removes the partial file.
    QCOMPARE(ordner.Dateien(), QStringList{});
    // Exactly one Fertig, even though a start was refused and a cancel issued.
    QCOMPARE(fertig.size(), 1);
}

void TstDownload::zerstoerenWaehrendDesLadens()
{
    TOrdner ordner(100000);
    THttpTestServer server = THttpTestServer::Skript(ordner.Server.path(), QStringLiteral("stau"));
    {
        TDownloadClass download;
        // Destroying the object while the server holds the GET must clean up the target folder
        // without any call to Abbrechen.
        QVERIFY(StarteGestaut(download, ordner, server));
    }
    QCOMPARE(ordner.Dateien(), QStringList{});
}

QTEST_GUILESS_MAIN(TstDownload)
#include "tst_download.moc"

/*
 * Table-driven checks of the update helpers: LiesUpdateJob parsing a downloaded job description,
 * IstGueltigerInstallername, VersionFuerFrage, UpdatesucheFaellig and UpdateUrl. Each _data slot
 * fills a table and its test slot runs once per row, with QFETCH reading that row's columns.
 */
#include "update/updatejob.h"

#include <QLocale>
#include <QTest>

using namespace corvane;

class TstUpdateJob : public QObject {
    Q_OBJECT

private slots:
    void beschreibung_data();
    void beschreibung();
    void installername_data();
    void installername();
    void versionFuerFrage_data();
    void versionFuerFrage();
    void faellig_data();
    void faellig();
    void url_data();
    void url();
};

void TstUpdateJob::beschreibung_data()
{
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sha256");

    // Longer than the 255 characters a value may keep.
    const QByteArray langerName(300, 'a');
    QTest::newRow("plain") << QByteArray("Version=110\r\nName=Setup.exe\r\n") << 110 << "Setup.exe" << "";
    // Each key overwrites the value of an earlier line.
    QTest::newRow("later lines win") << QByteArray("Version=110\nName=A.exe\nVersion=120\nName=B.exe\n") << 120
                                     << "B.exe" << "";
    // FileName= and ProductVersion= count because the key is found anywhere in the line.
    QTest::newRow("key anywhere in the line")
        << QByteArray("[Job]\nFileName=Setup.exe\nProductVersion=205\n") << 205 << "Setup.exe" << "";
    QTest::newRow("version not a number") << QByteArray("Version=1.10\nName=S.exe") << 0 << "S.exe" << "";
    // The later unreadable version resets Version to 0 instead of keeping 110.
    QTest::newRow("a later bad version clears it") << QByteArray("Version=110\nVersion=neu\n") << 0 << "" << "";
    QTest::newRow("other lines ignored")
        << QByteArray("# Corvane\nChangelog: faster\n\nVersion = 3\n") << 0 << "" << "";
    // The name keeps its blanks, while the digest row below is trimmed.
    QTest::newRow("blanks kept in the name") << QByteArray("Name=Setup 1.exe \n") << 0 << "Setup 1.exe " << "";
    QTest::newRow("lone CR ends a line") << QByteArray("Version=7\rName=x.exe\r") << 7 << "x.exe" << "";
    QTest::newRow("values end after 255 characters")
        << QByteArray("Version=110" + QByteArray(252, ' ') + "9\nName=" + langerName) << 110
        << QString(255, QLatin1Char('a')) << "";
    QTest::newRow("digest trimmed and lower-cased")
        << QByteArray("Version=2\nSHA256= ABCDEF01 \n") << 2 << "" << "abcdef01";
    // The explicit length keeps the leading zero byte and everything after it in the input.
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe\x01binary\x02", 11) << 0 << "" << "";
    QTest::newRow("empty") << QByteArray() << 0 << "" << "";
}

void TstUpdateJob::beschreibung()
{
    QFETCH(QByteArray, inhalt);
    QFETCH(int, version);
    QFETCH(QString, name);
    QFETCH(QString, sha256);
    const TUpdateJob job = LiesUpdateJob(inhalt);
    QCOMPARE(job.Version, version);
    QCOMPARE(job.Name, name);
    QCOMPARE(job.Sha256, sha256);
}

void TstUpdateJob::installername_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("gueltig");
    QTest::newRow("plain") << "Setup.exe" << true;
    QTest::newRow("blank and version") << "Corvane Setup 1.10.exe" << true;
    QTest::newRow("empty") << "" << false;
    // Any name that could reach outside the target folder, whether through "..", either slash, an
    // absolute path or a drive prefix, is rejected, and so is one with a control character.
    QTest::newRow("parent folder") << "../Setup.exe" << false;
    QTest::newRow("parent folder, backslash") << "..\\Setup.exe" << false;
    QTest::newRow("dots alone") << ".." << false;
    QTest::newRow("sub folder") << "neu/Setup.exe" << false;
    QTest::newRow("absolute") << "/tmp/Setup.exe" << false;
    QTest::newRow("drive") << "C:Setup.exe" << false;
    QTest::newRow("control character") << "Setup\t.exe" << false;
}

void TstUpdateJob::installername()
{
    QFETCH(QString, name);
    QFETCH(bool, gueltig);
    QCOMPARE(IstGueltigerInstallername(name), gueltig);
}

void TstUpdateJob::versionFuerFrage_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // The version is divided by 100 and shown with two decimals: 110 gives 1.10, 5 gives 0.05,
    // 1102 gives 11.02.
    QTest::newRow("110") << 110 << "1.10";
    QTest::newRow("109") << 109 << "1.09";
    QTest::newRow("5") << 5 << "0.05";
    QTest::newRow("1102") << 1102 << "11.02";
}

void TstUpdateJob::versionFuerFrage()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    const QLocale vorher;
    // Under a German default locale the point must remain, so the text does not take the locale's
    // decimal comma; the previous default is restored before the compare.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString formatiert = VersionFuerFrage(version);
    QLocale::setDefault(vorher);
    QCOMPARE(formatiert, text);
}

void TstUpdateJob::faellig_data()
{
    QTest::addColumn<bool>("erlaubt");
    // Times are counted in days, with fractions for parts of a day.
    QTest::addColumn<double>("letzte");
    QTest::addColumn<double>("jetzt");
    QTest::addColumn<bool>("faellig");
    const double jetzt = 46000.5;
    QTest::newRow("never checked") << true << 0.0 << jetzt << true;
    QTest::newRow("two days ago") << true << jetzt - 2 << jetzt << true;
    // Due only when more than one day has passed; exactly one day is not enough.
    QTest::newRow("exactly a day ago") << true << jetzt - 1 << jetzt << false;
    QTest::newRow("an hour ago") << true << jetzt - 1.0 / 24 << jetzt << false;
    QTest::newRow("not allowed") << false << 0.0 << jetzt << false;
    // A last check in the future, as after a clock set back, is not due.
    QTest::newRow("clock set back") << true << jetzt + 3 << jetzt << false;
}

void TstUpdateJob::faellig()
{
    QFETCH(bool, erlaubt);
    QFETCH(double, letzte);
    QFETCH(double, jetzt);
    QFETCH(bool, faellig);
    QCOMPARE(UpdatesucheFaellig(erlaubt, letzte, jetzt), faellig);
}

void TstUpdateJob::url_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("url");
    // The server and the fixed folder /softwareupdates/Corvane/ are joined with one slash, whether
    // or not the server ends in one.
    QTest::newRow("description") << "http://update.halvern.example" << "UpdateJob.txt"
                                 << "http://update.halvern.example/softwareupdates/Corvane/UpdateJob.txt";
    QTest::newRow("trailing slash and port") << "https://127.0.0.1:8443/" << "Setup.exe"
                                             << "https://127.0.0.1:8443/softwareupdates/Corvane/Setup.exe";
    QTest::newRow("name encoded") << "http://127.0.0.1" << "Setup 1?#.exe"
                                  << "http://127.0.0.1/softwareupdates/Corvane/Setup%201%3F%23.exe";
    // A path already in the server address is kept in front of the fixed folder.
    QTest::newRow("below a path") << "http://127.0.0.1/spiegel" << "x.exe"
                                  << "http://127.0.0.1/spiegel/softwareupdates/Corvane/x.exe";
    // Any scheme but http and https, a missing host, user info or an empty server gives an empty
    // URL, which encodes to an empty string.
    QTest::newRow("other scheme") << "ftp://127.0.0.1" << "x.exe" << "";
    QTest::newRow("file") << "file:///tmp" << "x.exe" << "";
    QTest::newRow("no host") << "http://" << "x.exe" << "";
    QTest::newRow("user in the URL") << "http://a@127.0.0.1" << "x.exe" << "";
    QTest::newRow("empty") << "" << "x.exe" << "";
}

void TstUpdateJob::url()
{
    QFETCH(QString, server);
    QFETCH(QString, datei);
    QFETCH(QString, url);
    QCOMPARE(QString::fromLatin1(UpdateUrl(server, datei).toEncoded()), url);
}

QTEST_GUILESS_MAIN(TstUpdateJob)
#include "tst_updatejob.moc"

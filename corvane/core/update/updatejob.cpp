/*
 * Parses the update description into a TUpdateJob and holds the small checks around it: whether an
 * installer name is valid, how a version is shown, whether a check is due and the URL of a file on
 * the update server. The functions keep no state.
 */
#include "update/updatejob.h"

#include "util/utils.h"

#include <QLocale>
#include <QRegularExpression>

namespace corvane {

namespace {

constexpr qsizetype HoechstLaenge = 255;

// The text after `schluessel` when the line holds it.
bool WertNach(const QString &zeile, QLatin1String schluessel, QString &wert)
{
    // The key may stand anywhere in the line, so "XName=foo" also sets Name to "foo".
    const qsizetype pos = zeile.indexOf(schluessel);
    if (pos < 0)
        return false;
    // A value of 300 characters keeps only its first 255.
    wert = zeile.mid(pos + schluessel.size(), HoechstLaenge);
    return true;
}

} // namespace

TUpdateJob LiesUpdateJob(const QByteArray &inhalt)
{
    TUpdateJob job;
    const QString text = QString::fromUtf8(inhalt);
    // Splitting on CR or LF and skipping empty parts handles CRLF, LF and CR line ends alike.
    static const QRegularExpression zeilenende(QStringLiteral("[\r\n]"));
    for (const QString &zeile : text.split(zeilenende, Qt::SkipEmptyParts)) {
        QString wert;
        if (WertNach(zeile, QLatin1String("Version="), wert)) {
            int zahl = 0;
            // A failed conversion sets the version to 0, which means none.
            job.Version = TextAlsInteger(wert, zahl) ? zahl : 0;
        }
        if (WertNach(zeile, QLatin1String("Name="), wert))
            job.Name = wert;
        if (WertNach(zeile, QLatin1String("SHA256="), wert))
            job.Sha256 = wert.trimmed().toLower();
    }
    return job;
}

bool IstGueltigerInstallername(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\')
            || c == QLatin1Char(':'))
            return false;
    return true;
}

QString VersionFuerFrage(int version)
{
    // The C locale keeps "." as the separator: 110 becomes 1.1 and prints as "1.10".
    return QLocale::c().toString(version / 100.0, 'f', 2);
}

bool UpdatesucheFaellig(bool erlaubt, TDateTime letzteSuche, TDateTime jetzt)
{
    // The difference must be strictly greater than 1.0; exactly 1.0 is not yet due.
    return erlaubt && jetzt - letzteSuche > 1.0;
}

QUrl UpdateUrl(const QString &server, const QString &datei)
{
    QString basis = server.trimmed();
    // Trailing slashes are removed so that joining the fixed path does not produce "//".
    while (basis.endsWith(QLatin1Char('/')))
        basis.chop(1);
    // Percent-encoding turns "/", "?" and "#" in datei into escapes, so the file name cannot add
    // path segments, a query or a fragment. Such parts can only come from server, and the check
    // below rejects a query or fragment.
    const QUrl url(basis + QStringLiteral("/softwareupdates/Corvane/")
                       + QString::fromLatin1(QUrl::toPercentEncoding(datei)),
                   QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || (schema != QLatin1String("http") && schema != QLatin1String("https"))
        || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    return url;
}

} // namespace corvane

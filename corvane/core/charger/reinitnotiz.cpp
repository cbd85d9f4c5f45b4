/*
 * Adds or updates a serial's entry in the "[Reinit]" section of an INI-style file by editing its
 * lines as raw bytes. The file is read whole, trailing blank lines are dropped, and the entry is
 * replaced or inserted. Everything is then written back through QSaveFile with CRLF endings, so
 * other lines keep their text.
 */
#include "charger/reinitnotiz.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

namespace {
bool IstAbschnitt(const QByteArray &zeile) { return zeile.trimmed().startsWith('['); }

QByteArray SchluesselVon(const QByteArray &zeile)
{
    const qsizetype gleich = zeile.indexOf('=');
    return gleich < 0 ? QByteArray() : zeile.left(gleich).trimmed();
}
} // namespace

bool SchreibeReinitNotiz(const QString &datei, const QString &serial)
{
    // A serial may hold blanks but no line break or '=': such a key could not be read back.
    if (serial.isEmpty() || serial.contains(QLatin1Char('=')) || serial.contains(QLatin1Char('\n'))
        || serial.contains(QLatin1Char('\r')))
        return false;
    QList<QByteArray> zeilen;
    QFile alt(datei);
    // A missing or unreadable file starts from no lines, so the section gets created.
    if (alt.open(QIODevice::ReadOnly))
        zeilen = alt.readAll().split('\n');
    alt.close();
    while (!zeilen.isEmpty() && zeilen.last().trimmed().isEmpty())
        zeilen.removeLast();

    const QByteArray schluessel = serial.toUtf8();
    const QByteArray eintrag = schluessel + "=1";
    qsizetype abschnitt = -1;
    for (qsizetype i = 0; i < zeilen.size(); ++i)
        if (zeilen[i].trimmed() == "[Reinit]") {
            abschnitt = i;
            break;
        }
    if (abschnitt < 0) {
        zeilen.append("[Reinit]");
        zeilen.append(eintrag);
    } else {
        qsizetype ende = abschnitt + 1;
        bool gesetzt = false;
        // The section ends at the next header or at the last line, which is where a new entry is
        // inserted. Every line in it with this key is overwritten, so duplicates all become "=1".
        for (; ende < zeilen.size() && !IstAbschnitt(zeilen[ende]); ++ende)
            if (SchluesselVon(zeilen[ende]) == schluessel) {
                zeilen[ende] = eintrag;
                gesetzt = true;
            }
        if (!gesetzt)
            zeilen.insert(ende, eintrag);
    }

    QDir().mkpath(QFileInfo(datei).absolutePath());
    QSaveFile neu(datei);
    if (!neu.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &zeile : std::as_const(zeilen)) {
        QByteArray z = zeile;
        // Lines split from a CRLF file keep their '\r'; dropping it avoids writing "\r\r\n".
        if (z.endsWith('\r'))
            z.chop(1);
        neu.write(z + "\r\n");
    }
    // The old file is replaced only when commit succeeds after every write.
    return neu.commit();
}

} // namespace corvane

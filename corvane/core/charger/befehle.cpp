#include "charger/befehle.h"

#include <algorithm>

namespace corvane {

namespace {

// The checksum's digits, at least five, zero-padded, most significant first;
// returns how many. By hand and without the heap, as every line in and out
// passes here.
int Pruefsummenziffern(QStringView ueber, char (&ziffern)[24])
{
    quint64 summe = 0;
    for (QChar c : ueber)
        summe += c.unicode();
    char rueckwaerts[20];
    int n = 0;
    do {
        rueckwaerts[n++] = char('0' + summe % 10);
        summe /= 10;
    } while (summe != 0);
    const int laenge = std::max(n, 5);
    for (int i = 0; i < laenge; ++i)
        ziffern[laenge - 1 - i] = i < n ? rueckwaerts[i] : '0';
    return laenge;
}

} // namespace

QString bildepruefsumme(QStringView ueber)
{
    char ziffern[24];
    return QString::fromLatin1(ziffern, Pruefsummenziffern(ueber, ziffern));
}

bool PruefsummeStimmt(QStringView ueber, QStringView pruefsumme)
{
    char ziffern[24];
    return QLatin1StringView(ziffern, Pruefsummenziffern(ueber, ziffern)) == pruefsumme;
}

bool PruefsummeKorrekt(QStringView S)
{
    const qsizetype L = S.size();
    if (L < 7)
        return false;
    return PruefsummeStimmt(S.first(L - 7), S.sliced(L - 7, 5));
}

QByteArray MitZeilenende(std::initializer_list<QStringView> teile)
{
    // By hand, in one allocation: every line out passes here.
    qsizetype laenge = 2;
    for (QStringView t : teile)
        laenge += t.size();
    QByteArray zeile(laenge, Qt::Uninitialized);
    char *ziel = zeile.data();
    for (QStringView t : teile)
        for (const QChar c : t)
            *ziel++ = c.unicode() < 256 ? char(c.unicode()) : '?';
    *ziel++ = '\r';
    *ziel = '\n';
    return zeile;
}

QString MitPruefsumme(QStringView befehl)
{
    return befehl.toString() + bildepruefsumme(befehl);
}

QString AntwortSchluessel(QStringView Befehl)
{
    if (Befehl.contains(u"SETTIMEOUT"))
        Befehl = Befehl.size() > 15 ? Befehl.sliced(15) : QStringView();
    return QLatin1Char('*') + Befehl.mid(1, 3).toString();
}

Abgleich PruefeAntwort(QString &puffer, QStringView schluessel, bool mustDelete)
{
    if (puffer.isEmpty())
        return Abgleich::Warten;
    for (const char *fehler : Fehlerzeilen)
        if (puffer.contains(QLatin1String(fehler)))
            return Abgleich::Fehlerzeile;
    const qsizetype start = puffer.indexOf(schluessel);
    if (start < 0 || !puffer.contains(u"\r\n"))
        return Abgleich::Warten;
    // The checksum is tested on the answer line itself, not on the whole buffer:
    // a late answer to an earlier command must not spoil the right one.
    const qsizetype ende = puffer.indexOf(u"\r\n", start);
    if (ende < 0)
        return Abgleich::Warten;
    const QStringView zeile = QStringView(puffer).sliced(start, ende + 2 - start);
    if (!PruefsummeKorrekt(zeile))
        return Abgleich::Verworfen;
    if (mustDelete) {
        // In place: the buffer keeps its memory for the next exchange.
        puffer.truncate(ende + 2);
        puffer.remove(0, start);
    }
    return Abgleich::Angenommen;
}

QString Feld(QStringView antwort, int von, int bis)
{
    if (von < 1 || bis < von || von > antwort.size())
        return {};
    return antwort.mid(von - 1, bis - von + 1).toString();
}

QString Nutzdaten(QStringView antwort)
{
    return Feld(antwort, 5, int(antwort.size()) - 7);
}

qint64 GanzzahlAus(QStringView text)
{
    bool ok = false;
    const qint64 wert = text.trimmed().toLongLong(&ok);
    return ok ? wert : 0;
}

int GanzzahlAus32(QStringView text)
{
    bool ok = false;
    const int wert = text.trimmed().toInt(&ok);
    return ok ? wert : 0;
}

double KommazahlAus(QStringView text)
{
    QString t = text.trimmed().toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double wert = t.toDouble(&ok);
    return ok ? wert : 0.0;
}

} // namespace corvane

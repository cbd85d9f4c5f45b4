#include "charger/befehle.h"

#include <algorithm>

namespace corvane {

QString bildepruefsumme(QStringView ueber)
{
    quint64 summe = 0;
    for (QChar c : ueber)
        summe += c.unicode();
    // At least five digits, zero-padded; by hand, as every line in and out
    // passes here.
    char ziffern[20];
    int n = 0;
    do {
        ziffern[n++] = char('0' + summe % 10);
        summe /= 10;
    } while (summe != 0);
    QString text(std::max(n, 5), QLatin1Char('0'));
    for (int i = 0; i < n; ++i)
        text[text.size() - 1 - i] = QLatin1Char(ziffern[i]);
    return text;
}

bool PruefsummeKorrekt(QStringView S)
{
    const qsizetype L = S.size();
    if (L < 7)
        return false;
    return bildepruefsumme(S.first(L - 7)) == S.sliced(L - 7, 5);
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
    if (mustDelete)
        puffer = zeile.toString();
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

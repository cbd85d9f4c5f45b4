/*
 * Splits a client's byte stream into LF-ended lines and keeps a partial line in FRest between
 * calls; a line longer than GroessteZeile is dropped whole.
 */
#include "live/livezeilen.h"

#include "live/livelog.h"

namespace corvane {

QList<QByteArray> TLiveZeilen::Anhaengen(const QByteArray &daten)
{
    QList<QByteArray> zeilen;
    qsizetype pos = 0;
    while (pos < daten.size()) {
        const qsizetype lf = daten.indexOf('\n', pos);
        const qsizetype ende = lf < 0 ? daten.size() : lf;
        // The buffered part counts too, so 4000 buffered bytes plus 100 new ones go past 4096 and
        // start discarding up to the next LF.
        if (!FVerwerfen && FRest.size() + (ende - pos) > GroessteZeile) {
            qCWarning(lcLive) << "dropping an over-long line from a client";
            FRest.clear();
            FVerwerfen = true;
        }
        if (!FVerwerfen)
            FRest.append(daten.constData() + pos, ende - pos);
        if (lf < 0)
            break;
        // Every CR in the line is removed, so "?075\r" becomes "?075".
        if (!FVerwerfen)
            zeilen.append(FRest.replace('\r', QByteArray()));
        FRest.clear();
        FVerwerfen = false;
        pos = lf + 1;
    }
    return zeilen;
}

} // namespace corvane

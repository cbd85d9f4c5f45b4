#include "util/zeilenpuffer.h"

#include <algorithm>

namespace corvane {

QList<QByteArray> TZeilenpuffer::Anhaengen(const QByteArray &daten)
{
    QList<QByteArray> zeilen;
    qsizetype anfang = 0;
    while (anfang < daten.size()) {
        const qsizetype lf = daten.indexOf('\n', anfang);
        const qsizetype ende = lf < 0 ? daten.size() : lf;
        if (!FVerwerfen) {
            // Never copy more than one byte past the bound.
            const qsizetype bis = std::min(ende, anfang + FGroessteZeile + 1 - FRest.size());
            for (qsizetype i = anfang; i < bis; ++i)
                if (daten[i] != '\r')
                    FRest.append(daten[i]);
            if (bis < ende || FRest.size() > FGroessteZeile) {
                FRest.clear();
                FVerwerfen = true;
                ++FVerworfen;
            }
        }
        if (lf < 0)
            break;
        if (!FVerwerfen && (FLeereZeilen || !FRest.isEmpty()))
            zeilen.append(FRest);
        FRest.clear();
        FVerwerfen = false;
        anfang = lf + 1;
    }
    return zeilen;
}

} // namespace corvane

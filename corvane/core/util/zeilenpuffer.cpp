/*
 * Cuts incoming chunks into lines, keeping an unfinished line in FRest and the drop state of an
 * over-long line across calls; each call walks the data from one LF to the next and returns only
 * the lines that are complete.
 */
#include "util/zeilenpuffer.h"

#include <algorithm>
#include <cstring>

namespace corvane {

QList<QByteArray> TZeilenpuffer::Anhaengen(const QByteArray &daten)
{
    QList<QByteArray> zeilen;
    const char *const anfangDaten = daten.constData();
    qsizetype anfang = 0;
    while (anfang < daten.size()) {
        const qsizetype lf = daten.indexOf('\n', anfang);
        const qsizetype ende = lf < 0 ? daten.size() : lf;
        if (!FVerwerfen) {
            // Never copy more than one byte past the bound. Copied in runs
            // between CRs: every line passes here, in Corvane and in Linkagent.
            const qsizetype bis = std::min(ende, anfang + FGroessteZeile + 1 - FRest.size());
            for (qsizetype i = anfang; i < bis;) {
                const void *cr = std::memchr(anfangDaten + i, '\r', size_t(bis - i));
                const qsizetype lauf = cr ? static_cast<const char *>(cr) - anfangDaten : bis;
                FRest.append(anfangDaten + i, lauf - i);
                i = lauf + 1;
            }
            // The line is dropped, counted once and ignored up to its LF. Example with bound 4:
            // "abcdefg\n" copies "abcde", which is one byte over.
            if (bis < ende || FRest.size() > FGroessteZeile) {
                FRest.clear();
                FVerwerfen = true;
                ++FVerworfen;
            }
        }
        if (lf < 0)
            break;
        // Empty lines, including one holding only CR, are handed out only when FLeereZeilen is
        // set.
        if (!FVerwerfen && (FLeereZeilen || !FRest.isEmpty()))
            zeilen.append(std::move(FRest));
        // Reset here so the next line starts empty, whether the old content was moved out or
        // dropped.
        FRest = QByteArray();
        FVerwerfen = false;
        anfang = lf + 1;
    }
    return zeilen;
}

} // namespace corvane

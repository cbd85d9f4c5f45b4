// libFuzzer target for the receiving side of the charger line protocol: line
// framing, checksum test and answer matching. The framing, which copies in
// runs for speed, is held against a byte-at-a-time reading of the same rules;
// an accepted answer must be what the rules promise; the checksum test
// without text must agree with the text. Any disagreement aborts.
#include "charger/befehle.h"
#include "util/zeilenpuffer.h"

#include <QByteArrayList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace corvane;

namespace {

// The framing rules read plainly, a byte at a time: LF ends a line, CR is
// dropped, empty lines are skipped, and a line is dropped up to its LF once
// the input it spans in one piece reaches one byte past the bound, or what is
// kept of it passes the bound.
class TEinfacherPuffer {
public:
    explicit TEinfacherPuffer(qsizetype grenze)
        : FGrenze(grenze)
    {
    }

    QByteArrayList Anhaengen(const QByteArray &daten)
    {
        QByteArrayList zeilen;
        qsizetype anfang = 0;
        while (anfang < daten.size()) {
            const qsizetype lf = daten.indexOf('\n', anfang);
            const qsizetype ende = lf < 0 ? daten.size() : lf;
            if (!FVerwerfen) {
                const qsizetype bis = std::min(ende, anfang + FGrenze + 1 - FRest.size());
                for (qsizetype i = anfang; i < bis; ++i)
                    if (daten[i] != '\r')
                        FRest.append(daten[i]);
                if (bis < ende || FRest.size() > FGrenze) {
                    FRest.clear();
                    FVerwerfen = true;
                    ++FVerworfen;
                }
            }
            if (lf < 0)
                break;
            if (!FVerwerfen && !FRest.isEmpty())
                zeilen.append(FRest);
            FRest.clear();
            FVerwerfen = false;
            anfang = lf + 1;
        }
        return zeilen;
    }

    qsizetype Offen() const { return FRest.size(); }
    qsizetype Verworfen() const { return FVerworfen; }

private:
    qsizetype FGrenze;
    QByteArray FRest;
    bool FVerwerfen = false;
    qsizetype FVerworfen = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *daten, size_t groesse)
{
    if (groesse < 2)
        return 0;
    // Small bounds and pieces, so that over-long lines and lines cut across
    // pieces come up often.
    const qsizetype grenze = 1 + daten[0] % 64;
    const qsizetype stueck = 1 + daten[1] % 16;
    const QByteArray eingang(reinterpret_cast<const char *>(daten + 2), qsizetype(groesse - 2));

    TZeilenpuffer puffer(grenze);
    TEinfacherPuffer einfach(grenze);
    QByteArrayList zeilen, erwartet;
    for (qsizetype i = 0; i < eingang.size(); i += stueck) {
        const QByteArray teil = eingang.mid(i, stueck);
        zeilen += puffer.Anhaengen(teil);
        erwartet += einfach.Anhaengen(teil);
    }
    if (zeilen != erwartet || puffer.Offen() != einfach.Offen() || puffer.Verworfen() != einfach.Verworfen())
        std::abort();

    // The worker's buffer after these lines, and the key of the first line
    // that looks like an answer.
    QString empfang;
    QString schluessel = QStringLiteral("*002");
    for (const QByteArray &z : std::as_const(zeilen)) {
        empfang += QLatin1StringView(z);
        empfang += QLatin1StringView("\r\n");
        if (MitZeilenende({QString::fromLatin1(z)}) != z + "\r\n")
            std::abort();
        const QString zeile = QString::fromLatin1(z);
        if (zeile.size() >= 5
            && PruefsummeStimmt(zeile.first(zeile.size() - 5), zeile.last(5))
                   != (bildepruefsumme(zeile.first(zeile.size() - 5)) == zeile.last(5)))
            std::abort();
    }
    const auto antwort = std::find_if(zeilen.cbegin(), zeilen.cend(),
                                      [](const QByteArray &z) { return z.size() >= 4 && z.startsWith('*'); });
    if (antwort != zeilen.cend())
        schluessel = QString::fromLatin1(antwort->first(4));

    for (const bool mustDelete : {false, true}) {
        QString b = empfang;
        const Abgleich ergebnis = PruefeAntwort(b, schluessel, mustDelete);
        if (ergebnis != Abgleich::Angenommen || !mustDelete) {
            if (b != empfang)
                std::abort();
            continue;
        }
        // Cut to the answer: from its key to the first CR LF after it, with a
        // good checksum.
        if (!b.startsWith(schluessel) || !b.endsWith(QLatin1StringView("\r\n"))
            || b.indexOf(QLatin1StringView("\r\n")) != b.size() - 2 || !PruefsummeKorrekt(b)
            || !empfang.contains(b))
            std::abort();
    }
    return 0;
}

/*
 * Builds the raw text of a plain-text mail as it goes over SMTP, and parses recipient texts. A
 * recipient text is split at commas by Eintraege, and each entry is parsed by LiesEintrag into a
 * name and an address. EmpfaengerAdressen and AbgelehnteAdresse share these two steps, so they
 * refuse exactly the same entries. Header values first pass through OhneSteuerzeichen and then go
 * out either as printable ASCII or as base64 encoded words from KodierteWoerter, folded to fit the
 * `vorlauf` already on the line. NachrichtText assembles the headers and adds the body from
 * Koerper, which reports whether it chose base64 so the Content-Transfer-Encoding header matches.
 */
#include "notify/emailnachricht.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace corvane {

namespace {

// RFC 2047: a line holding encoded words is at most 76 characters; every
// word carries 12 characters of frame ("=?UTF-8?B?" and "?=").
constexpr qsizetype MaxKodierteZeile = 76;
constexpr qsizetype WortRahmen = 12;
// RFC 5322 recommends body lines of at most 78 characters; base64 uses 76.
constexpr qsizetype Base64Zeile = 76;
// Koerper switches to base64 when a body line is longer than this; 998 is RFC 5322's hard limit
// per line, CRLF excluded.
constexpr qsizetype MaxZeile = 998;

// Tab counts as unprintable here; Koerper admits it in the body separately.
bool IstDruckbaresAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }

// Each C0 control character and DEL, CR and LF included, becomes one blank, so the length stays
// the same and a header value cannot break into a new header line.
QString OhneSteuerzeichen(const QString &text)
{
    QString ergebnis = text;
    for (QChar &c : ergebnis)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return ergebnis;
}

bool BrauchtKodierung(const QString &text)
{
    for (QChar c : text)
        if (!IstDruckbaresAscii(c))
            return true;
    // Plain text holding "=?" could be read by a mail reader as the start of an encoded word, so
    // such text is encoded as well.
    return text.contains(QLatin1String("=?"));
}

// Encoded words, each filling its line, never splitting a UTF-8 sequence,
// joined by a folding line break. `vorlauf`: characters already on the
// first line.
QByteArray KodierteWoerter(const QString &text, qsizetype vorlauf)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray ergebnis;
    qsizetype pos = 0;
    // frei is the room left on the current line; only the first line has `vorlauf` taken off.
    qsizetype frei = MaxKodierteZeile - vorlauf;
    while (pos < utf8.size()) {
        // Every 3 raw bytes become 4 base64 characters. Example: vorlauf 9 gives frei 67,
        // (67-12)/4 = 13, so 39 bytes, which become 52 characters; 52 + 12 + 9 = 73 ≤ 76. At least
        // 3 bytes go into each word even when frei is tiny.
        const qsizetype bytes = std::max<qsizetype>(1, (frei - WortRahmen) / 4) * 3;
        qsizetype ende = std::min(pos + bytes, utf8.size());
        const auto fortsetzung = [&](qsizetype i) { return i < utf8.size() && (uchar(utf8[i]) & 0xC0) == 0x80; };
        // Moves the cut back off UTF-8 continuation bytes so the word ends before a sequence
        // starts, keeping at least one byte in the word.
        while (fortsetzung(ende) && ende > pos + 1)
            --ende;
        // When the backward step stopped at pos+1 inside one long sequence, this extends the word
        // to the end of that sequence. Example: bytes 3 and a 4-byte character give ende pos+4.
        // The line can then run over 76.
        while (fortsetzung(ende))
            ++ende;
        if (!ergebnis.isEmpty())
            ergebnis += "\r\n ";
        ergebnis += "=?UTF-8?B?" + utf8.mid(pos, ende - pos).toBase64() + "?=";
        pos = ende;
        // Continuation lines begin with the single folding blank added above.
        frei = MaxKodierteZeile - 1;
    }
    return ergebnis;
}

// Refuses only blanks, controls, DEL and angle brackets; an address without '@' or with non-ASCII
// characters passes.
bool IstGueltigeAdresse(const QString &adresse)
{
    if (adresse.isEmpty())
        return false;
    for (QChar c : adresse)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

// The entries of a recipient text, trimmed, empty ones dropped.
QStringList Eintraege(const QString &Empfaenger)
{
    QStringList ergebnis;
    for (const QString &roh : Empfaenger.split(QLatin1Char(','))) {
        const QString eintrag = roh.trimmed();
        if (!eintrag.isEmpty())
            ergebnis << eintrag;
    }
    return ergebnis;
}

// One entry, "addr" or "Name <addr>"; nullopt when it would change the SMTP command.
std::optional<TEmailAdresse> LiesEintrag(const QString &eintrag)
{
    if (std::any_of(eintrag.begin(), eintrag.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return std::nullopt;
    TEmailAdresse adresse;
    // Uses the last '<', so in "A <b> <x@y>" the address is "x@y" and the name is "A <b>".
    const qsizetype auf = eintrag.lastIndexOf(QLatin1Char('<'));
    if (auf >= 0 && eintrag.endsWith(QLatin1Char('>'))) {
        // Takes the characters between '<' and the final '>'. Example: "Ann <a@b>" has auf 4 and
        // size 9, so mid(5, 3) is "a@b".
        adresse.Adresse = eintrag.mid(auf + 1, eintrag.size() - auf - 2).trimmed();
        QString name = eintrag.left(auf).trimmed();
        // The size ≥ 2 test keeps a single '"' from counting as both the opening and the closing
        // quote.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        adresse.Name = name;
    } else {
        // Without the bracket form the whole entry is the address, so "Ann a@b" is refused for its
        // blank.
        adresse.Adresse = eintrag;
    }
    if (!IstGueltigeAdresse(adresse.Adresse))
        return std::nullopt;
    return adresse;
}

QByteArray Kopf(const char *name, const QByteArray &wert) { return QByteArray(name) + ": " + wert + "\r\n"; }

QByteArray Koerper(const QStringList &zeilen, bool &base64)
{
    // Lines are joined with CRLF; the 7bit branch adds the final CRLF, and in base64 each output
    // line gets its own.
    const QByteArray utf8 = zeilen.join(QLatin1String("\r\n")).toUtf8();
    base64 = false;
    for (const QString &zeile : zeilen) {
        // Length is counted in UTF-16 units of each line, not in bytes.
        if (zeile.size() > MaxZeile)
            base64 = true;
        for (QChar c : zeile)
            if (!IstDruckbaresAscii(c) && c != QLatin1Char('\t'))
                base64 = true;
    }
    if (!base64)
        return utf8 + "\r\n";
    const QByteArray kodiert = utf8.toBase64();
    QByteArray ergebnis;
    for (qsizetype pos = 0; pos < kodiert.size(); pos += Base64Zeile)
        ergebnis += kodiert.mid(pos, Base64Zeile) + "\r\n";
    return ergebnis;
}

} // namespace

// A single refused entry refuses the whole text. An empty text, or one holding only commas, gives
// an empty list, not nullopt.
std::optional<QList<TEmailAdresse>> EmpfaengerAdressen(const QString &Empfaenger)
{
    QList<TEmailAdresse> ergebnis;
    for (const QString &eintrag : Eintraege(Empfaenger)) {
        const std::optional<TEmailAdresse> adresse = LiesEintrag(eintrag);
        if (!adresse)
            return std::nullopt;
        ergebnis << *adresse;
    }
    return ergebnis;
}

// Runs the same split and parse as EmpfaengerAdressen, so the entry returned is the one that makes
// it return nullopt.
QString AbgelehnteAdresse(const QString &Empfaenger)
{
    for (const QString &eintrag : Eintraege(Empfaenger))
        if (!LiesEintrag(eintrag))
            return eintrag;
    return QString();
}

QByteArray KopfzeileKodieren(const QString &text, qsizetype vorlauf)
{
    const QString einzeilig = OhneSteuerzeichen(text);
    // toLatin1 is exact here, because the unencoded path holds only printable ASCII.
    return BrauchtKodierung(einzeilig) ? KodierteWoerter(einzeilig, vorlauf) : einzeilig.toLatin1();
}

QByteArray AdressfeldKodieren(const TEmailAdresse &adresse, qsizetype vorlauf)
{
    const QByteArray adr = "<" + adresse.Adresse.toUtf8() + ">";
    const QString name = OhneSteuerzeichen(adresse.Name).trimmed();
    if (name.isEmpty())
        return adr;
    if (BrauchtKodierung(name))
        return KodierteWoerter(name, vorlauf) + "\r\n " + adr;
    QByteArray zitiert = name.toLatin1();
    // Backslashes are escaped first so the backslashes added for quotes are not doubled.
    zitiert.replace('\\', "\\\\").replace('"', "\\\"");
    return "\"" + zitiert + "\" " + adr;
}

QByteArray NachrichtText(const TEmailNachricht &nachricht, const QList<TEmailAdresse> &empfaenger,
                         const QDateTime &datum)
{
    QByteArray an;
    for (const TEmailAdresse &adresse : empfaenger)
        an += an.isEmpty() ? AdressfeldKodieren(adresse, 4) : ",\r\n " + AdressfeldKodieren(adresse, 1);

    const QString absender = nachricht.AbsenderAdresse.trimmed();
    const qsizetype at = absender.lastIndexOf(QLatin1Char('@'));
    QString domaene = at >= 0 ? absender.mid(at + 1) : QString();
    static const QRegularExpression hostname(QStringLiteral("^[A-Za-z0-9.-]+$"));
    // The domain after the last '@' of the sender is used only when it consists of host name
    // characters; otherwise, for example with an empty sender, the fixed name is used.
    if (!hostname.match(domaene).hasMatch())
        domaene = QStringLiteral("corvane");

    bool base64 = false;
    const QByteArray koerper = Koerper(nachricht.Inhalt, base64);

    QByteArray text;
    text += Kopf("Date", datum.toString(Qt::RFC2822Date).toLatin1());
    // 6 is the length of "From: ", and 9 below is that of "Subject: ".
    text += Kopf("From", AdressfeldKodieren({nachricht.AbsenderName, absender}, 6));
    text += Kopf("To", an);
    text += Kopf("Subject", KopfzeileKodieren(nachricht.Betreff, 9));
    // A fresh random UUID makes the Message-ID differ on every call, including retries of the same
    // message.
    text += Kopf("Message-ID", "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" +
                                   domaene.toLatin1() + ">");
    text += Kopf("MIME-Version", "1.0");
    text += Kopf("Content-Type", "text/plain; charset=UTF-8");
    text += Kopf("Content-Transfer-Encoding", base64 ? "base64" : "7bit");
    // The empty line ends the headers; the body follows.
    text += "\r\n";
    text += koerper;
    return text;
}

} // namespace corvane

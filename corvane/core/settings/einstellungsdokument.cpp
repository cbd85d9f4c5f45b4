/*
 * Holds a settings document as a flat list of named sections of key/value text entries, parses it
 * from XML and writes it back. Reading runs AusDatei into AusXml, which chooses how to decode the
 * bytes, and then into Einlesen, which turns the three element levels (root, section, key) into
 * NeuerAbschnitt and Schreibe calls. Lookups go through TEinstellungsDokument::Suche, which asks
 * each section of the name in turn; a section builds a sorted hash index on demand, and Schreibe
 * and NeuerAbschnitt invalidate these caches. Writing runs AlsXml into Speichern, while
 * XmlTauglich and SeriennummerAlsElementname keep values and names within what XML can carry.
 */
#include "settings/einstellungsdokument.h"

#include "util/utils.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>

// Declared in einstellungsdatei.cpp as well; this is the single definition.
Q_LOGGING_CATEGORY(lcEinstellungen, "corvane.settings")

namespace corvane {

void TEinstellungsAbschnitt::Schreibe(QString schluessel, QString wert)
{
    // Appends without looking for the key: a repeated key adds a second entry, and lookups find
    // the first one written.
    FEintraege.append({std::move(schluessel), std::move(wert)});
    FIndexAktuell = false;
}

void TEinstellungsAbschnitt::Schreibe(const QString &schluessel, int wert)
{
    Schreibe(schluessel, QString::number(wert));
}

void TEinstellungsAbschnitt::SchreibeBoolean(const QString &schluessel, bool wert)
{
    // True is written as -1; on reading, any non-zero integer counts as true.
    Schreibe(schluessel, wert ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TEinstellungsAbschnitt::SchreibeFloat(const QString &schluessel, double wert)
{
    // Values that round to zero at one decimal become exactly 0.0; -0.04 would otherwise print as
    // "-0.0".
    if (!std::isfinite(wert) || std::fabs(wert) < 0.05)
        wert = 0.0; // no "-0.0", no "nan"
    QString text = QString::number(wert, 'f', 1);
    // One decimal in the locale's notation: 12.34 becomes "12.3", or "12,3" where the decimal
    // point is a comma.
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    Schreibe(schluessel, text);
}

bool TEinstellungsAbschnitt::Suche(const QString &schluessel, QString &wert) const
{
    // The index holds (key hash, entry position) pairs sorted by hash, then position; Schreibe
    // clears FIndexAktuell, so the next lookup rebuilds it.
    if (!FIndexAktuell) {
        // Built on the first lookup: a section that is only written never needs it.
        FIndex.clear();
        FIndex.reserve(static_cast<size_t>(FEintraege.size()));
        for (qsizetype i = 0; i < FEintraege.size(); ++i)
            FIndex.emplace_back(qHash(FEintraege[i].Schluessel), i);
        std::sort(FIndex.begin(), FIndex.end());
        FIndexAktuell = true;
    }
    const size_t hash = qHash(schluessel);
    // Starts at the first pair with this hash; several keys may share a hash, so each candidate's
    // key is compared, and among equal keys the lowest position comes first.
    auto it = std::lower_bound(FIndex.cbegin(), FIndex.cend(), std::make_pair(hash, qsizetype(0)));
    for (; it != FIndex.cend() && it->first == hash; ++it) {
        const TEintrag &eintrag = FEintraege[it->second];
        if (eintrag.Schluessel == schluessel) {
            wert = eintrag.Wert;
            return true;
        }
    }
    return false;
}

TEinstellungsAbschnitt &TEinstellungsDokument::NeuerAbschnitt(const QString &name)
{
    // Recorded before the append, so the stored index is the new section's position; a repeated
    // name keeps all its indices in creation order.
    FNachName[name].append(static_cast<qsizetype>(FAbschnitte.size()));
    // The cached index list of the last looked-up name may now lack this section.
    FLetzteGueltig = false;
    return FAbschnitte.emplace_back(name);
}

void TEinstellungsDokument::Leeren()
{
    FAbschnitte.clear();
    FNachName.clear();
    FLetzteGueltig = false;
}

bool TEinstellungsDokument::Suche(const QString &abschnitt, const QString &schluessel, QString &wert) const
{
    // Readers ask for many keys of one section in a row, so the index list of the last name is
    // kept; an unknown name returns false without touching the cache.
    if (!FLetzteGueltig || abschnitt != FLetzterName) {
        const auto it = FNachName.constFind(abschnitt);
        if (it == FNachName.cend())
            return false;
        FLetzterName = abschnitt;
        FLetzteListe = it.value();
        FLetzteGueltig = true;
    }
    // Sections of the same name are searched in creation order; the first one holding the key
    // wins.
    for (qsizetype index : FLetzteListe) {
        if (FAbschnitte[static_cast<size_t>(index)].Suche(schluessel, wert))
            return true;
    }
    return false;
}

bool SucheEinstellung(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                      QString &wert)
{
    return xml.Suche(abschnitt, schluessel, wert);
}

namespace {
// Present and convertible: the converted value; otherwise the default.
template <typename T>
T LeseUmgewandelt(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel, T vorgabe,
                  bool (*umwandeln)(const QString &, T &))
{
    QString text;
    T wert = vorgabe;
    // umwandeln's result is ignored; wert starts as the default and ends as whatever the
    // conversion leaves in it.
    if (SucheEinstellung(xml, abschnitt, schluessel, text))
        umwandeln(text, wert);
    return wert;
}
} // namespace

int LeseEinstellungInteger(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                           int vorgabe)
{
    return LeseUmgewandelt(xml, abschnitt, schluessel, vorgabe, &TextAlsInteger);
}

bool LeseEinstellungBoolean(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                            bool vorgabe)
{
    QString text;
    if (!SucheEinstellung(xml, abschnitt, schluessel, text))
        return vorgabe;
    // A present key never gives the default: the integer starts at 0, and the result is whether
    // the conversion left it non-zero.
    int wert = 0;
    TextAlsInteger(text, wert);
    return wert != 0;
}

QString LeseEinstellungString(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                              const QString &vorgabe)
{
    QString text;
    return SucheEinstellung(xml, abschnitt, schluessel, text) ? text : vorgabe;
}

double LeseEinstellungFloat(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                            double vorgabe)
{
    return LeseUmgewandelt(xml, abschnitt, schluessel, vorgabe, &TextAlsFloat);
}

namespace {

// The encoding named in the prolog, lower case; empty when none is named.
QByteArray ErklaerteKodierung(const QByteArray &daten)
{
    // Only the text before the first "?>" is searched, and only when the data starts with "<?xml";
    // e.g. <?xml version="1.0" encoding="UTF-8"?> gives "utf-8".
    const qsizetype ende = daten.indexOf("?>");
    if (!daten.startsWith("<?xml") || ende < 0)
        return {};
    const QByteArray prolog = daten.left(ende);
    const qsizetype pos = prolog.indexOf("encoding");
    if (pos < 0)
        return {};
    // A double quote after "encoding" is taken first, otherwise a single quote; the value ends at
    // the next quote of the same kind.
    const qsizetype anfang = prolog.indexOf('"', pos) >= 0 ? prolog.indexOf('"', pos) : prolog.indexOf('\'', pos);
    if (anfang < 0)
        return {};
    const qsizetype schluss = prolog.indexOf(prolog[anfang], anfang + 1);
    return schluss < 0 ? QByteArray() : prolog.mid(anfang + 1, schluss - anfang - 1).toLower();
}

// Walks the tokens without recursion, so deep nesting costs no stack.
void Einlesen(QXmlStreamReader &leser, TEinstellungsDokument &dokument)
{
    int tiefe = 0;
    TEinstellungsAbschnitt *abschnitt = nullptr;
    QString schluessel;
    QString wert;
    // atEnd() also turns true on a parse error, so everything read up to the error stays in the
    // document.
    while (!leser.atEnd()) {
        switch (leser.readNext()) {
        case QXmlStreamReader::StartElement:
            ++tiefe;
            // Depth 1 is the root, 2 a section, 3 a key; deeper elements are walked, but their
            // text is not collected.
            if (tiefe == 1)
                dokument.Wurzelname = leser.name().toString();
            else if (tiefe == 2)
                abschnitt = &dokument.NeuerAbschnitt(leser.name().toString());
            else if (tiefe == 3) {
                schluessel = leser.name().toString();
                wert = QString();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (tiefe == 3 && abschnitt) {
                // An entry is stored only at its end tag, so a key element cut off by an error is
                // lost.
                abschnitt->Schreibe(std::move(schluessel), std::move(wert));
                schluessel = QString();
                wert = QString();
            }
            else if (tiefe == 2)
                abschnitt = nullptr;
            --tiefe;
            break;
        case QXmlStreamReader::Characters:
            if (tiefe == 3) {
                // The text of one key can arrive in several tokens, e.g. around a character
                // reference, so the pieces are joined.
                if (wert.isEmpty())
                    wert = leser.text().toString();
                else
                    wert += leser.text();
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

TEinstellungsDokument TEinstellungsDokument::AusXml(const QByteArray &daten)
{
    TEinstellungsDokument dokument;
    // Cleared so that a document with no root element ends with an empty root name, which AlsXml
    // replaces when writing.
    dokument.Wurzelname.clear();
    // The reader rejects a whole document for one bad byte. A file without a
    // named encoding that is not UTF-8 was saved by an editor in a one-byte
    // code page: Latin-1 keeps every byte. In a UTF-8 file only the damaged
    // bytes are lost.
    QXmlStreamReader leser;
    const QByteArray kodierung = ErklaerteKodierung(daten);
    // No declaration and invalid UTF-8: decoded as Latin-1; declared UTF-8 and invalid: fromUtf8
    // replaces the bad sequences; valid UTF-8 or any other declared encoding: the raw bytes go to
    // the reader.
    if ((kodierung.isEmpty() || kodierung == "utf-8" || kodierung == "utf8") && !daten.isValidUtf8())
        leser.addData(kodierung.isEmpty() ? QString::fromLatin1(daten) : QString::fromUtf8(daten));
    else
        leser.addData(daten);
    Einlesen(leser, dokument);
    if (leser.hasError()) {
        dokument.FFehlerfrei = false;
        dokument.FFehlertext = QStringLiteral("%1 (line %2)").arg(leser.errorString()).arg(leser.lineNumber());
    }
    return dokument;
}

TEinstellungsDokument TEinstellungsDokument::AusDatei(const QString &pfad)
{
    QFile datei(pfad);
    // A file that cannot be opened gives an empty document marked as faulty, the same signal a
    // parse error gives.
    if (!datei.open(QIODevice::ReadOnly)) {
        TEinstellungsDokument leer;
        leer.FFehlerfrei = false;
        leer.FFehlertext = datei.errorString();
        return leer;
    }
    return AusXml(datei.readAll());
}

QString XmlTauglich(const QString &text)
{
    // Length of the valid unit at p: 2 for a surrogate pair, 1 for an allowed character, 0 for a
    // lone surrogate, for a control other than tab, LF and CR, and for U+FFFE and U+FFFF.
    const auto tauglich = [](const QChar *p, const QChar *ende) -> int {
        const char16_t c = p->unicode();
        if (QChar::isHighSurrogate(c))
            return (p + 1 < ende && QChar::isLowSurrogate(p[1].unicode())) ? 2 : 0;
        if (QChar::isLowSurrogate(c))
            return 0;
        if (c < 0x20)
            return (c == 0x09 || c == 0x0A || c == 0x0D) ? 1 : 0;
        return (c == 0xFFFE || c == 0xFFFF) ? 0 : 1;
    };
    const QChar *p = text.constData();
    const QChar *ende = p + text.size();
    // Fast path: almost every text is clean.
    for (const QChar *q = p; q < ende;) {
        const int n = tauglich(q, ende);
        if (n == 0) {
            QString sauber;
            sauber.reserve(text.size());
            for (const QChar *r = p; r < ende;) {
                const int m = tauglich(r, ende);
                if (m > 0)
                    sauber.append(r, m);
                r += m > 0 ? m : 1;
            }
            return sauber;
        }
        q += n;
    }
    return text;
}

namespace {

// UTF-8 output written straight into one growing buffer.
class TUtf8Ausgabe {
public:
    // Pre-sized to the estimate; FLaenge counts the bytes in use, and Ergebnis trims the rest.
    explicit TUtf8Ausgabe(qsizetype geschaetzt) { FDaten.resize(geschaetzt); }

    void Ascii(QLatin1StringView text)
    {
        Platz(text.size());
        std::memcpy(FDaten.data() + FLaenge, text.data(), static_cast<size_t>(text.size()));
        FLaenge += text.size();
    }
    void Unicode(QStringView text)
    {
        if (text.isEmpty())
            return;
        // requiredSpace is an upper bound for the UTF-8 length; appendToBuffer returns the end of
        // what it wrote.
        Platz(FKodierer.requiredSpace(text.size()));
        FLaenge = FKodierer.appendToBuffer(FDaten.data() + FLaenge, text) - FDaten.data();
    }
    // Element text: markup characters escaped, CR as a reference (a raw one
    // would come back as LF), characters XML cannot carry left out.
    void Text(QStringView text)
    {
        const QChar *p = text.data();
        const QChar *ende = p + text.size();
        const QChar *block = p;
        for (; p < ende; ++p) {
            const char16_t c = p->unicode();
            // '<' is 0x3C, '>' is 0x3E and '&' is 0x26, all below 0x3F, and surrogates start at
            // 0xD800, so nothing in this range needs handling.
            if (c >= 0x3f && c < 0xD800)
                continue; // the common case: nothing to do
            const char *ersatz = nullptr;
            if (c == '<')
                ersatz = "&lt;";
            else if (c == '>')
                ersatz = "&gt;";
            else if (c == '&')
                ersatz = "&amp;";
            else if (c == '\r')
                ersatz = "&#13;";
            else if (c < 0x20 && c != '\t' && c != '\n')
                ersatz = "";
            else if (QChar::isHighSurrogate(c) && p + 1 < ende && QChar::isLowSurrogate(p[1].unicode()))
                ++p;
            else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
                ersatz = "";
            if (!ersatz)
                continue;
            // The unchanged run before p is flushed, then the replacement; an empty replacement
            // drops the character.
            Unicode(QStringView(block, p));
            Ascii(QLatin1StringView(ersatz));
            block = p + 1;
        }
        Unicode(QStringView(block, ende));
    }
    QByteArray Ergebnis()
    {
        FDaten.resize(FLaenge);
        // Moves the buffer out, so the object must not be used afterwards.
        return std::move(FDaten);
    }

private:
    void Platz(qsizetype n)
    {
        // Grows at least twofold, so many small appends stay cheap overall.
        if (FLaenge + n > FDaten.size())
            FDaten.resize(std::max(FDaten.size() * 2, FLaenge + n));
    }

    QByteArray FDaten;
    qsizetype FLaenge = 0;
    QStringEncoder FKodierer{QStringEncoder::Utf8};
};

} // namespace

// Written by hand: the structure is fixed and flat, and this is several times
// faster than a general stream writer for the large files of big rooms.
QByteArray TEinstellungsDokument::AlsXml() const
{
    // The same root name that ErzeugeDokument sets, used when a read document had none.
    const QString wurzel = Wurzelname.isEmpty() ? QStringLiteral("CorvaneSetting") : Wurzelname;
    qsizetype geschaetzt = 256;
    for (const TEinstellungsAbschnitt &abschnitt : FAbschnitte)
        geschaetzt += 64 + abschnitt.Eintraege().size() * 72;
    TUtf8Ausgabe aus(geschaetzt);
    aus.Ascii(QLatin1StringView("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<"));
    aus.Unicode(wurzel);
    aus.Ascii(QLatin1StringView(">\n"));
    for (const TEinstellungsAbschnitt &abschnitt : FAbschnitte) {
        aus.Ascii(QLatin1StringView("  <"));
        aus.Unicode(abschnitt.Name());
        aus.Ascii(QLatin1StringView(">\n"));
        for (const TEinstellungsAbschnitt::TEintrag &eintrag : abschnitt.Eintraege()) {
            aus.Ascii(QLatin1StringView("    <"));
            // Names are written as they are, so they must already be valid XML names; only values
            // are escaped.
            aus.Unicode(eintrag.Schluessel);
            aus.Ascii(QLatin1StringView(">"));
            aus.Text(eintrag.Wert);
            aus.Ascii(QLatin1StringView("</"));
            aus.Unicode(eintrag.Schluessel);
            aus.Ascii(QLatin1StringView(">\n"));
        }
        aus.Ascii(QLatin1StringView("  </"));
        aus.Unicode(abschnitt.Name());
        aus.Ascii(QLatin1StringView(">\n"));
    }
    aus.Ascii(QLatin1StringView("</"));
    aus.Unicode(wurzel);
    aus.Ascii(QLatin1StringView(">\n"));
    return aus.Ergebnis();
}

bool TEinstellungsDokument::Speichern(const QString &pfad) const
{
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly)) {
        qCWarning(lcEinstellungen) << "cannot write" << pfad << datei.errorString();
        return false;
    }
    const QByteArray inhalt = AlsXml();
    // A short write cancels the save file, so the original file is left untouched.
    if (datei.write(inhalt) != inhalt.size()) {
        qCWarning(lcEinstellungen) << "writing" << pfad << "failed:" << datei.errorString();
        datei.cancelWriting();
        return false;
    }
    if (!datei.commit()) {
        qCWarning(lcEinstellungen) << "replacing" << pfad << "failed:" << datei.errorString();
        return false;
    }
    return true;
}

namespace {

bool ImNamenErlaubt(char16_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')
        return true;
    // All other characters below 0xC0, ASCII and Latin-1 punctuation included, are escaped.
    if (c < 0xC0)
        return false;
    // Letters and digits outside ASCII that every XML 1.0 reader accepts in names.
    const bool imBereich = (c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
                           || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
                           || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
                           || (c >= 0xFDF0 && c <= 0xFFFD);
    return imBereich && QChar::isLetterOrNumber(c);
}

bool IstHexZiffer(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// "_xHHHH_" at position i?
bool BeginntKodierung(const QString &text, qsizetype i)
{
    // Needs seven characters from i: "_", "x", four hex digits and "_".
    if (i + 6 >= text.size() || text[i + 1] != QLatin1Char('x') || text[i + 6] != QLatin1Char('_'))
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        if (!IstHexZiffer(text[k]))
            return false;
    }
    return true;
}

} // namespace

QString SeriennummerAlsElementname(const QString &seriennummer)
{
    QString ohne = seriennummer;
    // Spaces are dropped, not escaped.
    ohne.remove(QLatin1Char(' '));
    QString name;
    name.reserve(ohne.size());
    for (qsizetype i = 0; i < ohne.size(); ++i) {
        const char16_t c = ohne[i].unicode();
        // A "_" is escaped only where it starts something that looks like an escape, so the name
        // cannot be misread: "A_x0041_" becomes "A_x005F_x0041_", while "A_B" stays as it is.
        const bool kodieren = c == '_' ? BeginntKodierung(ohne, i) : !ImNamenErlaubt(c);
        if (kodieren)
            name += QLatin1String("_x") + QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'))
                    + QLatin1Char('_');
        else
            name += QChar(c);
    }
    return name;
}

} // namespace corvane

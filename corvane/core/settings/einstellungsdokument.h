#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <vector>

namespace corvane {

// One section of the settings file: an element below the root whose children
// are keys with their value as text. Keys keep their document order; a key
// that occurs twice is found with its first value.
class TEinstellungsAbschnitt {
public:
    struct TEintrag {
        QString Schluessel;
        QString Wert;
    };

    explicit TEinstellungsAbschnitt(QString name) : FName(std::move(name)) {}

    const QString &Name() const { return FName; }
    const QList<TEintrag> &Eintraege() const { return FEintraege; }

    // Appends a key; written in the order of the calls.
    void Schreibe(QString schluessel, QString wert);
    void Schreibe(const QString &schluessel, int wert);
    // Booleans as "-1" and "0".
    void SchreibeBoolean(const QString &schluessel, bool wert);
    // Numbers with one decimal in the locale's form ("0.0").
    void SchreibeFloat(const QString &schluessel, double wert);

    bool Suche(const QString &schluessel, QString &wert) const;

private:
    QString FName;
    QList<TEintrag> FEintraege;
    // (hash of key, entry) sorted; equal hashes keep entry order, so the first
    // match is the first occurrence. Rebuilt on the first lookup after appends.
    mutable std::vector<std::pair<size_t, qsizetype>> FIndex;
    mutable bool FIndexAktuell = false;
};

// The settings file in memory: a root element with sections. Reading never
// fails: whatever could be read before a fault stays, the rest is absent and
// the readers fall back to their defaults. Not thread-safe; owned by one thread.
class TEinstellungsDokument {
public:
    QString Wurzelname = QStringLiteral("CorvaneSetting");

    // Parses XML text. A key counts only once its end tag was read, so a
    // truncated file never yields a cut-off value. Bytes that are not UTF-8
    // (and no other encoding is declared) are read as Latin-1.
    static TEinstellungsDokument AusXml(const QByteArray &daten);
    // A missing or unreadable file gives an empty document with Fehlerfrei() false.
    static TEinstellungsDokument AusDatei(const QString &pfad);

    // UTF-8 with the standard prolog, two blanks of indent. Characters that
    // XML 1.0 cannot carry are left out.
    QByteArray AlsXml() const;
    // Replaces the file atomically (temporary file, then rename): a crash or
    // a full disk leaves the old file as it was. False when it failed.
    bool Speichern(const QString &pfad) const;

    TEinstellungsAbschnitt &NeuerAbschnitt(const QString &name);
    void Leeren();

    // First section of that name holding the key, in document order.
    bool Suche(const QString &abschnitt, const QString &schluessel, QString &wert) const;

    const std::deque<TEinstellungsAbschnitt> &Abschnitte() const { return FAbschnitte; }
    // False when the text was not well-formed XML up to its end.
    bool Fehlerfrei() const { return FFehlerfrei; }
    const QString &Fehlertext() const { return FFehlertext; }

private:
    std::deque<TEinstellungsAbschnitt> FAbschnitte; // deque: references stay valid on append
    QHash<QString, QList<qsizetype>> FNachName;
    // The readers ask for one section many times in a row.
    mutable QString FLetzterName;
    mutable QList<qsizetype> FLetzteListe; // a shared copy: safe when the document is copied
    mutable bool FLetzteGueltig = false;
    bool FFehlerfrei = true;
    QString FFehlertext;
};

// The typed readers of the settings file. Each looks in the first section
// named `abschnitt` (case-sensitive, document order) that holds `schluessel`;
// SucheEinstellung is false when none does.
bool SucheEinstellung(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                      QString &wert);
// Decimal integer; the default when missing or not a number.
int LeseEinstellungInteger(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                           int vorgabe);
// Present: non-zero integer is true, a non-number ("True") false. Missing: the default.
bool LeseEinstellungBoolean(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                            bool vorgabe);
QString LeseEinstellungString(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                              const QString &vorgabe);
// "12,5" and "12.5" alike under any locale; the default when not a finite number.
double LeseEinstellungFloat(const TEinstellungsDokument &xml, const QString &abschnitt, const QString &schluessel,
                            double vorgabe);

// A serial as part of an element name: blanks removed (as the file always
// did), and every character that an XML name cannot hold written as _xHHHH_.
// An underscore that would start such a sequence is itself encoded, so two
// different serials never share a section. Plain serials stay unchanged.
QString SeriennummerAlsElementname(const QString &seriennummer);

// Drops the characters XML 1.0 cannot carry (most control characters,
// lone surrogates, U+FFFE, U+FFFF).
QString XmlTauglich(const QString &text);

} // namespace corvane

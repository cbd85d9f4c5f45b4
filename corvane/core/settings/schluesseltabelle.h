#pragma once

#include "settings/einstellungsdokument.h"

#include <QString>

#include <climits>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// A section of the settings file as one table of keys: name, field of the
// record, text form and default, in the order written. Writing and reading
// both walk the same table, so a key is added in one place. Tables are built
// once and only read afterwards; the functions run on the thread that owns
// the document (the UI thread).

namespace corvane {

// How a value stands in the file.
enum class TTextform {
    Ganzzahl,     // decimal, "-" before negative numbers
    Schalter,     // "-1" and "0"; on reading any non-zero integer is true
    Kommazahl,    // one decimal with the locale's separator ("0.0")
    Text,         // unchanged
    Geheimtext,   // enciphered with the pass phrase (Base64, a new salt at every save)
    Farbe,        // 32-bit colour value as a signed decimal (clWindow is -16777211)
    Programmpfad, // text; a path below the program folder is stored relative to it
};

// A value between record and file: int for Ganzzahl and Farbe, bool for
// Schalter, double for Kommazahl, QString for the three texts.
using TWert = std::variant<std::monostate, int, bool, double, QString>;

// What the text forms need besides the value.
struct TUmfeld {
    QString Passphrase;     // of Geheimtext
    QString Programmordner; // of Programmpfad, with a trailing separator
};

// Where keys are read: the first section of that name holding the key.
struct TLesestelle {
    const TEinstellungsDokument &Dokument;
    const QString &Abschnitt;
    const TUmfeld &Umfeld;
};

void SchreibeWert(TEinstellungsAbschnitt &ziel, const QString &schluessel, TTextform form, const TWert &wert,
                  const TUmfeld &umfeld);
// The stored value in its text form; `vorgabe` when the key is missing or,
// for numbers, unreadable. An enciphered text that fails its check is empty.
TWert LiesWert(const TLesestelle &quelle, const QString &schluessel, TTextform form, const TWert &vorgabe);

// In place of a default: the key is written but never read.
inline constexpr struct TNurGeschrieben {
} NurGeschrieben;

// One row of a table over the record R.
template <typename R>
struct TSchluessel {
    QString Name;
    TTextform Form = TTextform::Text;
    std::function<TWert(const R &)> Holen;
    std::function<void(R &, const TWert &)> Setzen; // empty: written only
    TWert Vorgabe;
    // Integers outside read as the default (codes that index other tables).
    int Kleinster = INT_MIN;
    int Groesster = INT_MAX;
    // A numbered list of keys instead of one key, written and read by code of
    // its own at this place of the order.
    std::function<void(TEinstellungsAbschnitt &, const R &, const TUmfeld &)> SchreibeFolge;
    std::function<void(const TLesestelle &, R &)> LiesFolge;

    TSchluessel Bereich(int kleinster, int groesster) &&
    {
        Kleinster = kleinster;
        Groesster = groesster;
        return std::move(*this);
    }
};

template <typename R>
using TSchluesseltabelle = std::vector<TSchluessel<R>>;

template <typename R>
void SchreibeSchluessel(TEinstellungsAbschnitt &ziel, const TSchluesseltabelle<R> &tabelle, const R &record,
                        const TUmfeld &umfeld)
{
    for (const TSchluessel<R> &s : tabelle) {
        if (s.SchreibeFolge)
            s.SchreibeFolge(ziel, record, umfeld);
        else
            SchreibeWert(ziel, s.Name, s.Form, s.Holen(record), umfeld);
    }
}

// Fields of keys that are written only keep their value.
template <typename R>
void LiesSchluessel(const TLesestelle &quelle, const TSchluesseltabelle<R> &tabelle, R &record)
{
    for (const TSchluessel<R> &s : tabelle) {
        if (s.LiesFolge) {
            s.LiesFolge(quelle, record);
            continue;
        }
        if (!s.Setzen)
            continue;
        TWert wert = LiesWert(quelle, s.Name, s.Form, s.Vorgabe);
        if (const int *zahl = std::get_if<int>(&wert); zahl && (*zahl < s.Kleinster || *zahl > s.Groesster))
            wert = s.Vorgabe;
        s.Setzen(record, wert);
    }
}

namespace tabelle_intern {

template <typename Zeiger>
struct TKlasse;
template <typename T, typename K>
struct TKlasse<T K::*> {
    using Typ = K;
};

template <typename R, typename... Pfad>
using TFeldtyp = std::remove_cvref_t<decltype((std::declval<R &>() .* ... .* std::declval<Pfad>()))>;

// The field types a text form may fill. Colours stand in lists and pairs
// only, which code of their own writes (no row form for them).
template <TTextform Form, typename T>
constexpr bool Passend()
{
    if constexpr (Form == TTextform::Ganzzahl && std::is_enum_v<T>)
        return std::is_same_v<std::underlying_type_t<T>, int>;
    else if constexpr (Form == TTextform::Ganzzahl)
        return std::is_same_v<T, int>;
    else if constexpr (Form == TTextform::Schalter)
        return std::is_same_v<T, bool>;
    else if constexpr (Form == TTextform::Kommazahl)
        return std::is_same_v<T, double>;
    else
        return std::is_same_v<T, QString>;
}

template <TTextform Form, typename T>
TWert AlsWert(const T &wert)
{
    if constexpr (Form == TTextform::Ganzzahl)
        return static_cast<int>(wert);
    else if constexpr (Form == TTextform::Kommazahl)
        return static_cast<double>(wert);
    else if constexpr (Form == TTextform::Schalter) {
        static_assert(std::is_same_v<T, bool>);
        return wert;
    } else
        return QString(wert);
}

template <typename T>
void Zuweisen(T &ziel, const TWert &wert)
{
    if constexpr (std::is_enum_v<T>)
        ziel = static_cast<T>(std::get<int>(wert));
    else
        ziel = std::get<T>(wert);
}

template <TTextform Form, typename Vorgabe, typename Erstes, typename... Weitere>
auto Zeile(QString name, const Vorgabe &vorgabe, Erstes erstes, Weitere... weitere)
{
    using R = typename TKlasse<Erstes>::Typ;
    using T = TFeldtyp<R, Erstes, Weitere...>;
    static_assert(Passend<Form, T>(), "the field does not fit the text form");
    TSchluessel<R> s;
    s.Name = std::move(name);
    s.Form = Form;
    s.Holen = [=](const R &r) { return AlsWert<Form>(((r.*erstes) .* ... .* weitere)); };
    if constexpr (!std::is_same_v<Vorgabe, TNurGeschrieben>) {
        s.Vorgabe = AlsWert<Form>(vorgabe);
        s.Setzen = [=](R &r, const TWert &wert) { Zuweisen(((r.*erstes) .* ... .* weitere), wert); };
    }
    return s;
}

} // namespace tabelle_intern

// Rows: key, default (or NurGeschrieben), then the field as a chain of
// members from the record, e.g.
//   Kommazahl("AktuellerZustandIstStrom", 0.0, &TLadegeraetDaten::AktuellerZustand, &TZustandsinformationen::IstStrom)
// A field whose type does not fit the text form does not compile.
template <TTextform Form>
struct TZeilenform {
    template <typename V, typename... Pfad>
    auto operator()(QString name, const V &vorgabe, Pfad... pfad) const
    {
        return tabelle_intern::Zeile<Form>(std::move(name), vorgabe, pfad...);
    }
};
inline constexpr TZeilenform<TTextform::Ganzzahl> Ganzzahl;
inline constexpr TZeilenform<TTextform::Schalter> Schalter;
inline constexpr TZeilenform<TTextform::Kommazahl> Kommazahl;
inline constexpr TZeilenform<TTextform::Text> Text;
inline constexpr TZeilenform<TTextform::Geheimtext> Geheimtext;
inline constexpr TZeilenform<TTextform::Programmpfad> Programmpfad;

// A row for a numbered list of keys, written and read by the given code.
template <typename R>
TSchluessel<R> Folge(std::function<void(TEinstellungsAbschnitt &, const R &, const TUmfeld &)> schreiben,
                     std::function<void(const TLesestelle &, R &)> lesen)
{
    TSchluessel<R> s;
    s.SchreibeFolge = std::move(schreiben);
    s.LiesFolge = std::move(lesen);
    return s;
}

} // namespace corvane

#pragma once

// Small shared helpers. Every routine is a free function without state of its
// own; none lets an error escape, each failure ends in the result documented
// here. All may be called from any thread (they touch only the file system,
// the resolver and the process's command line).

#include "util/zeit.h" // TDateTime, SekundenInZeit

#include <QString>
#include <QStringList>

namespace corvane {

// Writes (true) or deletes (false) the empty file "Halvernshutdown" in the
// user's config folder. A missing file or a failed deletion is no error.
void ShutdownMarkerSetzen(bool Setzen);
QString ShutdownMarkerPfad();

// The program version compiled in from CMake.
struct TVersionsinfo {
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Dateiflags = 0; // 1 debug build, 2 pre-release build
};
TVersionsinfo ProgrammVersion();

// Major, minor and release run together as one decimal number (1.0.8 -> 108).
int VersionAlsZahl();
int VersionAlsZahl(const TVersionsinfo &version);
// "V 1.08", plus " interne Testversion" for flags 2 or " Debugversion" for flags 1.
QString VersionAlsText();
QString VersionAlsText(const TVersionsinfo &version);

// Decimal integer (also "$"-hex, as colours were written); false leaves `wert` unchanged.
bool TextAlsInteger(const QString &text, int &wert);
// "12,5" and "12.5" alike under any locale; false (and `wert` unchanged) when not a finite number.
bool TextAlsFloat(const QString &text, double &wert);

// Command-line switch test: with `MitPraefix` "-x" and "/x" match too; with
// `GrossKlein` false the case is ignored. Index 0 (the program) is included,
// but a command line without arguments never matches.
bool ParameterVorhanden(const QString &Schalter, bool GrossKlein, bool MitPraefix);
bool ParameterVorhanden(const QStringList &argumente, const QString &Schalter, bool GrossKlein, bool MitPraefix);

// Removes every blank (U+0020); other white space stays.
QString OhneLeerzeichen(const QString &text);

// Removes every occurrence of the program folder (with trailing separator).
QString PfadRelativZumProgramm(const QString &pfad);
QString PfadRelativZumProgramm(const QString &pfad, const QString &programmordner);
// The program folder with a trailing separator.
QString ProgrammOrdner();

// A font as the core sees it; the UI converts it to its own font type.
// Farbe is a 32-bit colour value: 0x00BBGGRR, or 0xFF0000nn for system colour nn.
struct TSchrift {
    QString Name;
    int Groesse = 8;
    bool Fett = false;
    bool Kursiv = false;
    bool Unterstrichen = false;
    bool Durchgestrichen = false;
    quint32 Farbe = 0xFF000008; // clWindowText

    friend bool operator==(const TSchrift &, const TSchrift &) = default;
};

// Identifier from the colour table, otherwise "$" and eight hex digits.
QString FarbeAlsText(quint32 farbe);
// Identifier (any case), decimal or "$"-hex number; false leaves `farbe` unchanged.
bool TextAlsFarbe(const QString &text, quint32 &farbe);

// Applies "Name,Groesse,SSSS,Farbe" field by field; stops silently at the
// first field that does not fit, keeping what was applied before.
void StringToFont(const QString &text, TSchrift &schrift);
QString FontToString(const TSchrift &schrift);

// Two empty lines and the translated footer line.
void EmailFusszeileAnhaengen(QStringList &text);

// First IPv4 address of `name` as "a.b.c.d". Blocks while resolving. On
// failure `adresse` stays unchanged and the result is false.
bool HostnameZuIPAdresse(const QString &name, QString &adresse);

// The first installed catalogue whose code occurs in the current locale's
// name ("de" in "de_DE"); "en" when none does.
QString StandardSprache();
QString StandardSprache(const QString &aktuelleSprache, const QStringList &installierte);
// Codes of the catalogues of the text domain "default" beside the program.
QStringList InstallierteSprachen();

} // namespace corvane

#pragma once

// The program's texts are German and double as the keys of gettext
// catalogues: translations/<code>/default.qm (text domain "default") and
// translations/<code>/languages.qm (text domain "languages": the English names
// of languages) beside the program, built from corvane/translations/<code>/*.po.
// scripts/catalogue extracts every text marked with Uebersetze, N_ or SN_.

#include <QString>
#include <QStringList>

namespace corvane {

// Looks a German text up in the catalogue of the current language; without
// one the German text itself comes back. Any thread.
QString Uebersetze(const char *deutsch);

// Marks a German text for the catalogue where it is stored to be translated
// later (tables, menu captions); the text itself comes back unchanged.
constexpr const char *N_(const char *deutsch) { return deutsch; }

// Marks the English name of a language for the text domain "languages".
constexpr const char *SN_(const char *englisch) { return englisch; }

// The name of a language in the current language: `englisch` looked up in the
// text domain "languages"; unchanged without a translation. Any thread.
QString UebersetzeSprachname(const QString &englisch);

// The folder that holds translations/<code>/ (default: "translations" beside
// the program). Tests point it at the built catalogues. Main thread.
QString KatalogOrdner();
void SetzeKatalogOrdner(const QString &ordner); // empty: back to the default

// Codes of the languages with a catalogue of the text domain "default" in
// `ordner`, sorted.
QStringList InstallierteSprachen(const QString &ordner);

// The installed code that serves `code`: the code itself, else its first two
// letters (de_AT -> de); empty when neither is installed.
QString KatalogCode(const QString &code, const QStringList &installierte);

// Makes `code` the current language: the catalogues of KatalogCode(code) (and
// Qt's own texts for that language, where installed) replace the ones loaded
// before; a code without a catalogue leaves the German texts. Installing and
// removing translators makes the application send QEvent::LanguageChange to
// every window, so each TGTForm retranslates itself. Main thread (needs a
// QCoreApplication).
void Spracheeinstellen(const QString &code);
// The code last given to Spracheeinstellen, as given (empty before). Any thread.
QString AktuelleSprache();

} // namespace corvane

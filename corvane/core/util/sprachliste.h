#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace corvane {

// The selectable languages: display names in the current language with their
// codes, line by line parallel. Either the fixed list of ten languages or the
// languages that have a catalogue, English always among them. The names are
// those of the moment of loading; after a change of language, load again.
// Main thread.
class TGTLanguageList {
public:
    using TInstallierte = std::function<QStringList()>;

    // `installierte` names the codes with a catalogue of the text domain
    // "default" (default: the catalogue folder's).
    explicit TGTLanguageList(TInstallierte installierte = {});

    void LoadLanguages();

    bool InstalledOnly() const { return fInstalledOnly; }
    // Loads the list again when the value changes.
    void SetInstalledOnly(bool wert);

    const QStringList &Names() const { return fNames; }
    const QStringList &Codes() const { return fCodes; }

    // The code of a display name; empty when the name is not in the list.
    QString NameZuCode(const QString &name) const;
    // The display name of a code: the exact code, else its first two letters
    // (de_AT -> de); empty when neither is in the list.
    QString CodeZuName(const QString &code) const;

    // The English name of a language: the fixed list's, else the system's
    // (QLocale), else the code itself.
    static QString EnglischerName(const QString &code);

private:
    void Hinzufuegen(const QString &code);

    TInstallierte FInstallierte;
    QStringList fNames;
    QStringList fCodes;
    bool fInstalledOnly = false;
};

} // namespace corvane

#pragma once

#include "admin/gtform.h"
#include "util/sprachliste.h"

#include <QWidget>

class QComboBox;

namespace corvane {

// The language chooser: a drop-down list of the language names, sorted in
// the current language. Choosing a name applies that language at once to
// every window (Spracheeinstellen); the list then shows the names in the new
// language. Main thread.
class TGTfraLanguage : public TGTForm<QWidget> {
    Q_OBJECT
public:
    explicit TGTfraLanguage(QWidget *eltern = nullptr, TGTLanguageList::TInstallierte installierte = {});

    // Only the languages with a catalogue (plus English), or the fixed ten.
    bool InstalledOnly() const { return FListe.InstalledOnly(); }
    void SetInstalledOnly(bool wert);

    // Selects the name of `code` (exact code, else its first two letters);
    // a code the list does not know leaves nothing selected.
    void WaehleSprache(const QString &code);
    // The code of the selected name; empty when none is selected.
    QString GewaehlterCode() const;

    const TGTLanguageList &Liste() const { return FListe; }
    QComboBox *cmbLanguage;

signals:
    // Before and after a language chosen here is applied, with the code
    // current at that moment.
    void OnGTBeforeLanguageChange(const QString &code);
    void OnGTLanguageChanged(const QString &code);

protected:
    void UebersetzeTexte() override;

private:
    void cmbLanguageSelect(int index);
    // Loads the names in the current language and selects `code`.
    void Fuelle(const QString &code);

    TGTLanguageList FListe;
};

} // namespace corvane

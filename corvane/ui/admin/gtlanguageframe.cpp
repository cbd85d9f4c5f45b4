/*
 * A language chooser: a combo box filled from a TGTLanguageList, whose names are sorted with a
 * collator for the current language. Fuelle rebuilds the list and reselects a code, with the
 * combo's signals blocked. It runs at construction, on every LanguageChange and after each choice.
 * Only a user's pick (activated) applies a language, through Spracheeinstellen, between the two
 * notification signals.
 */
#include "admin/gtlanguageframe.h"

#include "util/uebersetzung.h"

#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>

#include <algorithm>

namespace corvane {

TGTfraLanguage::TGTfraLanguage(QWidget *eltern, TGTLanguageList::TInstallierte installierte)
    : TGTForm<QWidget>(eltern)
    , cmbLanguage(new QComboBox(this))
    , FListe(std::move(installierte))
{
    setObjectName(QStringLiteral("GTfraLanguage"));
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    cmbLanguage->setEditable(false);
    cmbLanguage->setFixedWidth(250);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cmbLanguage);
    layout->addStretch();
    setFocusProxy(cmbLanguage);
    // activated fires only on user interaction, never for the setCurrentIndex calls in Fuelle, so
    // rebuilding the list cannot apply a language by itself.
    connect(cmbLanguage, &QComboBox::activated, this, &TGTfraLanguage::cmbLanguageSelect);
    UebersetzeTexte();
}

void TGTfraLanguage::SetInstalledOnly(bool wert)
{
    FListe.SetInstalledOnly(wert);
    // Rebuilds the names under the new filter and keeps the current language selected, if it is
    // still listed.
    Fuelle(AktuelleSprache());
}

void TGTfraLanguage::WaehleSprache(const QString &code)
{
    // findText returns -1 for a name not in the list, and setCurrentIndex(-1) clears the
    // selection.
    cmbLanguage->setCurrentIndex(cmbLanguage->findText(FListe.CodeZuName(code)));
}

QString TGTfraLanguage::GewaehlterCode() const
{
    return cmbLanguage->currentIndex() < 0 ? QString() : FListe.NameZuCode(cmbLanguage->currentText());
}

void TGTfraLanguage::UebersetzeTexte() { Fuelle(AktuelleSprache()); }

void TGTfraLanguage::Fuelle(const QString &code)
{
    FListe.LoadLanguages();
    QStringList namen = FListe.Names();
    // Without a language the texts are German.
    QCollator ordnung(QLocale(code.isEmpty() ? QStringLiteral("de") : code));
    // Names are ordered by the rules of the current language, not by raw character codes.
    std::sort(namen.begin(), namen.end(), ordnung);
    const QSignalBlocker stumm(cmbLanguage);
    cmbLanguage->clear();
    cmbLanguage->addItems(namen);
    WaehleSprache(code);
}

void TGTfraLanguage::cmbLanguageSelect(int index)
{
    // Before-signal, apply, then after-signal: each reports AktuelleSprache() at its moment, so
    // the old code goes out first and the new code last.
    emit OnGTBeforeLanguageChange(AktuelleSprache());
    Spracheeinstellen(FListe.NameZuCode(cmbLanguage->itemText(index)));
    // The windows follow through their LanguageChange events; the names here
    // must be right at once for the caller that reads the choice.
    Fuelle(AktuelleSprache());
    emit OnGTLanguageChanged(AktuelleSprache());
}

} // namespace corvane

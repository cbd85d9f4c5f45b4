/*
 * Runs a modal QInputDialog preset with the title, prompt and current text and translated buttons;
 * `text` changes only on acceptance.
 */
#include "admin/texteingabe.h"

#include "util/uebersetzung.h"

#include <QInputDialog>

namespace corvane {

bool TextEingeben(QWidget *eltern, const QString &titel, const QString &frage, QString &text)
{
    QInputDialog eingabe(eltern);
    eingabe.setWindowTitle(titel);
    eingabe.setLabelText(frage);
    eingabe.setTextValue(text);
    eingabe.setOkButtonText(Uebersetze("Ok"));
    eingabe.setCancelButtonText(Uebersetze("Abbruch"));
    // Cancelling or closing leaves `text` as it was.
    if (eingabe.exec() != QDialog::Accepted)
        return false;
    text = eingabe.textValue();
    return true;
}

} // namespace corvane

#pragma once

#include "admin/gtform.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// Asks for the administrator password: one masked edit, "OK" (Enter) and
// "Abbrechen" (Escape). Built for each use. Main thread.
class TPasswordDlg final : public TGTForm<QDialog> {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    // Shows the dialog modally; true and the entered text when confirmed.
    static bool Execute(QString &Passwort, QWidget *parent = nullptr);

    QLineEdit *Password;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    void UebersetzeTexte() override;

private:
    QLabel *FBild;
    QLabel *FHinweis;
};

} // namespace corvane

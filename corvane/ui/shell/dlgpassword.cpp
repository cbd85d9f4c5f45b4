/*
 * Builds the password prompt: a picture, a label, a masked line edit and an OK/Abbrechen button
 * box in a fixed-size grid. Execute creates the dialog on the stack and runs it modally. It copies
 * the edit's text out only when accepted, so a cancelled prompt leaves the caller's string
 * untouched.
 */
#include "shell/dlgpassword.h"

#include "util/uebersetzung.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

TPasswordDlg::TPasswordDlg(QWidget *parent)
    : TGTForm<QDialog>(parent)
    , Password(new QLineEdit)
    , FBild(new QLabel)
    , FHinweis(new QLabel)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setMinimumWidth(220);
    FBild->setPixmap(QPixmap(QStringLiteral(":/bilder/passwort.png")));
    // The label's mnemonic moves focus to the password edit.
    FHinweis->setBuddy(Password);

    auto *knoepfe = new QDialogButtonBox;
    OKBtn = knoepfe->addButton(QString(), QDialogButtonBox::AcceptRole);
    CancelBtn = knoepfe->addButton(QString(), QDialogButtonBox::RejectRole);
    // As the default button, OK is pressed when Enter is hit in the edit.
    OKBtn->setDefault(true);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(FBild, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(FHinweis, 0, 1);
    layout->addWidget(Password, 1, 1);
    layout->addWidget(knoepfe, 2, 0, 1, 2);
    // The window takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    UebersetzeTexte();
}

void TPasswordDlg::UebersetzeTexte()
{
    setWindowTitle(Uebersetze("Passwort"));
    FHinweis->setText(Uebersetze("Passwort eingeben:"));
    OKBtn->setText(Uebersetze("OK"));
    CancelBtn->setText(Uebersetze("Abbrechen"));
}

bool TPasswordDlg::Execute(QString &Passwort, QWidget *parent)
{
    // A fresh dialog is built for each call, so no earlier input carries over.
    TPasswordDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Passwort = dialog.Password->text();
    return true;
}

} // namespace corvane

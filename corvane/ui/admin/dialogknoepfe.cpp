/*
 * Builds a button box without a parent, with one accept-role and one reject-role button, and hands
 * both buttons back through the reference parameters. It names them and makes the accept button
 * the default. It connects the box's accepted and rejected signals to the dialog's accept() and
 * reject(). The caller owns the box until a layout adopts it.
 */
#include "admin/dialogknoepfe.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace corvane {

QDialogButtonBox *Dialogknoepfe(QDialog &dialog, QPushButton *&ok, const char *okName, QPushButton *&abbruch,
                                const char *abbruchName)
{
    auto *knoepfe = new QDialogButtonBox;
    ok = knoepfe->addButton(QString(), QDialogButtonBox::AcceptRole);
    abbruch = knoepfe->addButton(QString(), QDialogButtonBox::RejectRole);
    ok->setObjectName(QLatin1String(okName));
    abbruch->setObjectName(QLatin1String(abbruchName));
    ok->setDefault(true);
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return knoepfe;
}

} // namespace corvane

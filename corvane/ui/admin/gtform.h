#pragma once

#include <QEvent>

namespace corvane {

// The base of every window: its texts go through the catalogue, once when the
// window has been built (the derived constructor calls UebersetzeTexte) and
// again whenever the application's language changes. Main thread.
//
//     class TPasswordDlg : public TGTForm<QDialog> { Q_OBJECT ... };
template <typename Basis>
class TGTForm : public Basis {
public:
    using Basis::Basis;

protected:
    // Sets every visible text from its German key through Uebersetze().
    virtual void UebersetzeTexte() = 0;

    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::LanguageChange)
            UebersetzeTexte();
        Basis::changeEvent(e);
    }
};

} // namespace corvane

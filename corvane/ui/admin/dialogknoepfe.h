#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace corvane {

// The confirm and cancel buttons of a dialog, wired to its accept() and
// reject(); confirm is the default button, Escape cancels. The dialog sets
// their texts. Main thread.
QDialogButtonBox *Dialogknoepfe(QDialog &dialog, QPushButton *&ok, const char *okName, QPushButton *&abbruch,
                                const char *abbruchName);

} // namespace corvane

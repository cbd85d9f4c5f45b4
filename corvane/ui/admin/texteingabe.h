#pragma once

#include <QString>

class QWidget;

namespace corvane {

// Asks for one line of text in an input box with "Ok" and "Abbruch", starting
// from `text`; true and the entered text in `text` when confirmed. Main thread.
bool TextEingeben(QWidget *eltern, const QString &titel, const QString &frage, QString &text);

} // namespace corvane

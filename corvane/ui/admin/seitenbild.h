#pragma once

#include <QWidget>

namespace corvane {

// The picture at the left of each page of the options dialog and of the mail
// server dialog: a coloured strip with a symbol of the subject, drawn here.
// Main thread.
class TSeitenbild : public QWidget {
public:
    enum class TMotiv { Zahnrad, USB, Batterien, Brief };

    explicit TSeitenbild(TMotiv motiv, QWidget *eltern = nullptr);
    QSize sizeHint() const override { return {84, 160}; }
    QSize minimumSizeHint() const override { return {84, 96}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TMotiv FMotiv;
};

} // namespace corvane

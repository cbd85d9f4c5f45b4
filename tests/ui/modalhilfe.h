#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace corvane::test {

// Runs `aktion` on the modal dialog of type T once it is the active modal
// widget: a timer looks every 10 ms, from whatever event loop runs (the
// dialog's own, when it is open), and gives up after 2000 looks. So a test
// can answer a dialog that a click opens with exec(), also one that opens
// inside another.
template <typename T>
void BeiOffenemDialog(std::function<void(T *)> aktion)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto blicke = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, blicke, aktion = std::move(aktion)] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog && ++*blicke < 2000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            aktion(dialog);
    });
    timer->start();
}

} // namespace corvane::test

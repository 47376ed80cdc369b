// Acts on the modal window a blocking call is about to open: polls from the
// event loop that window runs until the action reports it has handled it
// (or gives up after a few seconds, so a failed test leaves nothing behind).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zarnu::test {

inline void WhenModalOpens(std::function<bool(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, ticks = 0, action = std::move(action)]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         if ((modal != nullptr && action(modal)) || ++ticks > 1000) {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start();
}

} // namespace zarnu::test

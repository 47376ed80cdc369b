/*
 * Runs the waiting events through once, dropping user input and delivering the rest. An
 * application-wide filter does the dropping, and the window's active timers stand still until it
 * is removed.
 */
#include "ui/InputDiscard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace zarnu {

namespace {

class InputEater : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            // True ends the delivery here, so the watched object never sees the event.
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void DiscardWaitingInput(QWidget& window) {
    std::vector<QTimer*> held;
    for (QTimer* timer : window.findChildren<QTimer*>()) {
        if (timer->isActive()) {
            timer->stop();
            // Only timers that were running are noted, so stopped ones stay stopped.
            held.push_back(timer);
        }
    }
    InputEater eater;
    QCoreApplication::instance()->installEventFilter(&eater);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&eater);
    // start() begins a full interval again; time already elapsed before the stop is not credited.
    for (QTimer* timer : held)
        timer->start();
}

} // namespace zarnu

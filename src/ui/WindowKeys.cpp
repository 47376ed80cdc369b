#include "ui/WindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zarnu {

WindowKeys::WindowKeys(QWidget* window) : QObject(window), window_(window) {
    // Key events go straight to the focused control, so only an application
    // filter sees them all; isFirstDelivery narrows it down to our window.
    qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

bool WindowKeys::isFirstDelivery(QObject* watched) const {
    if (window_ == nullptr || !watched->isWidgetType()) {
        return false; // the platform window's copy of the event, or no window
    }
    const auto* widget = static_cast<QWidget*>(watched);
    // Dialogs and popup menus are windows of their own: their keys are theirs.
    if (widget->window() != window_) {
        return false;
    }
    // An unhandled key press travels up to the parents, passing the filter
    // again; only the first receiver counts. Qt delivers it to the window's
    // focus widget, or to the window itself when nothing has the focus.
    QWidget* target = QWidget::keyboardGrabber();
    if (target == nullptr) {
        target = window_->focusWidget();
    }
    if (target == nullptr) {
        target = window_;
    }
    return widget == target;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (travelling_ != nullptr) {
        if (event == travelling_) {
            return false;
        }
        // Any other event ends the passes; a later press may reuse the address.
        travelling_ = nullptr;
    }
    if (event->type() != QEvent::KeyPress || !isFirstDelivery(watched)) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Ctrl with F or P types the control characters 6 and 16, with or without
    // Shift; with Alt or Meta it is another key.
    const bool control =
        (mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::MetaModifier));
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool alt = (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier));
    if (key->key() == Qt::Key_F3) {
        emit findNext();
    } else if (control && key->key() == Qt::Key_F) {
        emit findTitle();
    } else if (control && key->key() == Qt::Key_P) {
        emit showSettings();
    } else if (control && key->key() == Qt::Key_Up) {
        emit voteUp();
        return true;
    } else if (control && key->key() == Qt::Key_Down) {
        emit voteDown();
        return true;
    } else if (control && key->key() == Qt::Key_Right) {
        emit skip();
        return true;
    } else if (plain && key->key() == Qt::Key_Space &&
               qobject_cast<QAbstractButton*>(watched) == nullptr) {
        emit pause();
        return true;
    } else if ((plain && key->key() == Qt::Key_F10) || (alt && key->key() == Qt::Key_M)) {
        emit openMenu();
        return true;
    } else if (plain && key->key() == Qt::Key_Plus) {
        // Shift may be what types "+" on the keyboard's layout.
        emit volumeUp();
    } else if (plain && key->key() == Qt::Key_Minus) {
        emit volumeDown();
    } else {
        return false;
    }
    travelling_ = event;
    return false;
}

} // namespace zarnu

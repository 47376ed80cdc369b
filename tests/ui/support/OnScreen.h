// What a widget shows in its window now, taken from the window's backing
// store without painting anything anew: a change that nobody asked the
// widget to repaint does not show here. grab() paints the widget afresh, so it
// shows what a repaint would bring.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zarnu::test {

// The pixels of area (in widget's coordinates) as the window shows them.
inline QImage OnScreen(const QWidget& widget, const QRect& area) {
    const QWidget* window = widget.window();
    const QPoint origin = widget.mapTo(window, area.topLeft());
    return window->screen()
        ->grabWindow(window->winId(), origin.x(), origin.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels of area as a repaint of the widget would show them.
inline QImage Repainted(QWidget& widget, const QRect& area) {
    return widget.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace zarnu::test

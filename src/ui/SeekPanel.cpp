/*
 * Passes mouse presses and moves on as signals with the x position cut to whole pixels, and
 * accepts the events so that they do not reach the parent.
 */
#include "ui/SeekPanel.h"

#include <QMouseEvent>

namespace zarnu {

SeekPanel::SeekPanel(QWidget* parent, const QColor& colour) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setCursor(Qt::UpArrowCursor);
}

void SeekPanel::mousePressEvent(QMouseEvent* event) {
    emit pressed(static_cast<int>(event->position().x()));
    event->accept();
}

void SeekPanel::mouseMoveEvent(QMouseEvent* event) {
    // button() is empty in a move event, so buttons() is read.
    emit moved(event->buttons().testFlag(Qt::LeftButton), static_cast<int>(event->position().x()));
    event->accept();
}

} // namespace zarnu

#include "ui/HeaderPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace zarnu {

HeaderPanel::HeaderPanel(const QString& caption, int tag, QWidget* parent)
    : QFrame(parent), caption_(caption), tag_(tag) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void HeaderPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

void HeaderPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
    }
    setFrameShadow(QFrame::Sunken);
    update();
    event->accept();
}

void HeaderPanel::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a left press and a left release over the panel; the press grabs
    // the mouse, so the release arrives here even when it happens outside.
    const bool click = event->button() == Qt::LeftButton && leftPressed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = false;
    }
    setFrameShadow(QFrame::Raised);
    update();
    event->accept();
    if (click) {
        emit clicked(tag_);
    }
}

} // namespace zarnu

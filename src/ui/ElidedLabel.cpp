/*
 * Paints the label itself only when its text is wider than the contents area; otherwise QLabel
 * does the painting.
 */
#include "ui/ElidedLabel.h"

#include <QPainter>

namespace zarnu {

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect();
    if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (autoFillBackground())
        painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    // Cut anew at each paint, so the cut follows the present width and nothing is stored.
    const QString cut = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cut);
}

} // namespace zarnu

/*
 * Draws a label's text cut to the bar's present width and turns a left click into a signal. Each
 * paint asks ShownText anew, so text() keeps the full string and a wider bar shows more of it
 * again. ShownText measures with the font and contents rectangle that paintEvent draws with.
 */
#include "ui/StatusLine.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace zarnu {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

QString StatusLine::ShownText() const {
    QString full = text(); // not const, so that returning it moves it
    const QFontMetrics metrics(font());
    const int room = contentsRect().width();
    if (metrics.horizontalAdvance(full) <= room)
        return full;
    static const QRegularExpression keptNote(QStringLiteral(" \\(\\d+ aufbewahrt\\)"));
    const QRegularExpressionMatch note = keptNote.match(full);
    if (!note.hasMatch())
        return metrics.elidedText(full, Qt::ElideRight, room);
    const QString before = full.left(note.capturedStart());
    const QString after = full.mid(note.capturedEnd());
    const int noteWidth = metrics.horizontalAdvance(note.captured());
    const int beforeWidth = metrics.horizontalAdvance(before);
    // What follows the note (the guests' trouble) is cut first, then the count.
    if (beforeWidth + noteWidth <= room)
        return before + note.captured() +
               metrics.elidedText(after, Qt::ElideRight, room - beforeWidth - noteWidth);
    // Here the text after the note is dropped whole. With room 200, before 180 and note 60, before
    // is elided to 140 pixels; a note wider than the bar leaves it 0, not a negative width.
    return metrics.elidedText(before, Qt::ElideRight, std::max(0, room - noteWidth)) +
           note.captured();
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

void StatusLine::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, so dragging off the bar before
    // letting go is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace zarnu

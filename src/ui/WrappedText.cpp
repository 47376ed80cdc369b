/*
 * A read-only text field that looks like a label, lets its text be selected and is always as high
 * as its wrapped text. New text and each resize lead to FitHeight, which has HeightFor lay the
 * text out separately and count the lines. The wrap mode there must match the one set in the
 * constructor, or the height would not fit what is shown.
 */
#include "ui/WrappedText.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace zarnu {

WrappedText::WrappedText(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of being kept by the text field.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette look = palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    setPalette(look);
    viewport()->setCursor(Qt::IBeamCursor);
}

void WrappedText::setText(const QString& text) {
    setPlainText(text);
    FitHeight();
}

int WrappedText::HeightFor(int width) const {
    // Laid out as the document will be: wrapping at words, else anywhere.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // Empty parts are kept, so a blank line between paragraphs counts, and an empty text still
    // gives one line.
    for (const QString& paragraph : toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            ++count;
        }
        layout.endLayout();
        lines += std::max(1, count);
    }
    // Three lines at a spacing of 14 without a frame give 3 * 14 + 0 + 2 = 44 pixels.
    return lines * fontMetrics().lineSpacing() + 2 * frameWidth() + 2;
}

void WrappedText::FitHeight() {
    const int height = HeightFor(viewport()->width() - 1);
    // Setting the height causes another resizeEvent, which calls this again; the comparison ends
    // that round once the height fits.
    if (height != this->height())
        setFixedHeight(height);
}

QSize WrappedText::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), HeightFor(viewport()->width() - 1)};
}

QSize WrappedText::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, fontMetrics().lineSpacing()};
}

void WrappedText::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    FitHeight();
}

} // namespace zarnu

/*
 * Paints flat tool buttons and puts a keyboard focus frame on top. FlatButton lets the style draw
 * the whole button first; MenuButton has the style draw only an empty button and sets its word and
 * arrow itself. The word's font is worked out at each paint from the button's present size, so a
 * resize needs no extra step.
 */
#include "ui/FlatButton.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace zarnu {

namespace {

constexpr int kArrowHeight = 3;

} // namespace

FlatButton::FlatButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void FlatButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    PaintFocusFrame();
}

void FlatButton::PaintFocusFrame() {
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Button);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    // Some styles draw no focus rectangle on flat buttons: a dotted line then.
    QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
    painter.setPen(pen);
    // A one-pixel outline reaches one pixel past the rectangle's width and height; without the -1
    // its right and bottom sides would fall outside the button.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

MenuButton::MenuButton(QWidget* parent) : FlatButton(parent) {
    setText(QStringLiteral("Menü"));
    setAccessibleName(text());
}

QFont MenuButton::WordFont() const {
    QFont word = font();
    // Room for the word: a pixel at either side, the arrow and two gaps below.
    const int roomWidth = width() - 4;
    const int roomHeight = height() - kArrowHeight - 4;
    // Starts at the font's own pixel size, or at 11 when the font is set in points and pixelSize()
    // is -1. When nothing fits, the last size tried, 6, remains.
    for (int pixels = font().pixelSize() > 0 ? font().pixelSize() : 11; pixels > 5; --pixels) {
        word.setPixelSize(pixels);
        const QFontMetrics metrics(word);
        if (metrics.horizontalAdvance(text()) <= roomWidth && metrics.height() <= roomHeight)
            break;
    }
    return word;
}

void MenuButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QFont word = WordFont();
    const QFontMetrics metrics(word);
    // Centres word, gap and arrow as one block: height 30 and a word 14 high give (30 - 14 - 3 -
    // 1) / 2 = 6, with the arrow from 21 to 24.
    const int wordTop = (height() - metrics.height() - kArrowHeight - 1) / 2;
    painter.setFont(word);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRect(0, wordTop, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     text());
    // The arrow that says a menu opens below.
    const int arrowTop = wordTop + metrics.height() + 1;
    const qreal mid = width() / 2.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    const QPointF arrow[] = {{mid - 3, qreal(arrowTop)},
                             {mid + 3, qreal(arrowTop)},
                             {mid, qreal(arrowTop + kArrowHeight)}};
    painter.drawPolygon(arrow, 3);
    // PaintFocusFrame opens its own painter on this widget, and Qt allows one active painter per
    // device.
    painter.end();
    PaintFocusFrame();
}

} // namespace zarnu

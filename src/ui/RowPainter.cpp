#include "ui/RowPainter.h"

#include "library/PlaylistItem.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace zarnu {

namespace {

const QColor FrameOutline(0xC0, 0xC0, 0xC0);
const QColor FrameInside(0xFF, 0xFF, 0xFF);
const QColor PositiveBar(0, 160, 0);
const QColor NegativeBar(160, 0, 0);

// Fills the columns x1 .. x2-1 and rows y1 .. y2-1; nothing when that is empty.
void fillSpan(QPainter& painter, std::int64_t x1, int y1, std::int64_t x2, int y2,
              const QColor& color) {
    if (x2 <= x1 || y2 <= y1) {
        return;
    }
    painter.fillRect(QRect(static_cast<int>(x1), y1, static_cast<int>(x2 - x1), y2 - y1), color);
}

} // namespace

RowPainter::RowPainter(const QFont& font)
    : font_(font), metrics_(font), notRatedText_(QStringLiteral("nicht bewertet")),
      notRatedWidth_(metrics_.horizontalAdvance(notRatedText_)) {}

void RowPainter::drawText(QPainter& painter, int x, int y, const QString& text, int width,
                          const QBrush& background) const {
    // The text cell is opaque: a later text covers what an earlier one left there.
    painter.fillRect(QRect(x, y, width, metrics_.height()), background);
    painter.drawText(QPoint(x, y + metrics_.ascent()), text);
}

void RowPainter::paint(QPainter& painter, const QRect& rect, const TitleRow* row,
                       const QBrush& background, const QColor& text) const {
    if (rect.width() >= 2 * kRatingArea) {
        paintFull(painter, rect, row, background, text);
        return;
    }
    // Too narrow for the title beside length and rating: the title keeps the
    // left half, painted as in a row whose title ends there, and the right
    // half shows as much of the rating area as fits, from its right.
    const int half = rect.width() / 2;
    painter.save();
    painter.setClipRect(QRect(rect.x(), rect.y(), half, rect.height()), Qt::IntersectClip);
    paintFull(painter, QRect(rect.x(), rect.y(), half + kRatingArea, rect.height()), row,
              background, text);
    painter.restore();
    painter.save();
    painter.setClipRect(QRect(rect.x() + half, rect.y(), rect.width() - half, rect.height()),
                        Qt::IntersectClip);
    paintFull(painter, rect, row, background, text);
    painter.restore();
}

void RowPainter::paintFull(QPainter& painter, const QRect& rect, const TitleRow* row,
                           const QBrush& background, const QColor& text) const {
    // Row geometry in exclusive edges.
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const int textTop = top + 1;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, background);
    if (row == nullptr) {
        painter.restore();
        return;
    }
    painter.setFont(font_);
    painter.setPen(text);

    const QString& length = row->lengthText;
    const int lengthWidth = metrics_.horizontalAdvance(length);
    // A long title ends in "…" a few pixels before the length text.
    const int titleClipRight = std::min(right - 154, right - 149 - lengthWidth - 4);
    if (titleClipRight > left + 3) {
        const QString& whole = row->title;
        const QString cut = metrics_.elidedText(whole, Qt::ElideRight, titleClipRight - left - 3);
        // Where not even one character fits beside the ellipsis, the start shows instead.
        const QString title = cut == QStringLiteral("\u2026") ? whole : cut;
        painter.save();
        painter.setClipRect(QRect(left, top, titleClipRight - left, bottom - top),
                            Qt::IntersectClip);
        drawText(painter, left + 3, textTop, title, metrics_.horizontalAdvance(title), background);
        painter.restore();
    }

    drawText(painter, right - 149 - lengthWidth, textTop, length, lengthWidth, background);

    if (row->rating == NotRated) {
        // Centred in the last 144 px; the halving truncates like the row's own arithmetic.
        drawText(painter, right - (notRatedWidth_ + 144) / 2, textTop, notRatedText_,
                 notRatedWidth_, background);
        painter.restore();
        return;
    }

    const int ratingWidth = metrics_.horizontalAdvance(row->ratingText);
    drawText(painter, right - 3 - ratingWidth, textTop, row->ratingText, ratingWidth, background);

    // Frame: silver outline on columns right-144 .. right-49, rows top+1 .. bottom-2.
    fillSpan(painter, right - 144, top + 1, right - 48, bottom - 1, FrameOutline);
    fillSpan(painter, right - 143, top + 2, right - 49, bottom - 2, FrameInside);

    // 48 px stand for an average of one vote per play. The product is formed in
    // 64 bits: a large vote sum must clamp, not wrap.
    const std::int64_t q =
        static_cast<std::int64_t>(row->rating) * 48 / std::max<std::int32_t>(row->plays, 1);
    if (row->rating == 0) {
        fillSpan(painter, right - 96, top + 2, right - 95, bottom - 1, FrameOutline);
    } else if (row->rating > 0) {
        fillSpan(painter, right - 96, top + 2, std::min<std::int64_t>(right - 95 + q, right - 49),
                 bottom - 2, PositiveBar);
    } else {
        fillSpan(painter, std::max<std::int64_t>(right - 96 + q, right - 143), top + 2, right - 95,
                 bottom - 2, NegativeBar);
    }
    painter.restore();
}

} // namespace zarnu

#pragma once

#include "ui/TitleRow.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>

class QPainter;
class QRect;

namespace zarnu {

// Draws one row of the title list: title, length, and either "nicht bewertet"
// or the rating text with its bar. Keeps the font's metrics so that a row
// costs only its own texts; rebuild it when the list font changes.
class RowPainter {
  public:
    // What a row shows right of its title: the length and the rating.
    static constexpr int kRatingArea = 154;

    explicit RowPainter(const QFont& font);

    const QFont& font() const { return font_; }

    // Paints into rect (a Qt rectangle: right() and bottom() inclusive) with the
    // row state's background brush and text colour. A null row leaves the
    // background only. A row narrower than twice the rating area keeps its
    // left half for the title.
    void paint(QPainter& painter, const QRect& rect, const TitleRow* row, const QBrush& background,
               const QColor& text) const;

  private:
    // The row laid out for rect's full width.
    void paintFull(QPainter& painter, const QRect& rect, const TitleRow* row,
                   const QBrush& background, const QColor& text) const;
    // Draws text with its top at y, on an opaque cell of the background brush.
    void drawText(QPainter& painter, int x, int y, const QString& text, int width,
                  const QBrush& background) const;

    QFont font_;
    QFontMetrics metrics_;
    QString notRatedText_;
    int notRatedWidth_;
};

} // namespace zarnu

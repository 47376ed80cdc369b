// Rows painted into an image, checked pixel by pixel.
#include "ui/RowPainter.h"
#include "library/PlaylistItem.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using namespace zarnu;

namespace {

const QRgb Outside = qRgb(255, 0, 255);
const QRgb Background = qRgb(250, 250, 236);
const QRgb TextColour = qRgb(0, 0, 0);
const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb White = qRgb(0xFF, 0xFF, 0xFF);
const QRgb Green = qRgb(0, 160, 0);
const QRgb Red = qRgb(160, 0, 0);

// The row sits off the image's origin so that every edge is tested relative to it.
const QRect Row(7, 16, 465, 16);
const int L = Row.x();
const int T = Row.y();
const int R = Row.x() + Row.width();  // exclusive
const int B = Row.y() + Row.height(); // exclusive

QFont WindowFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

TitleRow Item(const std::string& title, const std::string& length, std::int32_t rating,
              std::int32_t plays, const std::string& ratingText) {
    return {QString::fromStdString(title), QString::fromStdString(length),
            QString::fromStdString(ratingText), rating, plays};
}

QImage Paint(const TitleRow* item, QRgb background = Background, QRgb text = TextColour) {
    QImage image(Row.x() + Row.width() + 9, 48, QImage::Format_RGB32);
    image.fill(Outside);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true); // the painter must switch it off itself
    RowPainter(WindowFont()).paint(painter, Row, item, QBrush(QColor(background)), QColor(text));
    return image;
}

bool IsText(QRgb pixel) {
    return pixel != Background;
}

// Columns [x1, x2) of the text rows hold any pixel other than the background.
bool AnyText(const QImage& image, int x1, int x2) {
    for (int y = T; y < B; ++y) {
        for (int x = x1; x < x2; ++x) {
            if (IsText(image.pixel(x, y))) {
                return true;
            }
        }
    }
    return false;
}

void ExpectOutsideUntouched(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!Row.contains(x, y)) {
                ASSERT_EQ(image.pixel(x, y), Outside) << x << "," << y;
            }
        }
    }
}

struct Bar {
    enum Kind { Zero, Positive, Negative } kind;
    int first; // columns relative to R, inclusive
    int last;
};

// The frame area, columns R-144 .. R-49 and all rows of the row, exactly.
void ExpectFrame(const QImage& image, const Bar& bar) {
    for (int y = T; y < B; ++y) {
        for (int x = R - 144; x <= R - 49; ++x) {
            QRgb want;
            if (y == T || y == B - 1) {
                want = Background;
            } else if (x == R - 144 || x == R - 49 || y == T + 1 || y == B - 2) {
                want = Silver;
            } else if (bar.kind == Bar::Zero) {
                want = x == R - 96 ? Silver : White;
            } else if (x >= R + bar.first && x <= R + bar.last && y <= B - 3) {
                want = bar.kind == Bar::Positive ? Green : Red;
            } else {
                want = White;
            }
            ASSERT_EQ(image.pixel(x, y), want) << "column R" << x - R << ", row T+" << y - T;
        }
    }
}

// No bar or frame colour anywhere outside the frame columns.
void ExpectNothingPastFrame(const QImage& image) {
    for (int y = T; y < B; ++y) {
        for (int x = L; x < R; ++x) {
            if (x >= R - 144 && x <= R - 49) {
                continue;
            }
            const QRgb p = image.pixel(x, y);
            ASSERT_TRUE(p != Green && p != Red && p != White) << "column R" << x - R;
        }
    }
}

} // namespace

TEST(RowPainter, NullItemPaintsBackgroundOnly) {
    const QImage image = Paint(nullptr);
    ExpectOutsideUntouched(image);
    EXPECT_FALSE(AnyText(image, L, R));
}

TEST(RowPainter, NeverVotedShowsNichtBewertetCentredInTheLast144Pixels) {
    const TitleRow item = Item("Song", " 3:45", NotRated, 0, "---");
    const QImage image = Paint(&item);
    ExpectOutsideUntouched(image);

    const QFontMetrics metrics(WindowFont());
    const int w = metrics.horizontalAdvance(QStringLiteral("nicht bewertet"));
    const int x = R - (w + 144) / 2;
    EXPECT_FALSE(AnyText(image, R - 144, x));
    EXPECT_TRUE(AnyText(image, x, x + w));
    EXPECT_FALSE(AnyText(image, x + w + 1, R)); // one column for a glyph's antialiased edge
    // No frame, no bar, no rating text.
    for (int y = T; y < B; ++y) {
        for (int xx = R - 144; xx < R; ++xx) {
            const QRgb p = image.pixel(xx, y);
            ASSERT_TRUE(p != Silver && p != White && p != Green && p != Red);
        }
    }
}

TEST(RowPainter, RatingBarsAndClamps) {
    struct Case {
        const char* name;
        std::int32_t rating;
        std::int32_t plays;
        const char* text;
        Bar bar;
    };
    const Case cases[] = {
        {"0 of 5: silver zero line",
         0,
         5,
         "\xC2\xB1"
         "0/5",
         {Bar::Zero, -96, -96}},
        {"+3 of 2: q 72 clamped", 3, 2, "+3/2", {Bar::Positive, -96, -50}},
        {"+2 of 4: q 24", 2, 4, "+2/4", {Bar::Positive, -96, -72}},
        {"+1 of 100: one column", 1, 100, "+1/100", {Bar::Positive, -96, -96}},
        {"-1 of 100: one column", -1, 100, "-1/100", {Bar::Negative, -96, -96}},
        {"-3 of 4: q -36", -3, 4, "-3/4", {Bar::Negative, -132, -96}},
        {"-5 of 0: divides by 1, clamped", -5, 0, "-5/0", {Bar::Negative, -143, -96}},
        {"+2 of 1: q 96 clamped", 2, 1, "+2/1", {Bar::Positive, -96, -50}},
        {"-2 of 1: q -96 clamped", -2, 1, "-2/1", {Bar::Negative, -143, -96}},
        // Large vote sums must clamp, not overflow the product.
        {"huge positive", 100'000'000, 1, "+100000000/1", {Bar::Positive, -96, -50}},
        {"huge negative", INT32_MIN, 1, "-2147483648/1", {Bar::Negative, -143, -96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TitleRow item = Item("Song", " 3:45", c.rating, c.plays, c.text);
        const QImage image = Paint(&item);
        ExpectOutsideUntouched(image);
        ExpectFrame(image, c.bar);
        ExpectNothingPastFrame(image);
    }
}

TEST(RowPainter, RatingTextEndsAtRightMinus3) {
    const TitleRow item = Item("Song", " 3:45", 3, 2, "+3/2");
    const QImage image = Paint(&item);
    const int w = QFontMetrics(WindowFont()).horizontalAdvance(QStringLiteral("+3/2"));
    EXPECT_FALSE(AnyText(image, R - 48, R - 3 - w));
    EXPECT_TRUE(AnyText(image, R - 3 - w, R - 3));
    EXPECT_FALSE(AnyText(image, R - 2, R));
}

TEST(RowPainter, LengthEndsAtRightMinus149) {
    const TitleRow item = Item("", " 3:45", NotRated, 0, "---");
    const QImage image = Paint(&item);
    const int w = QFontMetrics(WindowFont()).horizontalAdvance(QStringLiteral(" 3:45"));
    EXPECT_FALSE(AnyText(image, L, R - 149 - w));
    EXPECT_TRUE(AnyText(image, R - 149 - w, R - 149));
    EXPECT_FALSE(AnyText(image, R - 148, R - 144));
}

TEST(RowPainter, LongTitleIsClippedAtRightMinus154) {
    const TitleRow item = Item(std::string(80, 'W'), "", NotRated, 0, "---");
    const QImage image = Paint(&item);
    ExpectOutsideUntouched(image);
    EXPECT_TRUE(AnyText(image, L + 3, L + 10));
    EXPECT_TRUE(AnyText(image, R - 160, R - 154));
    EXPECT_FALSE(AnyText(image, R - 154, R - 144));
    EXPECT_FALSE(AnyText(image, L, L + 3));
}

TEST(RowPainter, TitleStartsAtLeftPlus3WithItsTopAtTopPlus1) {
    const QString title = QStringLiteral("Hxl");
    const TitleRow item = Item(title.toStdString(), "", NotRated, 0, "---");
    const QImage image = Paint(&item);
    const QFontMetrics metrics(WindowFont());
    // Where the glyphs' ink must be with the text cell's top-left at (L+3, T+1).
    const QRect ink = metrics.tightBoundingRect(title).translated(L + 3, T + 1 + metrics.ascent());
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX;
    for (int y = T; y < B; ++y) {
        for (int x = L; x < R - 154; ++x) {
            if (IsText(image.pixel(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
        }
    }
    EXPECT_NEAR(top, ink.top(), 1);
    EXPECT_NEAR(bottom, ink.bottom(), 1);
    EXPECT_NEAR(left, ink.left(), 1);
}

TEST(RowPainter, LengthTextCellCoversTheTitleBeneathIt) {
    // Texts are drawn on opaque cells of the row background: the length text
    // hides the clipped title's tail under its cell.
    const TitleRow both = Item(std::string(80, 'W'), " 3:45", NotRated, 0, "---");
    const TitleRow lengthOnly = Item("", " 3:45", NotRated, 0, "---");
    const QImage a = Paint(&both);
    const QImage b = Paint(&lengthOnly);
    const int w = QFontMetrics(WindowFont()).horizontalAdvance(QStringLiteral(" 3:45"));
    ASSERT_LT(R - 149 - w, R - 154); // the cell reaches into the title's area
    for (int y = T; y < B; ++y) {
        for (int x = R - 149 - w; x < R; ++x) {
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "column R" << x - R;
        }
    }
    EXPECT_TRUE(AnyText(a, R - 170 - w, R - 153 - w));
}

TEST(RowPainter, UsesTheGivenStateColours) {
    const QRgb selection = qRgb(48, 140, 198);
    const QRgb highlighted = qRgb(255, 255, 255);
    const TitleRow item = Item("Song", " 3:45", NotRated, 0, "---");
    const QImage image = Paint(&item, selection, highlighted);
    EXPECT_EQ(image.pixel(L, T), selection);
    EXPECT_EQ(image.pixel(R - 1, B - 1), selection);
    bool textNearWhite = false;
    for (int y = T; y < B; ++y) {
        for (int x = L; x < R; ++x) {
            const QColor p(image.pixel(x, y));
            textNearWhite = textNearWhite || (p.red() > 200 && p.green() > 200 && p.blue() > 200);
        }
    }
    EXPECT_TRUE(textNearWhite);
}

namespace zarnu {
namespace {

TEST(RowPainter, LongTitleEndsInAnEllipsisBeforeTheLength) {
    const std::string title(80, 'W');
    const TitleRow item = Item(title, " 3:45", NotRated, 0, "---");
    const QImage image = Paint(&item);
    const QFontMetrics metrics(WindowFont());
    const int w = metrics.horizontalAdvance(QStringLiteral(" 3:45"));
    const int lengthStart = R - 149 - w;
    EXPECT_TRUE(AnyText(image, L + 3, L + 10));                 // the start is there
    EXPECT_FALSE(AnyText(image, lengthStart - 3, lengthStart)); // a gap before the length
    const QString cut =
        metrics.elidedText(QString::fromStdString(title), Qt::ElideRight, lengthStart - 4 - L - 3);
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    const TitleRow shown = Item(cut.toStdString(), " 3:45", NotRated, 0, "---");
    EXPECT_EQ(image, Paint(&shown));
}

} // namespace
} // namespace zarnu

namespace {

// A row painted at rect into an image wide enough for a full-width row that
// ends where a narrow one does.
QImage PaintAt(const TitleRow& row, const QRect& rect) {
    QImage image(2 * Row.width() + 9, 48, QImage::Format_RGB32);
    image.fill(Outside);
    QPainter painter(&image);
    RowPainter(WindowFont())
        .paint(painter, rect, &row, QBrush(QColor(Background)), QColor(TextColour));
    return image;
}

// Columns [x1, x2) of the row's lines in a and b are the same.
void ExpectSameColumns(const QImage& a, const QImage& b, int x1, int x2) {
    for (int y = T; y < B; ++y) {
        for (int x = x1; x < x2; ++x) {
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "column " << x << ", row T+" << y - T;
        }
    }
}

} // namespace

TEST(RowPainter, ANarrowRowKeepsItsLeftHalfForTheTitleAndShowsTheRatingAtItsRight) {
    // Below twice the rating area (308 px) the title would have no room: the
    // left half shows the title, the right half the rating area as a wide row
    // shows it, from its right edge.
    const TitleRow row = Item(std::string(80, 'W'), " 3:45", 2, 1, "+2/1");
    const TitleRow otherTitle = Item("Hx", " 3:45", 2, 1, "+2/1");
    const TitleRow otherRating = Item(std::string(80, 'W'), " 3:45", -3, 4, "-3/4");
    const int left = Row.width(); // a wide row ending where the narrow one ends fits left of it
    for (int width : {307, 300, 250, 200, 150, 100}) {
        SCOPED_TRACE(width);
        const QRect narrow(left, T, width, Row.height());
        const int half = width / 2;
        const int right = left + width;
        const QImage image = PaintAt(row, narrow);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!narrow.contains(x, y)) {
                    ASSERT_EQ(image.pixel(x, y), Outside) << x << "," << y;
                }
            }
        }
        const QImage wide = PaintAt(row, QRect(right - Row.width(), T, Row.width(), Row.height()));
        ExpectSameColumns(image, wide, left + half, right);
        EXPECT_TRUE(AnyText(image, left + 3, left + 10)) << "the title's start shows";
        // The title changes the left half only, the rating the right half only.
        ExpectSameColumns(image, PaintAt(otherTitle, narrow), left + half, right);
        ExpectSameColumns(image, PaintAt(otherRating, narrow), left, left + half);
        EXPECT_NE(image.copy(left, T, half, Row.height()),
                  PaintAt(otherTitle, narrow).copy(left, T, half, Row.height()));
    }
}

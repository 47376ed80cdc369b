// The list delegate: rows through the model and ViewOrder, the list's colours, 16 px rows.
#include "ui/TitleListDelegate.h"
#include "player/support/TitleLibrary.h"
#include "ui/RowPainter.h"

#include <QImage>
#include <QListView>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

using namespace zarnu;

namespace {

// Paints rows through the delegate and through RowPainter directly, then expects both images to be
// equal pixel for pixel. The fixture holds three titles in the view order 2, 0, 1, so row 0 shows
// Gamma, row 1 Alpha and row 2 Beta. ViaDelegate takes the way through model index and style
// option, while ViaRowPainter gets the item and the palette roles handed in. Further tests measure
// the rows in a shown list view, probe single pixels of the rating frame and look up rows by title
// number.
class TitleListDelegateTest : public testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        test::UseLibrary(state, {{"Alpha", NotRated, 0}, {"Beta", 2, 1}, {"Gamma", -1, 3}});
        state.ViewOrder = {2, 0, 1};
        font_.setFamily(QStringLiteral("Tahoma"));
        font_.setPixelSize(11);
        view_.setFont(font_);
        // The model is told its row count, so the library has to be filled before this line.
        model_.ResetRows(state.MainPlaylist->Count());
        view_.setModel(&model_);
        view_.setItemDelegate(&delegate_);
        view_.setUniformItemSizes(true);
        view_.resize(465, 120);
    }
    void TearDown() override { test::DropLibrary(state); }

    QStyleOptionViewItem Option(QStyle::State extra = {}) {
        QStyleOptionViewItem option;
        option.initFrom(&view_);
        option.font = font_;
        option.rect = QRect(0, 0, 465, TitleListDelegate::RowHeight);
        // Active is set by hand because a view that was not shown is no active window.
        // ViaRowPainter reads the Active palette group, and both sides have to use the same one.
        option.state |= QStyle::State_Enabled | QStyle::State_Active | extra;
        option.widget = &view_;
        return option;
    }

    QImage ViaDelegate(int row, QStyle::State extra = {}) {
        QImage image(465, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        delegate_.paint(&painter, Option(extra), model_.index(row));
        return image;
    }

    QImage ViaRowPainter(const TPlaylistItem* item, QPalette::ColorRole background,
                         QPalette::ColorRole text) {
        QImage image(465, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        const QPalette palette = view_.palette();
        // The optional keeps the row alive while the painter uses a pointer to it. A null item
        // becomes a null row, which stands for background only.
        const std::optional<TitleRow> row =
            item ? std::optional(MakeTitleRow(*item)) : std::nullopt;
        RowPainter(font_).paint(painter, QRect(0, 0, 465, 16), row ? &*row : nullptr,
                                palette.brush(QPalette::Active, background),
                                palette.color(QPalette::Active, text));
        return image;
    }

    QFont font_;
    TitleListModel model_{state};
    TitleListDelegate delegate_;
    QListView view_;
};

} // namespace

TEST_F(TitleListDelegateTest, RowsAre16PixelsHighAndSpanTheList) {
    EXPECT_EQ(delegate_.sizeHint(Option(), model_.index(0)).height(), 16);
    view_.show();
    const QRect first = view_.visualRect(model_.index(0));
    const QRect second = view_.visualRect(model_.index(1));
    EXPECT_EQ(first.height(), 16);
    EXPECT_EQ(second.top(), first.top() + 16);
    EXPECT_EQ(first.width(), view_.viewport()->width());
}

TEST_F(TitleListDelegateTest, RowShowsTheTitleOfItsViewOrderEntry) {
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const TPlaylistItem* item =
            state.MainPlaylist->GetItem(state.ViewOrder[static_cast<std::size_t>(row)]);
        EXPECT_EQ(ViaDelegate(row), ViaRowPainter(item, QPalette::Base, QPalette::Text));
    }
}

TEST_F(TitleListDelegateTest, SelectedRowUsesTheHighlightColours) {
    const TPlaylistItem* item = state.MainPlaylist->GetItem(state.ViewOrder[1]);
    EXPECT_EQ(ViaDelegate(1, QStyle::State_Selected),
              ViaRowPainter(item, QPalette::Highlight, QPalette::HighlightedText));
}

TEST_F(TitleListDelegateTest, RowWithoutTitleIsBackgroundOnly) {
    // The model still has its three rows, so index 2 stays valid although the order now ends at
    // row 1.
    state.ViewOrder = {2, 0}; // row 2 leads nowhere
    EXPECT_EQ(ViaDelegate(2), ViaRowPainter(nullptr, QPalette::Base, QPalette::Text));
    state.ViewOrder = {2, 0, 7}; // an entry past the library
    EXPECT_EQ(ViaDelegate(2), ViaRowPainter(nullptr, QPalette::Base, QPalette::Text));
    test::DropLibrary(state);
    EXPECT_EQ(TitleForRow(state, 0), nullptr);
}

TEST_F(TitleListDelegateTest, FocusedRowGetsTheFocusFrame) {
    const QImage plain = ViaDelegate(0);
    const QImage focused = ViaDelegate(0, QStyle::State_HasFocus);
    EXPECT_NE(plain, focused);
}

TEST_F(TitleListDelegateTest, ListViewPaintsTheRatingFrameAtTheViewportsRightEdge) {
    view_.show();
    // The current row is Alpha's, which keeps selection and focus off the row probed below.
    view_.setCurrentIndex(model_.index(1));
    const QImage image = view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect row = view_.visualRect(model_.index(2)); // "Beta", +2 of 1
    // One past the last column: a row at x 0 that is 465 wide gives 465, where QRect::right()
    // would give 464.
    const int right = row.x() + row.width();
    const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
    // The frame runs from right - 144 to right - 49, 96 columns with both ends included.
    EXPECT_EQ(image.pixel(right - 144, row.top() + 1), silver);
    EXPECT_EQ(image.pixel(right - 49, row.top() + 1), silver);
    // Rating 2 is more than the single play, and the bar fills up to the column before the frame's
    // last one.
    EXPECT_EQ(image.pixel(right - 50, row.top() + 2), qRgb(0, 160, 0)); // clamped bar
    EXPECT_NE(image.pixel(right - 48, row.top() + 1), silver);
}

TEST_F(TitleListDelegateTest, RowOfTitleFindsTheRowShowingIt) {
    // The reverse of the order 2, 0, 1: title 2 stands at position 0, title 0 at 1, title 1 at 2.
    // Numbers that the order does not hold give -1.
    EXPECT_EQ(RowOfTitle(state, 2), 0);
    EXPECT_EQ(RowOfTitle(state, 0), 1);
    EXPECT_EQ(RowOfTitle(state, 1), 2);
    EXPECT_EQ(RowOfTitle(state, -1), -1);
    EXPECT_EQ(RowOfTitle(state, 3), -1);
    SetSortOrder(state, 0); // Alpha, Beta, Gamma
    EXPECT_EQ(RowOfTitle(state, 2), 2);
}

// The title list's model: what screen readers, type-ahead and tooltips read.
#include "ui/TitleListModel.h"
#include "player/support/TitleLibrary.h"
#include "support/OnScreen.h"
#include "ui/TitleListDelegate.h"

#include <QAccessible>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zarnu;

namespace {

// Checks what the title list's model answers for each role, which signals it sends and how a list
// view follows them. Rows look their title up through ViewOrder when asked, so a new order changes
// the answers at once. The view has to be told, though: TitleChanged and OrderChanged send
// dataChanged for the rows concerned, and ResetRows sets a new row count with a model reset. The
// library and the order are therefore changed first and the model is called afterwards.
class TitleListModelTest : public testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        // Beta's 61'000 milliseconds are the 1:01 its tooltip is expected to show.
        test::UseLibrary(state, {{"Alpha", NotRated, 0}, {"Beta", 2, 1, 61'000}, {"Gamma", -1, 3}});
        state.ViewOrder = {2, 0, 1};
        model_.ResetRows(3);
        view_.setModel(&model_);
        view_.setItemDelegate(&delegate_);
        view_.resize(465, 120);
    }
    void TearDown() override { test::DropLibrary(state); }

    QString Text(int row, int role) const { return model_.index(row).data(role).toString(); }

    // The first and last row of each dataChanged the spy saw, in order.
    static std::vector<std::pair<int, int>> Changed(const QSignalSpy& spy) {
        std::vector<std::pair<int, int>> rows;
        for (const QList<QVariant>& signal : spy) {
            // The signal's first two arguments are the top left and the bottom right index, so a
            // single changed row gives a pair such as 1, 1.
            rows.emplace_back(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
        }
        return rows;
    }

    TitleListModel model_{state};
    TitleListDelegate delegate_;
    QListView view_;
};

} // namespace

TEST_F(TitleListModelTest, RowsAnswerWithTheTitleOfTheirViewOrderEntry) {
    EXPECT_EQ(Text(0, Qt::DisplayRole), "Gamma");
    EXPECT_EQ(Text(1, Qt::DisplayRole), "Alpha");
    EXPECT_EQ(Text(2, Qt::DisplayRole), "Beta");
    const TPlaylistItem* beta = state.MainPlaylist->GetItem(1);
    const QVariant value = model_.index(2).data(TitleListModel::TitleRowRole);
    // The type is checked first because value() returns a default TitleRow for a variant it can't
    // convert, and the checks below would then fail for a misleading reason.
    ASSERT_EQ(value.metaType(), QMetaType::fromType<TitleRow>());
    const TitleRow row = value.value<TitleRow>();
    EXPECT_EQ(row.title, "Beta");
    EXPECT_EQ(row.lengthText, QString::fromStdString(beta->LengthText));
    EXPECT_EQ(row.ratingText, QString::fromStdString(beta->RatingText));
    EXPECT_EQ(row.rating, 2);
    EXPECT_EQ(row.plays, 1);
    // A re-sort changes what the rows answer without a reset.
    SetSortOrder(state, 0);
    EXPECT_EQ(Text(0, Qt::DisplayRole), "Alpha");
}

TEST_F(TitleListModelTest, TooltipsGiveTheLengthAndTheRatingText) {
    const TPlaylistItem* beta = state.MainPlaylist->GetItem(1);
    // The row's "+2/1" in words.
    const QString betaDetails = QStringLiteral("1:01\nStimmensumme +2, 1-mal gespielt");
    EXPECT_FALSE(beta->RatingText.empty());
    EXPECT_EQ(Text(2, Qt::ToolTipRole), betaDetails);
    EXPECT_EQ(Text(2, Qt::AccessibleDescriptionRole), betaDetails);
    // Alpha is NotRated, so its second line says that in place of a sum and a play count.
    EXPECT_EQ(Text(1, Qt::ToolTipRole), "3:45\nnicht bewertet");
}

TEST_F(TitleListModelTest, RowsWithoutATitleAnswerNothing) {
    state.ViewOrder = {2, 0, 7}; // the last entry lies past the library
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        EXPECT_FALSE(model_.index(2).data(role).isValid()) << role;
    }
    EXPECT_FALSE(model_.index(2).data(TitleListModel::TitleRowRole).isValid());
    // Row 0 does have a title; here it is the role that gets no answer.
    EXPECT_FALSE(model_.index(0).data(Qt::DecorationRole).isValid());
}

TEST_F(TitleListModelTest, ScreenReadersSeeEveryRowByItsTitle) {
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view_);
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    const char* expected[] = {"Gamma", "Alpha", "Beta"};
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* cell = table->cellAt(row, 0);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->text(QAccessible::Name), expected[row]) << row;
    }
}

TEST_F(TitleListModelTest, TypingATitlesBeginningSelectsItsRow) {
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    view_.setFocus();
    // Keys typed in quick succession form one search text, and "be" finds "Beta" whatever the
    // case.
    QTest::keyClicks(&view_, "be");
    EXPECT_EQ(view_.currentIndex().row(), 2);
    // Without the pause the next key would extend the search to "bea", with which no title begins.
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search begins
    QTest::keyClicks(&view_, "a");
    EXPECT_EQ(view_.currentIndex().row(), 1);
}

TEST_F(TitleListModelTest, AChangedTitleChangesExactlyTheRowsThatShowIt) {
    using Rows = std::vector<std::pair<int, int>>;
    struct Case {
        std::vector<std::int32_t> order;
        std::int32_t changed;
        Rows rows;
    };
    // The model keeps the three rows from SetUp in each case. In the order 0, 2, 0 title 0 stands
    // in rows 0 and 2, which takes two signals, since one range from 0 to 2 would include row 1.
    // In 2, 0, 1, 1 title 1 also stands at position 3, but the list has no such row, so only row 2
    // is reported.
    const Case cases[] = {
        {{2, 0, 1}, 0, {{1, 1}}},
        {{2, 0, 1}, 2, {{0, 0}}},
        {{2, 0, 1}, 1, {{2, 2}}},
        {{2, 0, 1}, 7, {}},
        {{2, 0, 1}, -1, {}},
        {{0, 2, 0}, 0, {{0, 0}, {2, 2}}}, // an order that names a title twice
        {{2, 0, 1, 1}, 1, {{2, 2}}},      // an entry past the list's rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "title " << c.changed);
        state.ViewOrder = c.order;
        // A new spy for each case, so signals of earlier cases are not counted.
        QSignalSpy spy(&model_, &QAbstractItemModel::dataChanged);
        model_.TitleChanged(c.changed);
        EXPECT_EQ(Changed(spy), c.rows);
    }
}

TEST_F(TitleListModelTest, AResortChangesEveryRowAndARebuildResetsTheList) {
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    SetSortOrder(state, 0);
    model_.OrderChanged();
    // One signal covers all three rows, from 0 to 2.
    EXPECT_EQ(Changed(changed), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(reset.count(), 0);

    // A spy keeps what it has recorded; without this the signal of the re-sort would still be
    // there at the checks below.
    changed.clear();
    test::UseLibrary(state, {{"Alpha", NotRated, 0}, {"Beta", 2, 1}});
    model_.ResetRows(state.MainPlaylist->Count());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model_.rowCount(), 2);
    EXPECT_TRUE(changed.isEmpty());

    // With no rows the last row would be -1, so there is no valid range to announce.
    model_.ResetRows(0);
    model_.OrderChanged(); // an empty list has no row to change
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(TitleListModelTest, TheViewShowsANewRatingWhenTheModelTellsOfIt) {
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    QWidget& viewport = *view_.viewport();
    const QRect beta = view_.visualRect(model_.index(2));
    // The view must have settled before the first picture is taken. A late first painting could
    // otherwise pass for the effect of TitleChanged.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::OnScreen(viewport, beta) == test::Repainted(viewport, beta); }));
    const QImage before = test::OnScreen(viewport, beta);

    TPlaylistItem& item = *state.MainPlaylist->GetItem(1);
    item.Rating = -4;
    item.Plays = 2;
    // The row shows texts kept in the item, so they have to be made anew after the numbers change.
    UpdateItemTexts(item);
    // Handles whatever is pending, so that a repaint caused by anything but the model would show
    // up in the checks that follow.
    QApplication::processEvents();
    ASSERT_NE(test::Repainted(viewport, beta), before) << "the new rating looks different";
    ASSERT_EQ(test::OnScreen(viewport, beta), before) << "nothing repaints by itself";

    model_.TitleChanged(1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::OnScreen(viewport, beta) == test::Repainted(viewport, beta); }));
}

// The title list in the real main window: header clicks re-sort it and keep
// the selected title, a picked row shows its file, Enter and a double click play.
#include "ui/PlaylistForm.h"

#include "common/Statistics.h"
#include "player/support/WorkingDirectory.h"
#include "support/OnScreen.h"
#include "support/WindowTesting.h"
#include "ui/HeaderPanel.h"
#include "ui/StatusLine.h"
#include "ui/TitleListModel.h"

#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zarnu {
namespace {

using test::ListTitle;

// By title: alpha, bravo, Charlie, Delta. The ratings give another order.
const std::vector<ListTitle> kTitles = {
    {"Delta.wav", 2, 1},
    {"alpha.wav", -3, 2},
    {"Charlie.wav", NotRated, 0},
    {"bravo.wav", 0, 4},
};

std::vector<std::int32_t> OrderFor(JukeboxState& state, std::uint8_t order) {
    const std::uint8_t before = state.SortOrder;
    SetSortOrder(state, order);
    std::vector<std::int32_t> result = state.ViewOrder;
    SetSortOrder(state, before);
    return result;
}

class TitleListWindowTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        state.SortOrder = 0;
        test::StartSilentSound(state);
        form_ = std::make_unique<TPlaylistForm>(state);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        test::UseToneLibrary(dir_, kTitles, *form_);
    }
    void TearDown() override {
        form_.reset();
        test::StopSound(state);
        test::DropLibrary(state);
        state.Paused = false;
    }

    TPlaylistForm& form() { return *form_; }
    QString Info() const { return form_->MInfo->toPlainText(); }

    fixtures::TempDir dir_;
    std::unique_ptr<TPlaylistForm> form_;
};

TEST_F(TitleListWindowTest, AHeaderClickWithoutSelectionResortsAndSelectsNothing) {
    const std::vector<std::int32_t> byTitle = OrderFor(state, 0);
    const std::vector<std::int32_t> byRating = OrderFor(state, 1);
    ASSERT_EQ(state.ViewOrder, byTitle);
    ASSERT_NE(byRating, byTitle);

    QTest::mouseClick(form().HRating, Qt::LeftButton);
    EXPECT_EQ(state.SortOrder, 1);
    EXPECT_EQ(state.ViewOrder, byRating);
    EXPECT_EQ(form().SelectedRow(), -1);
    EXPECT_EQ(form().GInfo->title(), "Willkommen!");

    QTest::mouseClick(form().HTitle, Qt::LeftButton);
    EXPECT_EQ(state.SortOrder, 0);
    EXPECT_EQ(state.ViewOrder, byTitle);
    EXPECT_EQ(form().SelectedRow(), -1);
    EXPECT_FALSE(form().HTitle->isLowered());
}

TEST_F(TitleListWindowTest, TheSelectedTitleStaysSelectedAcrossAResort) {
    // A title whose row differs between the two orders.
    const std::vector<std::int32_t> byRating = OrderFor(state, 1);
    std::string name;
    for (std::size_t row = 0; row < state.ViewOrder.size() && name.empty(); ++row) {
        if (state.ViewOrder[row] != byRating[row])
            name = state.MainPlaylist->GetItem(state.ViewOrder[row])->Title;
    }
    ASSERT_FALSE(name.empty());
    const int titleRow = test::RowOf(state, name);
    test::ClickRow(form(), titleRow);
    ASSERT_EQ(test::SelectedTitle(form()), name);
    form().GInfo->setTitle("vorher");

    QTest::mouseClick(form().HRating, Qt::LeftButton);
    EXPECT_EQ(test::SelectedTitle(form()), name);
    EXPECT_NE(form().SelectedRow(), titleRow);
    EXPECT_EQ(form().LList->currentIndex().row(), form().SelectedRow());
    // The re-sort reads no file: the information panel stays as it was.
    EXPECT_EQ(form().GInfo->title(), "vorher");

    // The same header again sorts again and keeps the title.
    QTest::mouseClick(form().HRating, Qt::LeftButton);
    EXPECT_EQ(test::SelectedTitle(form()), name);

    QTest::mouseClick(form().HTitle, Qt::LeftButton);
    EXPECT_EQ(form().SelectedRow(), titleRow);
    EXPECT_EQ(form().GInfo->title(), "vorher");
}

TEST_F(TitleListWindowTest, APickedRowShowsItsFileAndRefreshesItsLength) {
    const int row = test::RowOf(state, "bravo");
    TPlaylistItem* bravo = state.MainPlaylist->GetItem(state.ViewOrder[row]);
    bravo->Length = 99'000;
    UpdateItemTexts(*bravo);
    form().UpdateStatusLine();

    test::ClickRow(form(), row);
    EXPECT_EQ(form().GInfo->title(), "Datei-Informationen");
    EXPECT_TRUE(Info().contains("bravo.wav")) << Info().toStdString();
    EXPECT_NEAR(bravo->Length, 300, 20);
    EXPECT_EQ(form().Stats->text().toStdString(), StatusLineText(*state.MainPlaylist));
    EXPECT_EQ(state.CurItem, nullptr) << "a picked row is not played";

    // A move with the keys shows the next row's file.
    form().LList->setFocus();
    QTest::keyClick(form().LList, Qt::Key_Down);
    ASSERT_EQ(form().SelectedRow(), row + 1);
    const std::string next = test::SelectedTitle(form());
    EXPECT_TRUE(Info().contains(QString::fromStdString(next))) << Info().toStdString();

    // A click on the selected row reads its file again.
    form().GInfo->setTitle("vorher");
    test::ClickRow(form(), row + 1);
    EXPECT_EQ(form().GInfo->title(), "Datei-Informationen");

    // Ctrl+click takes the selection away: nothing to read.
    form().GInfo->setTitle("vorher");
    QTest::mouseClick(form().LList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      test::RowCenter(form(), row + 1));
    EXPECT_EQ(form().SelectedRow(), -1);
    EXPECT_EQ(form().GInfo->title(), "vorher");
}

TEST_F(TitleListWindowTest, EnterAndDoubleClickWithoutSelectionDoNothing) {
    form().LList->setFocus();
    QTest::keyClick(form().LList, Qt::Key_Return);
    QTest::keyClick(form().LList, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(state.CurItem, nullptr);
    EXPECT_EQ(state.CurStream, 0u);

    // Below the last row nothing gets selected.
    const QPoint below(20, form().LList->viewport()->height() - 4);
    ASSERT_FALSE(form().LList->indexAt(below).isValid());
    test::DoubleClickAt(form(), below);
    EXPECT_EQ(form().SelectedRow(), -1);
    EXPECT_EQ(state.CurItem, nullptr);
    EXPECT_EQ(state.CurStream, 0u);
    EXPECT_EQ(form().LTitle->text(), "Zarnu-Jukebox");
}

TEST_F(TitleListWindowTest, EnterAndDoubleClickPlayTheTitleOfTheSelectedRow) {
    // Rows go through the display order to the library.
    QTest::mouseClick(form().HRating, Qt::LeftButton);
    test::ClickRow(form(), 0);
    QTest::keyClick(form().LList, Qt::Key_Return);
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_EQ(state.CurItem, state.MainPlaylist->GetItem(state.ViewOrder[0]));
    EXPECT_NE(state.CurChannel, 0);
    EXPECT_EQ(form().LTitle->text().toStdString(), state.CurItem->Title);

    test::DoubleClickAt(form(), test::RowCenter(form(), 2));
    EXPECT_EQ(state.CurItem, state.MainPlaylist->GetItem(state.ViewOrder[2]));
    EXPECT_EQ(form().SelectedRow(), 2);
    EXPECT_NE(state.CurChannel, 0);
}

// The first and last row of each dataChanged the spy saw, in order.
std::vector<std::pair<int, int>> ChangedRows(const QSignalSpy& spy) {
    std::vector<std::pair<int, int>> rows;
    for (const QList<QVariant>& signal : spy)
        rows.emplace_back(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
    return rows;
}

TEST_F(TitleListWindowTest, APlayAndAVoteChangeTheRowOfTheirTitleAndNoOther) {
    state.MaxVotings = 5;
    QSignalSpy changed(form().LListRows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(form().LListRows, &QAbstractItemModel::modelReset);
    const int delta = test::RowOf(state, "Delta");
    ASSERT_EQ(delta, 3);

    form().PlayTitle(0); // Delta
    ASSERT_EQ(state.CurItem, state.MainPlaylist->GetItem(0));
    // The tone ends after 0.3 s, and the next title's start repaints rows of its own.
    form().UpdateTimer->stop();
    EXPECT_EQ(ChangedRows(changed), (std::vector<std::pair<int, int>>{{delta, delta}}));

    // The list shows the new rating by itself: nothing repaints it by hand.
    QWidget& viewport = *form().LList->viewport();
    const QRect row = form().LList->visualRect(form().LListRows->index(delta));
    QApplication::processEvents(); // the list lays its new rows out
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::OnScreen(viewport, row) == test::Repainted(viewport, row); }));
    const QImage before = test::OnScreen(viewport, row);
    changed.clear();
    form().BVoteUp->click(); // a mouse click would move the focus, which repaints the list
    ASSERT_EQ(state.CurItem->Rating, 3);
    EXPECT_EQ(ChangedRows(changed), (std::vector<std::pair<int, int>>{{delta, delta}}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::OnScreen(viewport, row) == test::Repainted(viewport, row); }));
    EXPECT_NE(test::OnScreen(viewport, row), before);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(TitleListWindowTest, AHeaderClickShowsTheNewOrderByItself) {
    QWidget& viewport = *form().LList->viewport();
    const QRect rows = viewport.rect();
    QApplication::processEvents(); // the list lays its new rows out
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::OnScreen(viewport, rows) == test::Repainted(viewport, rows); }));
    const QImage byTitle = test::OnScreen(viewport, rows);
    QTest::mouseClick(form().HRating, Qt::LeftButton);
    ASSERT_EQ(state.SortOrder, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::OnScreen(viewport, rows) == test::Repainted(viewport, rows); }));
    EXPECT_NE(test::OnScreen(viewport, rows), byTitle);
}

TEST_F(TitleListWindowTest, ARebuildResetsTheListToItsNewTitles) {
    // The library file written after the rebuild goes there.
    fixtures::TempDir home;
    test::WorkingDirectory inHome(home.path());
    state.IncludeDirs = {dir_.path()};
    QSignalSpy changed(form().LListRows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(form().LListRows, &QAbstractItemModel::modelReset);
    test::ClickRow(form(), 1);
    ASSERT_EQ(form().SelectedRow(), 1);
    changed.clear();
    form().RebuildLibrary();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(form().LListRows->rowCount(), state.MainPlaylist->Count());
    EXPECT_EQ(state.MainPlaylist->Count(), 4);
    EXPECT_EQ(form().SelectedRow(), -1);
    state.IncludeDirs.clear();
    form_.reset(); // its writer finishes while the working folder is in force
}

} // namespace
} // namespace zarnu

// The main window on the offscreen platform: layout, compact layout, menu,
// statistics, and a start-up from a working folder through to shutdown.
#include "ui/PlaylistForm.h"

#include "common/JukeboxState.h"
#include "common/Statistics.h"
#include "common/TextFormat.h"
#include "fixtures/Fixtures.h"
#include "player/support/PlayerTesting.h"
#include "player/support/TitleLibrary.h"
#include "player/support/WorkingDirectory.h"
#include "support/ProcessLocale.h"
#include "support/WindowTesting.h"
#include "ui/SeekPanel.h"
#include "ui/SignalClose.h"
#include "ui/StatusLine.h"
#include "ui/TitleListModel.h"
#include "ui/UpdateForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

// An empty line in the panel comes back as an empty string, because split() keeps empty parts. The
// expected lists below carry "" at those places, and an empty panel would give a list of one empty
// string, not an empty list.
QStringList MemoLines(const TPlaylistForm& form) {
    return form.MInfo->toPlainText().split('\n');
}

// The window's client area at a size, with the resize handled.
void ResizeClient(TPlaylistForm& form, int width, int height) {
    form.resize(width, height);
    QApplication::processEvents();
    // ASSERT in a helper leaves only the helper: the calling test runs on at the wrong size. A
    // size below the form's minimum would be clamped and fail here, so the test of the smallest
    // window calls resize() itself.
    ASSERT_EQ(form.size(), QSize(width, height));
}

// The state belongs to the fixture and outlives the forms, which the tests make as locals holding
// a reference to it. TearDown runs after the test body, so the library is dropped only when no
// form is left that could still paint from it.
class PlaylistFormTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        test::DropLibrary(state);
    }
    void TearDown() override { test::DropLibrary(state); }
};

// FormCreate is not called here, so what shows comes from the constructor alone: no library is
// loaded, no title starts and the timer stands still.
TEST_F(PlaylistFormTest, TheWindowStandsWithItsDesignTexts) {
    TPlaylistForm form{state};
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(657, 366));
    EXPECT_EQ(form.windowTitle(), "Zarnu-Jukebox");
    EXPECT_EQ(form.LTitle->text(), "Zarnu-Jukebox");
    EXPECT_EQ(form.LElapsed->text(), "\u2014");
    EXPECT_EQ(form.LTotal->text(), "\u2014");
    EXPECT_EQ(form.GInfo->title(), "Willkommen!");
    EXPECT_EQ(MemoLines(form), (QStringList{"Willkommen zu", "Zarnu-Jukebox!"}));
    EXPECT_TRUE(form.LTitle->isVisible());
    EXPECT_FALSE(form.LMiniTitle->isVisible());
    EXPECT_FALSE(form.PPos1->isVisible());
    EXPECT_FALSE(form.UpdateTimer->isActive());
    EXPECT_EQ(form.UpdateTimer->interval(), 100);
    EXPECT_EQ(form.LListRows->rowCount(), 0);
}

TEST_F(PlaylistFormTest, ControlsSitAtTheirDesignPlaces) {
    TPlaylistForm form{state};
    form.show();
    QApplication::processEvents();
    // Rectangles are in the coordinates of each control's parent. Those inside the display strip
    // are counted from within its frame, hence the added b; for example the title is 653 wide, and
    // with a frame of 2 on each side that makes the strip's 657.
    const int b = form.PDisp->frameWidth();
    struct Case {
        const char* name;
        QWidget* control;
        QRect rect;
    };
    const Case cases[] = {
        {"PDisp", form.PDisp, {0, 0, 657, 51}},
        {"LTitle", form.LTitle, {b + 0, b + 2, 653, 23}},
        {"LMiniTitle", form.LMiniTitle, {b + 0, b + 7, 653, 13}},
        {"LElapsed", form.LElapsed, {b + 0, b + 27, 50, 16}},
        {"LTotal", form.LTotal, {b + 600, b + 27, 50, 16}},
        {"PPos0", form.PPos0, {b + 56, b + 28, 545, 16}},
        {"BVoteDown", form.BVoteDown, {469, 54, 50, 50}},
        {"BSkip", form.BSkip, {523, 54, 50, 50}},
        {"BVoteUp", form.BVoteUp, {577, 54, 50, 50}},
        {"BPause", form.BPause, {631, 54, 26, 26}},
        {"BMenu", form.BMenu, {631, 84, 26, 20}},
        {"GInfo", form.GInfo, {469, 108, 188, 239}},
        {"MInfo", form.MInfo, {5, 15, 181, 222}},
        {"PList", form.PList, {0, 53, 465, 313}},
        {"Stats", form.Stats, {469, 347, 188, 19}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.control->geometry(), c.rect) << c.name;
    // The anchoring test below takes the frame width as a plain 2, so a style with another frame
    // should show up here first.
    EXPECT_EQ(b, 2);
    EXPECT_EQ(form.PHeaders->height(), 17);
    EXPECT_EQ(form.HRating->width(), form.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 144);
    // The rating column has a fixed width, scroll bar included, and the title column takes
    // whatever is left of the list's inner width.
    EXPECT_EQ(form.HTitle->width() + form.HRating->width(), form.PList->contentsRect().width());
    // The bar lies inside the track with one pixel free on every side: 16 - 2 = 14 high. The same
    // two pixels come off the width wherever a test works out a position on the track as inner =
    // width - 2.
    EXPECT_EQ(form.PPos1->pos(), QPoint(1, 1));
    EXPECT_EQ(form.PPos1->height(), 14);
}

TEST_F(PlaylistFormTest, LooksAndFonts) {
    TPlaylistForm form{state};
    const QColor light(0, 192, 255);
    EXPECT_EQ(form.LTitle->palette().color(QPalette::WindowText), light);
    EXPECT_EQ(form.LTotal->palette().color(QPalette::WindowText), light);
    EXPECT_EQ(form.PPos1->palette().color(QPalette::Window), light);
    EXPECT_EQ(form.PPos0->palette().color(QPalette::Window), QColor(0, 96, 128));
    EXPECT_EQ(form.PDisp->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form.PPos0->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(form.PPos1->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(form.Stats->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_EQ(form.font().pixelSize(), 11);
    // font() gives back the family that was asked for, while QFontInfo tells which one the system
    // really found. This fails when no font answering to that name can be resolved.
    EXPECT_EQ(QFontInfo(form.font()).family(), "Tahoma");
    EXPECT_EQ(form.LTitle->font().pixelSize(), 19);
    EXPECT_EQ(form.LElapsed->font().pixelSize(), 13);
    EXPECT_TRUE(form.LElapsed->font().bold());
    EXPECT_TRUE(form.LMiniTitle->font().bold());
    EXPECT_EQ(form.LMiniTitle->font().pixelSize(), 11);
    EXPECT_TRUE(form.GInfo->font().bold());
    EXPECT_FALSE(form.MInfo->font().bold());
    EXPECT_TRUE(form.MInfo->isReadOnly());
    EXPECT_EQ(form.MInfo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The mask leaves out the vertical flags, so only the horizontal side is pinned.
    EXPECT_EQ(form.LTitle->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(form.LElapsed->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    struct Button {
        QToolButton* button;
        QSize picture;
        QVariant tag;
    };
    // The tag tells the three voting buttons apart: -1 down, 0 skip, 1 up. The pause button has
    // none, and property() answers an unset name with an invalid QVariant, which equals the empty
    // one here.
    const Button buttons[] = {{form.BVoteDown, {48, 48}, -1},
                              {form.BSkip, {48, 48}, 0},
                              {form.BVoteUp, {48, 48}, 1},
                              {form.BPause, {24, 24}, {}}};
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->focusPolicy(), Qt::TabFocus);
        EXPECT_TRUE(b.button->autoRaise());
        EXPECT_EQ(b.button->iconSize(), b.picture);
        EXPECT_FALSE(b.button->icon().isNull());
        // QIcon may hand out a smaller pixmap than asked for when it holds no picture large
        // enough; equal sizes rule that out.
        EXPECT_EQ(b.button->icon().pixmap(b.picture).size(), b.picture);
        EXPECT_EQ(b.button->property("Tag"), b.tag);
    }
    EXPECT_TRUE(form.BPause->isCheckable());
    // The menu button draws its word as text, not as a picture.
    EXPECT_EQ(form.BMenu->text(), "Menü");
    EXPECT_TRUE(form.BMenu->icon().isNull());
    EXPECT_EQ(form.LList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(form.LList->uniformItemSizes());
}

TEST_F(PlaylistFormTest, ControlsFollowTheEdgesTheyAreAnchoredTo) {
    TPlaylistForm form{state};
    form.show();
    ResizeClient(form, 800, 500);
    // The window grows by dx = 143 and dy = 134. Controls on the right move by dx, the strip,
    // title, track and list stretch by it, and the information panel and list take up dy in
    // height. The status line ends at 347 + 134 + 19 = 500, the new bottom edge.
    const int dx = 800 - 657, dy = 500 - 366, b = 2;
    EXPECT_EQ(form.PDisp->geometry(), QRect(0, 0, 657 + dx, 51));
    EXPECT_EQ(form.LTitle->geometry(), QRect(b, b + 2, 653 + dx, 23));
    EXPECT_EQ(form.LElapsed->geometry(), QRect(b, b + 27, 50, 16));
    EXPECT_EQ(form.LTotal->geometry(), QRect(b + 600 + dx, b + 27, 50, 16));
    EXPECT_EQ(form.PPos0->geometry(), QRect(b + 56, b + 28, 545 + dx, 16));
    EXPECT_EQ(form.BVoteDown->pos(), QPoint(469 + dx, 54));
    EXPECT_EQ(form.BPause->pos(), QPoint(631 + dx, 54));
    EXPECT_EQ(form.BMenu->pos(), QPoint(631 + dx, 84));
    EXPECT_EQ(form.GInfo->geometry(), QRect(469 + dx, 108, 188, 239 + dy));
    EXPECT_EQ(form.MInfo->geometry(), QRect(5, 15, 181, 222 + dy));
    EXPECT_EQ(form.PList->geometry(), QRect(0, 53, 465 + dx, 313 + dy));
    EXPECT_EQ(form.Stats->geometry(), QRect(469 + dx, 347 + dy, 188, 19));

    // The smallest window keeps a track of more than two pixels.
    form.resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(form.size(), form.minimumSize());
    // At two pixels nothing would remain between the track's borders, and a position could not be
    // worked out from a press on it.
    EXPECT_GT(form.PPos0->width(), 2);
}

TEST_F(PlaylistFormTest, TheCompactLayoutSwitchesAt320And160Pixels) {
    TPlaylistForm form{state};
    form.show();
    struct Case {
        int width, height;
        bool wideTitle, infoPanel;
    };
    // One form goes through all sizes in this order, so each step also tests switching from the
    // layout before it. 319 and 320 stand on both sides of the width limit, 159 and 160 on both
    // sides of the height limit; the limits themselves still count as large. The last case shows
    // that everything comes back after both parts were hidden.
    const Case cases[] = {{657, 366, true, true}, {319, 366, false, true},
                          {320, 366, true, true}, {320, 159, true, false},
                          {320, 160, true, true}, {300, 140, false, false},
                          {657, 366, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ResizeClient(form, c.width, c.height);
        EXPECT_EQ(form.LTitle->isVisible(), c.wideTitle);
        EXPECT_EQ(form.LMiniTitle->isVisible(), !c.wideTitle);
        EXPECT_EQ(form.GInfo->isVisible(), c.infoPanel);
        EXPECT_EQ(form.MInfo->isVisible(), c.infoPanel);
    }
}

// The pixels of a row in these columns (x0 .. x1-1) of the list.
QImage RowPicture(TPlaylistForm& form, int row, int x0, int x1) {
    // visualRect() is in viewport coordinates, so the picture has to be taken of the viewport and
    // not of the list with its frame. grab() paints anew on each call, which makes a change to an
    // item visible without a signal from the model.
    const QRect rect = form.LList->visualRect(form.LListRows->index(row));
    return form.LList->viewport()->grab().toImage().copy(x0, rect.top(), x1 - x0, rect.height());
}

TEST_F(PlaylistFormTest, ANarrowListKeepsHalfItsWidthForTheTitles) {
    fixtures::TempDir dir;
    TPlaylistForm form{state};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    test::UseToneLibrary(dir, {{"Ein ziemlich langer Titel.wav", 2, 3}}, form);
    struct Case {
        int width, height;
        bool list;
    };
    // 272 is the narrowest width that still has the list and 271 the first without it. The return
    // to 657 checks that a hidden list comes back with its columns in order.
    const Case cases[] = {{657, 366, true},  {300, 140, true},  {272, 140, true},
                          {271, 140, false}, {188, 123, false}, {657, 366, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ResizeClient(form, c.width, c.height);
        EXPECT_EQ(form.PList->isVisible(), c.list);
        if (!c.list) {
            // The display strip takes the room of the list.
            EXPECT_EQ(form.PDisp->geometry(), QRect(0, 0, c.width, c.height));
            continue;
        }
        EXPECT_EQ(form.PDisp->height(), 51);
        const int headers = form.PHeaders->width();
        // The title's half is measured without the scroll bar, which takes its room from the
        // rating's side of the headers.
        EXPECT_GE(form.HTitle->width(), (headers - form.LList->verticalScrollBar()->width()) / 2);
        EXPECT_EQ(form.HTitle->width() + form.HRating->width(), headers);
        EXPECT_EQ(form.HRating->x() + form.HRating->width(), headers);
        EXPECT_EQ(form.HRating->geometry().top(), 0);
        EXPECT_EQ(form.HRating->height(), 17);
        EXPECT_EQ(form.HTitle->height(), 17);
        // The left half shows the title: another title paints it otherwise;
        // the right half shows the rating: another rating paints it otherwise.
        const int rows = form.LList->viewport()->width();
        TPlaylistItem* item = state.MainPlaylist->GetItem(0);
        const QImage title = RowPicture(form, 0, 0, rows / 2);
        const QImage rating = RowPicture(form, 0, rows / 2, rows);
        // Only one property changes at a time: the title first, with the rating's half expected to
        // stay the same to the pixel, then the rating. A picture taken after both changes could
        // not tell which column had painted what.
        item->Title = "Etwas ganz anderes";
        EXPECT_NE(RowPicture(form, 0, 0, rows / 2), title) << "the title shows";
        EXPECT_EQ(RowPicture(form, 0, rows / 2, rows), rating);
        item->Rating = -1;
        UpdateItemTexts(*item);
        EXPECT_NE(RowPicture(form, 0, rows / 2, rows), rating) << "the rating shows";
        // The item gets its old values back, texts included, so the next width starts from the
        // same row.
        item->Title = "Ein ziemlich langer Titel.wav";
        item->Rating = 2;
        UpdateItemTexts(*item);
    }
}

TEST_F(PlaylistFormTest, TheMenuOpensRightAlignedUnderItsButton) {
    TPlaylistForm form{state};
    form.PopupMenu->addAction("Ein Eintrag mit etwas Text");
    form.move(40, 30); // the whole window on the offscreen screen
    form.show();
    QApplication::processEvents();
    const QPoint corner = form.MenuPoint();
    // The button covers x from 631 to 656 and y from 84 to 103, so the point is its last column
    // and the first line below it. QRect::right() is left + width - 1 as well, which lets the
    // menu's right edge be compared with it directly.
    EXPECT_EQ(corner, form.mapToGlobal(QPoint(656, 104)));
    // The click has to return while the menu is still up; a menu that ran its own loop would hold
    // the test here.
    QTest::mouseClick(form.BMenu, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(form.PopupMenu->isVisible());
    const QRect menu = form.PopupMenu->geometry();
    EXPECT_EQ(menu.right(), corner.x());
    EXPECT_EQ(menu.top(), corner.y());
    form.PopupMenu->close();

    // A right click on the window opens nothing.
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(300, 30));
    QApplication::processEvents();
    EXPECT_FALSE(form.PopupMenu->isVisible());
}

TEST_F(PlaylistFormTest, AClickOnTheStatusLineShowsTheStatisticsOfTheLibrary) {
    // Each title is given as name, rating, plays and length in milliseconds. The lengths sum to
    // 3'725'000 ms = 3725 s, shown as 1:.2:.5 with dots for leading blanks. The votes given are
    // the ratings without their signs, 3 + 0 + 2 = 5, and the unrated title adds none. A rating of
    // 0 counts as middling, not as unrated.
    test::UseLibrary(state, {{"a", 3, 2, 1'000'000},
                             {"b", 0, 1, 1'000'000},
                             {"c", -2, 3, 1'000'000},
                             {"d", NotRated, 0, 725'000}});
    // Four times 1'250'000 is 5'000'000 bytes; divided by 1'048'576 that is 4.77, shown as 4.8
    // MiB.
    for (std::int32_t i = 0; i < 4; ++i)
        state.MainPlaylist->GetItem(i)->FileSize = 1'250'000;
    TPlaylistForm form{state};
    form.show();
    // The library was put in place by hand and not through FormCreate, so the status line has to
    // be told to read it.
    form.UpdateStatusLine();
    EXPECT_EQ(form.Stats->text().toStdString(), " 4 Titel, ca. " + FormatTimeSpan(3725));
    QTest::mouseClick(form.Stats, Qt::LeftButton);
    EXPECT_EQ(form.GInfo->title(), "Gesamtstatistik");
    const QStringList expected{
        "4 Titel in der Playlist",
        "Positiv bewertet: 1 (25.0%)",
        "Mittelmäßig bewertet: 1 (25.0%)",
        "Negativ bewertet: 1 (25.0%)",
        "Unbewertet: 1 (25.0%)",
        "Bewertungen abgegeben: 5",
        "Titel abgespielt: 6",
        "",
        QString::fromStdString("Gesamtspielzeit: ca. " + FormatTimeSpan(3725)),
        "  = 1:.2:.5",
        "  = 1 Audio-CDs (ca. 0.1 cm)",
        "",
        "Gesamtdatengröße: 4.8 MiB",
        "  = 5'000'000 Bytes",
        "  = 1 Daten-CDs (ca. 0.1 cm)",
    };
    EXPECT_EQ(MemoLines(form), expected);
}

TEST_F(PlaylistFormTest, TheStatusLineAndTheStatisticsReadTheSameInEveryLocale) {
    // 90 seconds give 1.5 minutes and 4'500'000 bytes give 4.3 MiB: values with a fraction, in
    // which a locale's decimal comma would show.
    test::UseLibrary(
        state,
        {{"a", NotRated, 0, 30'000}, {"b", NotRated, 0, 30'000}, {"c", NotRated, 0, 30'000}});
    for (std::int32_t i = 0; i < 3; ++i)
        state.MainPlaylist->GetItem(i)->FileSize = 1'500'000;
    const QStringList expected{
        "3 Titel in der Playlist",
        "Positiv bewertet: 0 (0.0%)",
        "Mittelmäßig bewertet: 0 (0.0%)",
        "Negativ bewertet: 0 (0.0%)",
        "Unbewertet: 3 (100.0%)",
        "Bewertungen abgegeben: 0",
        "Titel abgespielt: 0",
        "",
        "Gesamtspielzeit: ca. 1.5 Minuten",
        "  = 0:.1:30",
        "  = 1 Audio-CDs (ca. 0.1 cm)",
        "",
        "Gesamtdatengröße: 4.3 MiB",
        "  = 4'500'000 Bytes",
        "  = 1 Daten-CDs (ca. 0.1 cm)",
    };
    for (const char* name : test::kLocales) {
        // Declared before the form, the locale is in force while the form is built and until after
        // it is destroyed. Locales that do not become active are passed over.
        const test::ProcessLocale locale(name);
        if (!locale.Active())
            continue;
        TPlaylistForm form{state};
        form.show();
        form.UpdateStatusLine();
        EXPECT_EQ(form.Stats->text(), " 3 Titel, ca. 1.5 Minuten") << name;
        QTest::mouseClick(form.Stats, Qt::LeftButton);
        EXPECT_EQ(MemoLines(form), expected) << name;
    }
}

// A working folder with a configuration that includes a folder of tones.
class WorkingFolder {
  public:
    // The tones and the configuration are written before the folder is entered, so everything is
    // in place when FormCreate looks there. The include list is a count n followed by numbered
    // entries, here the folder itself; with no tones it is an empty folder.
    WorkingFolder(int tones, double seconds, int fadeout = 0) {
        tones_ = test::WriteTones(dir_, tones, seconds);
        std::ofstream ini(dir_.file("zarnu.ini"));
        ini << "[zarnu]\nMaxVotings=2\nFadeout=" << fadeout
            << "\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir_.path() << "\n";
        cwd_.emplace(dir_.path());
    }
    std::string file(const std::string& name) const { return dir_.file(name); }
    const std::vector<std::string>& tones() const { return tones_; }

  private:
    fixtures::TempDir dir_;
    std::vector<std::string> tones_;
    std::optional<test::WorkingDirectory> cwd_; // left before dir_ goes
};

TEST_F(PlaylistFormTest, StartsVotesAndSavesFromItsWorkingFolder) {
    WorkingFolder folder(3, 1.0);
    {
        // The form lives in an inner block so that it is closed and destroyed before the saved
        // library is read back below.
        auto form = std::make_unique<TPlaylistForm>(state);
        PlaylistForm = form.get();
        form->FormCreate();
        form->show();
        QApplication::processEvents();

        ASSERT_NE(state.CurItem, nullptr);
        ASSERT_EQ(state.MainPlaylist->Count(), 3);
        EXPECT_EQ(form->LListRows->rowCount(), 3);
        EXPECT_NE(state.CurChannel, 0);
        EXPECT_TRUE(form->UpdateTimer->isActive());
        EXPECT_EQ(form->LTitle->text().toStdString(), state.CurItem->Title);
        EXPECT_EQ(form->windowTitle().toStdString(), "zarnu :: " + state.CurItem->Title);
        EXPECT_EQ(form->GInfo->title(), "Datei-Informationen");
        // ViewOrder maps rows to library indexes, while the item knows only its index, so its row
        // has to be searched for.
        const auto row =
            std::find(state.ViewOrder.begin(), state.ViewOrder.end(), state.CurItem->Index);
        EXPECT_EQ(form->LList->currentIndex().row(), row - state.ViewOrder.begin());
        EXPECT_EQ(form->Stats->text().toStdString(), StatusLineText(*state.MainPlaylist));

        // The skip moves CurItem on to another title; this pointer keeps the one that was voted
        // on.
        TPlaylistItem* first = state.CurItem;
        QTest::mouseClick(form->BVoteUp, Qt::LeftButton);
        QTest::mouseClick(form->BSkip, Qt::LeftButton);
        EXPECT_EQ(first->Rating, 1);
        EXPECT_EQ(first->Plays, 1);

        // The pause button's down state is the pause flag, pressed or not.
        QTest::mouseClick(form->BPause, Qt::LeftButton);
        EXPECT_TRUE(state.Paused);
        EXPECT_TRUE(form->BPause->isChecked());
        EXPECT_FALSE(form->UpdateTimer->isActive());
        form->Player().TogglePause();
        EXPECT_FALSE(state.Paused);
        EXPECT_FALSE(form->BPause->isChecked());

        // Any button pressed on the track seeks; the bar follows at the next tick.
        const int inner = form->PPos0->width() - 2;
        // With inner = 543 the press lands 271 pixels into the track, 271 / 543 = 0.499 of the
        // title. On a tone of one second a pixel is nearly 2 ms, so 20 pixels of leeway for the
        // bar are about 37 ms.
        QTest::mousePress(form->PPos0, Qt::RightButton, {}, QPoint(1 + inner / 2, 8));
        QTest::mouseRelease(form->PPos0, Qt::RightButton, {}, QPoint(1 + inner / 2, 8));
        EXPECT_NEAR(FSOUND_Stream_GetTime(state.CurStream), state.CurLength / 2, 30);
        form->Player().Tick();
        EXPECT_TRUE(form->PPos1->isVisible());
        EXPECT_NEAR(form->PPos1->width(), inner / 2, 20);

        form->close();
        PlaylistForm = nullptr;
    }
    // Read into a fresh list from the disk, so the check covers what closing wrote and not what
    // the state still holds.
    TPlaylist saved;
    saved.LoadFromFile(folder.file("zarnu.pl"));
    ASSERT_EQ(saved.Count(), 3);
    std::int32_t plays = 0, rated = 0;
    for (std::int32_t i = 0; i < saved.Count(); ++i) {
        plays += saved.GetItem(i)->Plays;
        rated += saved.GetItem(i)->Rating == 1 ? 1 : 0;
    }
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(rated, 1);
    EXPECT_EQ(state.CurStream, 0u);
}

TEST_F(PlaylistFormTest, ClicksMadeWhileTheLibraryIsRebuiltAreThrownAway) {
    WorkingFolder folder(3, 5.0);
    auto form = std::make_unique<TPlaylistForm>(state);
    PlaylistForm = form.get();
    form->FormCreate();
    form->show();
    QApplication::processEvents();
    ASSERT_NE(state.CurItem, nullptr);

    // The listener clicks while the window does not answer (the progress pie
    // is being painted): the clicks wait in the queue until the rebuild has
    // drawn a new title.
    struct ClickWhileRebuilding : QObject {
        std::vector<QToolButton*> buttons;
        bool posted = false;
        // Installed on the application, the filter sees the events of every widget. It acts on the
        // first paint of the progress pie only and returns false throughout, so nothing is held
        // back.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint || posted ||
                dynamic_cast<TStatusPie*>(watched) == nullptr)
                return false;
            // Set before the posting, so that later paints of the pie do not add more clicks.
            posted = true;
            for (QToolButton* button : buttons) {
                const QPoint centre = button->rect().center();
                const QPoint global = button->mapToGlobal(centre);
                // postEvent only queues the event, as a click does that arrives while the window
                // is busy; sendEvent would deliver it at once. The queue owns the events and
                // deletes them.
                QApplication::postEvent(button,
                                        new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
                QApplication::postEvent(button,
                                        new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
            }
            return false;
        }
    } clicks;
    clicks.buttons = {form->BVoteUp, form->BVoteUp, form->BVoteDown};
    qApp->installEventFilter(&clicks);
    form->RebuildLibrary();
    qApp->removeEventFilter(&clicks);
    // Without this the test would also pass if the pie had never been painted and no click had
    // been made.
    ASSERT_TRUE(clicks.posted);
    form->PlayNext();
    // Any click still waiting in the queue would be delivered here and count as a vote for the new
    // title, which the ratings, plays and vote count below would show.
    QApplication::processEvents();
    ASSERT_NE(state.CurItem, nullptr);
    for (std::int32_t i = 0; i < state.MainPlaylist->Count(); ++i) {
        EXPECT_EQ(state.MainPlaylist->GetItem(i)->Rating, NotRated);
        EXPECT_EQ(state.MainPlaylist->GetItem(i)->Plays, 0);
    }
    EXPECT_EQ(state.VoteCount, 0);
    EXPECT_TRUE(form->UpdateTimer->isActive());

    // Clicks after it count as ever.
    QTest::mouseClick(form->BVoteUp, Qt::LeftButton);
    EXPECT_EQ(state.CurItem->Rating, 1);
    form->close();
    PlaylistForm = nullptr;
}

TEST_F(PlaylistFormTest, AnEmptyStartKeepsTheDesignTextsAndWritesAnEmptyLibrary) {
    WorkingFolder folder(0, 1.0);
    // With the configuration gone too, there is neither a saved library nor a folder to search.
    std::remove(folder.file("zarnu.ini").c_str());
    {
        TPlaylistForm form{state};
        form.FormCreate();
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.LTitle->text(), "Zarnu-Jukebox");
        EXPECT_EQ(form.GInfo->title(), "Willkommen!");
        EXPECT_EQ(form.LTotal->text(), "\u2014");
        EXPECT_EQ(form.Stats->text().toStdString(), " 0 Titel, ca. " + FormatTimeSpan(0));
        // Skipping with nothing to play must do no harm: there is still no current title.
        QTest::mouseClick(form.BSkip, Qt::LeftButton);
        EXPECT_EQ(state.CurItem, nullptr);
        form.close();
    }
    // The empty library is written all the same, as exactly four zero bytes. The string is built
    // from a count because a literal would end at its first zero.
    EXPECT_EQ(fixtures::ReadBytes(folder.file("zarnu.pl")), std::string(4, '\0'));
}

TEST_F(PlaylistFormTest, AnUnreadableTitleIsFollowedByTheNextFromTheEventLoop) {
    WorkingFolder folder(2, 1.0);
    TPlaylistForm form{state};
    // Set before FormCreate, so that it holds for every retry of this test; the waits below are
    // measured against these 20 ms.
    form.Player().SetRetryDelay(20ms);
    form.FormCreate();
    ASSERT_NE(state.CurItem, nullptr);
    TPlaylistItem* item = state.CurItem;
    // There are two titles with the indexes 0 and 1, so 1 - index is always the other one.
    TPlaylistItem* other = state.MainPlaylist->GetItem(1 - item->Index);
    ASSERT_NE(other, nullptr);
    // The file vanishes while the library still holds it.
    std::remove(item->FileName.c_str());
    form.Player().PlayTitle(item->Index);
    // PlayTitle does not go on to another title itself: it returns with the retry pending and the
    // display timer stopped.
    EXPECT_TRUE(form.Player().RetryPending());
    EXPECT_FALSE(form.UpdateTimer->isActive());
    // The retry's own timer runs from the event loop and starts the other title.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return state.CurItem == other && state.CurStream != 0; }, 2000));
    EXPECT_FALSE(form.Player().RetryPending());
    EXPECT_TRUE(form.UpdateTimer->isActive());
    EXPECT_EQ(item->Plays, 0);

    // With no title left that can start, each retry tries once and waits again.
    std::remove(other->FileName.c_str());
    form.Player().PlayTitle(other->Index);
    // 60 ms is room for about three retries. That qWait returns at all shows that the failing
    // attempts give the event loop its turn.
    QTest::qWait(60);
    EXPECT_TRUE(form.Player().RetryPending()) << "the next attempt is due again, not spinning";
    EXPECT_EQ(other->Plays, 0);
}

TEST_F(PlaylistFormTest, SignalsCloseTheWindowAsItsCloseBoxDoes) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        TPlaylistForm form{state};
        // The handlers must be in place before the signal is raised, since the default action of
        // these signals ends the process. Declared after the form, the closer also goes before the
        // window it points to.
        SignalClose closer(&form);
        form.show();
        QApplication::processEvents();
        ASSERT_TRUE(form.isVisible());
        ::raise(number);
        // The window does not close inside raise() but from the event loop, so the loop is run in
        // short rounds until it is gone; after 50 of them the check below fails instead of
        // hanging.
        for (int i = 0; i < 50 && form.isVisible(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(form.isVisible());
    }
}

} // namespace
} // namespace zarnu

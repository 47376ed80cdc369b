// Files of gigabytes of zeros with audio names in the real window: clicking
// their rows and starting them leaves the window answering.
#include "ui/PlaylistForm.h"

#include "support/StallMeter.h"
#include "support/WindowTesting.h"
#include "ui/TitleListModel.h"

#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace zarnu {
namespace {

constexpr std::uintmax_t kSize = std::uintmax_t{4} << 30;
// Reading such a file on the GUI thread stalled it for 25 s and more; the
// bound leaves room for a loaded machine under a sanitizer.
constexpr qint64 kLongestStallMs = 1000;

// The longest gap between the ticks of a 10 ms timer while `action` runs from
// the event loop and `done` becomes true (at most five seconds).
qint64 LongestStall(const std::function<void()>& action, const std::function<bool()>& done) {
    const test::StallMeter meter;
    QTimer::singleShot(20, action);
    QTest::qWait(60);
    EXPECT_TRUE(QTest::qWaitFor(done, 5000));
    // The ticks after the action show a stall that ended it.
    QTest::qWait(30);
    return meter.Longest();
}

class LargeFilesTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        test::StartSilentSound(state);
        form_ = std::make_unique<TPlaylistForm>(state);
        form_->Player().SetReadWait(JukeboxPlayer::kReadWait); // the window's own wait
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        auto list = std::make_unique<TPlaylist>();
        for (const char* name : {"a.mp3", "b.ogg", "c.wav", "d.wma"}) {
            TPlaylistItem item;
            InitItem(item);
            item.FileName = dir_.file(name);
            std::ofstream(item.FileName).close();
            std::filesystem::resize_file(item.FileName, kSize);
            item.Title = name;
            list->AddItem(item);
        }
        state.MainPlaylist = std::move(list);
        SetSortOrder(state, 0);
        form_->LListRows->ResetRows(state.MainPlaylist->Count());
    }
    void TearDown() override {
        form_.reset();
        test::StopSound(state);
        test::DropLibrary(state);
    }

    QString Info() const { return form_->MInfo->toPlainText(); }

    fixtures::TempDir dir_;
    std::unique_ptr<TPlaylistForm> form_;
};

TEST_F(LargeFilesTest, ClickingTheirRowsLeavesTheWindowAnswering) {
    for (int row = 0; row < state.MainPlaylist->Count(); ++row) {
        const std::string name = state.MainPlaylist->GetItem(state.ViewOrder[row])->Title;
        const qint64 stall = LongestStall([&] { test::ClickRow(*form_, row); },
                                          [&] { return Info().contains("Größe"); });
        EXPECT_LT(stall, kLongestStallMs) << name;
        EXPECT_EQ(form_->GInfo->title(), "Datei-Informationen") << name;
        EXPECT_TRUE(Info().contains(QString::fromStdString(name))) << Info().toStdString();
        // The next click must find the panel filled anew.
        form_->MInfo->clear();
    }
}

TEST_F(LargeFilesTest, StartingThemLeavesTheWindowAnswering) {
    for (int row = 0; row < state.MainPlaylist->Count(); ++row) {
        const std::string name = state.MainPlaylist->GetItem(state.ViewOrder[row])->Title;
        form_->LTitle->clear();
        const qint64 stall =
            LongestStall([&] { test::DoubleClickAt(*form_, test::RowCenter(*form_, row)); },
                         [&] { return !form_->LTitle->text().isEmpty(); });
        EXPECT_LT(stall, kLongestStallMs) << name;
        // Zeros do not sound: the title shows as one that could not start.
        EXPECT_EQ(form_->LTitle->text().toStdString(), name);
        EXPECT_EQ(state.CurStream, 0u) << name;
        EXPECT_EQ(form_->LTotal->text(), "\u2014") << name;
    }
}

} // namespace
} // namespace zarnu

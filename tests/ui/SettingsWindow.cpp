// The settings dialog as the program runs it: opened with Ctrl+P over the real
// main window, which rebuilds the library from the folders and restarts the
// sound, started from a working folder on the silent output.
#include "ui/PlaylistForm.h"

#include "library/Playlist.h"
#include "player/support/WorkingDirectory.h"
#include "support/WindowTesting.h"
#include "ui/SettingsForm.h"
#include "ui/TitleListModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

// A working folder whose configuration includes one folder of tones per
// entry of tonesPerFolder, with the silent output and no fade-out.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::vector<int>& tonesPerFolder, double seconds = 2.0) {
        std::ofstream ini(dir_.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\nSoundRate=44100\n[IncludeDirs]\nn="
            << tonesPerFolder.size() << "\n";
        for (std::size_t i = 0; i < tonesPerFolder.size(); ++i) {
            const std::string folder = dir_.file("music" + std::to_string(i));
            std::filesystem::create_directory(folder);
            for (int t = 0; t < tonesPerFolder[i]; ++t) {
                fixtures::ToneSpec spec;
                spec.format = fixtures::Format::Wav;
                spec.seconds = seconds;
                spec.channels = 1;
                spec.sampleRate = 8000;
                EXPECT_TRUE(
                    fixtures::WriteTone(folder + "/tone" + std::to_string(t) + ".wav", spec));
            }
            ini << i + 1 << "=" << folder << "\n";
        }
        cwd_.emplace(dir_.path());
    }
    std::string File(const std::string& name) const { return dir_.file(name); }

  private:
    fixtures::TempDir dir_;
    std::optional<test::WorkingDirectory> cwd_; // left before dir_ goes
};

class SettingsWindowTest : public ::testing::Test {
  protected:
    JukeboxState state;

    // The main routine's order: the window starts the jukebox, then the
    // settings dialog is created over it.
    void Start(const std::vector<int>& tonesPerFolder) {
        folder_ = std::make_unique<WorkingFolder>(tonesPerFolder);
        OpenWindows();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    // The same with a library file that holds the first folder's first tone
    // only, beside `extra` files more in that folder: the jukebox plays from
    // the file and reads the folders behind it, for a while.
    void StartWithLibrary(int extra) {
        folder_ = std::make_unique<WorkingFolder>(std::vector<int>{1});
        for (int i = 0; i < extra; ++i)
            std::ofstream(folder_->File("music0/f" + std::to_string(i) + ".mp3")) << "x";
        test::SaveToneLibrary(folder_->File("zarnu.pl"), {folder_->File("music0/tone0.wav")});
        OpenWindows();
    }
    // The window over the working folder, then the settings dialog over it.
    void OpenWindows() {
        form_ = std::make_unique<TPlaylistForm>(state);
        PlaylistForm = form_.get();
        form_->FormCreate();
        settings_ = std::make_unique<TSettingsForm>(state, *form_, form_.get());
        SettingsForm = settings_.get();
        form_->show();
    }
    void TearDown() override {
        settings_.reset();
        form_.reset();
        PlaylistForm = nullptr;
        folder_.reset();
        test::DropLibrary(state);
        state.Paused = false;
    }

    // Ctrl+P in the title list; edits runs in the open dialog, then "O&K".
    void ChangeSettings(const std::function<void(TSettingsForm&)>& edits) {
        test::ModalCloser closer([&](QWidget* modal) {
            ASSERT_EQ(modal, settings_.get());
            edits(*settings_);
            test::PressButton(modal, "O&K");
        });
        form_->LList->setFocus();
        QTest::keyClick(form_->LList, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(closer.titles, std::vector<std::string>{"zarnu::Einstellungen"});
    }
    static void TypeRate(TSettingsForm& settings, const QString& rate) {
        settings.CRate->lineEdit()->selectAll();
        QTest::keyClicks(settings.CRate->lineEdit(), rate);
    }
    static void RemoveEveryIncludedFolder(TSettingsForm& settings) {
        settings.Pager->setCurrentWidget(settings.PDirs);
        while (settings.DInclude->count() > 0) {
            const QRect row = settings.DInclude->visualItemRect(settings.DInclude->item(0));
            QTest::mouseClick(settings.DInclude->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseClick(settings.BDelInclude, Qt::LeftButton);
        }
    }

    test::FakeSoundClock clock_;
    std::unique_ptr<WorkingFolder> folder_;
    std::unique_ptr<TPlaylistForm> form_;
    std::unique_ptr<TSettingsForm> settings_;
};

TEST_F(SettingsWindowTest, RemovingEveryFolderEmptiesTheLibraryAndLeavesNoCurrentTitle) {
    Start({2, 1});
    ASSERT_EQ(state.MainPlaylist->Count(), 3);
    ASSERT_NE(state.CurItem, nullptr);

    ChangeSettings(RemoveEveryIncludedFolder);
    EXPECT_TRUE(state.IncludeDirs.empty());
    EXPECT_EQ(state.MainPlaylist->Count(), 0);
    EXPECT_EQ(state.CurItem, nullptr);
    EXPECT_EQ(form_->LListRows->rowCount(), 0);
    EXPECT_EQ(form_->SelectedRow(), -1);

    // Votes find no title to count for.
    QTest::mouseClick(form_->BVoteUp, Qt::LeftButton);
    QTest::mouseClick(form_->BSkip, Qt::LeftButton);
    EXPECT_EQ(state.CurItem, nullptr);

    // The next start finds no folders either.
    InitGlobals(state);
    LoadSettings(state);
    EXPECT_TRUE(state.IncludeDirs.empty());
}

TEST_F(SettingsWindowTest, ASoundChangeWhilePausedReopensTheTitleAndResumeGoesOnWhereItPaused) {
    Start({1});
    ASSERT_NE(state.CurItem, nullptr);
    TPlaylistItem* const item = state.CurItem;
    clock_.Advance(400ms);
    QTest::mouseClick(form_->BPause, Qt::LeftButton);
    ASSERT_TRUE(state.Paused);
    ASSERT_EQ(state.PausePos, 400);

    ChangeSettings([](TSettingsForm& settings) { TypeRate(settings, "32000"); });
    EXPECT_EQ(state.SoundRate, 32000);
    EXPECT_EQ(state.SoundOutput, kOutputSilent);
    EXPECT_EQ(state.CurItem, item);
    ASSERT_NE(state.CurStream, 0u);
    EXPECT_EQ(state.CurChannel, 0) << "opened again, not started";
    EXPECT_TRUE(state.Paused);
    EXPECT_TRUE(form_->BPause->isChecked());
    clock_.Advance(1000ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(state.CurStream), 0);

    QTest::mouseClick(form_->BPause, Qt::LeftButton);
    EXPECT_FALSE(state.Paused);
    EXPECT_NE(state.CurChannel, 0);
    EXPECT_EQ(FSOUND_Stream_GetTime(state.CurStream), 400);
    clock_.Advance(200ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(state.CurStream), 600);
}

TEST_F(SettingsWindowTest, ASoundChangeWithAnEmptyLibraryStartsNoTitle) {
    Start({0});
    ASSERT_EQ(state.MainPlaylist->Count(), 0);

    ChangeSettings([](TSettingsForm& settings) { TypeRate(settings, "48000"); });
    EXPECT_EQ(state.SoundRate, 48000);
    EXPECT_EQ(FSOUND_GetOutputRate(), 48000) << "the sound library was started again";
    EXPECT_EQ(state.CurItem, nullptr);
    EXPECT_EQ(state.CurStream, 0u);
    EXPECT_FALSE(form_->UpdateTimer->isActive());
    EXPECT_EQ(form_->LTitle->text(), "Zarnu-Jukebox");
}

// "O&K" while the folders are read behind the jukebox: settings that need no
// rebuild let that reading start again, and its result comes in; settings
// that rebuild take its place, and nothing reads after them.
TEST_F(SettingsWindowTest, TheReadingBehindTheJukeboxOutlivesSettingsThatNeedNoRebuild) {
    // Enough files that the reading surely outlasts the opening of the dialog.
    constexpr int kExtra = 20000;
    struct Case {
        const char* what;
        std::function<void(TSettingsForm&)> edits;
        bool rebuilds;
    };
    const Case cases[] = {
        {"no change", [](TSettingsForm&) {}, false},
        {"another rate", [](TSettingsForm& settings) { TypeRate(settings, "32000"); }, false},
        {"another title template",
         [](TSettingsForm& settings) { settings.ETitleTemplate->setText(QStringLiteral("%t")); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWithLibrary(kExtra);
        ASSERT_EQ(state.MainPlaylist->Count(), 1) << "the library file's title, before the reading";
        bool running = false;
        {
            test::ModalCloser closer([&](QWidget* modal) {
                running = form_->Player().BackgroundRebuildRunning();
                c.edits(*settings_);
                test::PressButton(modal, "O&K");
            });
            form_->MSettings->trigger();
            EXPECT_EQ(closer.titles, std::vector<std::string>{"zarnu::Einstellungen"});
        }
        ASSERT_TRUE(running) << "the reading was over before the dialog: more files needed";
        if (c.rebuilds) {
            EXPECT_FALSE(form_->Player().BackgroundRebuildRunning())
                << "read again after the dialog's rebuild";
            EXPECT_EQ(state.MainPlaylist->Count(), kExtra + 1);
        }
        for (int i = 0; i < 3000 && (form_->Player().BackgroundRebuildRunning() ||
                                     state.MainPlaylist->Count() != kExtra + 1);
             ++i)
            QTest::qWait(10);
        EXPECT_EQ(state.MainPlaylist->Count(), kExtra + 1) << "the folders' titles came in";
        EXPECT_EQ(form_->LListRows->rowCount(), kExtra + 1);
        TearDown();
    }
}

} // namespace
} // namespace zarnu

// A first start without folders offers the user's music folder in one
// click, when it holds audio files.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "player/MusicOffer.h"
#include "player/support/TitleLibrary.h"
#include "player/support/UserFoldersFixture.h"
#include "player/support/WorkingDirectory.h"
#include "ui/PlaylistForm.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace zarnu::test {
namespace {

namespace fs = std::filesystem;

// Opens the real playlist window over a made-up music folder and checks whether its button for
// playing that folder shows. The look for music belongs to the window's start, so a test fills the
// folder first and then starts; the answer arrives through the finished signal of a
// MusicFolderLook child of the form. Window and tests share one state, where the effect of a click
// is read. A second start within a test needs the form reset first, then the working folder.
class WelcomeOfferTest : public UserFoldersTest {
  protected:
    JukeboxState state;

    void SetUp() override {
        UserFoldersTest::SetUp();
        Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
        music = Folder("Musik");
    }
    void TearDown() override {
        // The window works on the state and in the working folder, so it goes before both are
        // taken down.
        form.reset();
        cwd.reset();
        DropLibrary(state);
        UserFoldersTest::TearDown();
    }
    void WriteTone(const std::string& file) {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Wav;
        spec.seconds = 2.0;
        spec.channels = 1;
        spec.sampleRate = 8000;
        fs::create_directories(fs::path(file).parent_path());
        // ASSERT_TRUE leaves only this helper, which therefore has to return void; the calling
        // test runs on.
        ASSERT_TRUE(fixtures::WriteTone(file, spec));
    }
    // Starts in a working folder of its own with these include folders; true
    // when the window looked for music (and has the answer).
    bool Start(const std::vector<std::string>& includes = {}) {
        std::ofstream ini(work.file("zarnu.ini"));
        // The entries count from 1: one folder gives n=1 and 1=<path>, no folder gives n=0 and no
        // entry.
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=" << includes.size() << "\n";
        for (std::size_t i = 0; i < includes.size(); ++i)
            ini << i + 1 << "=" << includes[i] << "\n";
        // Closed before the window reads the file, or the text could still sit in the stream's
        // buffer.
        ini.close();
        cwd.emplace(work.path());
        form.emplace(state);
        form->FormCreate();
        auto* look = form->findChild<MusicFolderLook*>();
        std::optional<QSignalSpy> answered;
        if (look != nullptr)
            answered.emplace(look, &MusicFolderLook::finished);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*form));
        if (look == nullptr)
            return false;
        // The answer may already have come while the window was being exposed, and wait() sees
        // only signals still to come, so the count is asked first.
        EXPECT_TRUE(answered->count() > 0 || answered->wait(5000));
        return true;
    }
    bool Offered() const { return form->BPlayMusic != nullptr && form->BPlayMusic->isVisible(); }

    std::string music;
    fixtures::TempDir work;
    std::optional<WorkingDirectory> cwd;
    std::optional<TPlaylistForm> form;
};

TEST_F(WelcomeOfferTest, TheMusicFolderIsOfferedAndAClickAddsItAndPlays) {
    WriteTone(music + "/Album/Lied.wav");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Offered());
    EXPECT_EQ(form->BPlayMusic->text(), QStringLiteral("Musik aus ~/Musik spielen"));
    EXPECT_EQ(form->BPlayMusic->parentWidget(), form->GInfo);
    EXPECT_TRUE(form->GInfo->rect().contains(form->BPlayMusic->geometry()));
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Willkommen!"));

    QTest::mouseClick(form->BPlayMusic, Qt::LeftButton);
    EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{music});
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_EQ(state.CurItem->FileName, music + "/Album/Lied.wav");
    EXPECT_NE(state.CurStream, 0u);
    EXPECT_FALSE(Offered());
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Datei-Informationen"));
    // Kept for the next start, as the settings dialog keeps it.
    InitGlobals(state);
    LoadSettings(state, work.file("zarnu.ini"));
    EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{music});
}

TEST_F(WelcomeOfferTest, NothingIsOfferedWithoutAudioInTheMusicFolder) {
    fixtures::WriteBytes(music + "/Liste.txt", "x");
    // The name ends like an audio file, so a look that went by names alone would make an offer
    // here.
    fs::create_directories(music + "/Leer/lied.mp3"); // a folder, not a file
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Offered());
}

TEST_F(WelcomeOfferTest, NothingIsLookedForWithFoldersSetOrWithoutAMusicFolder) {
    WriteTone(music + "/Lied.wav");
    fixtures::TempDir other;
    WriteTone(other.file("Anderes.wav"));
    EXPECT_FALSE(Start({other.path()}));
    EXPECT_FALSE(Offered());
    EXPECT_NE(state.CurStream, 0u);

    form.reset();
    cwd.reset();
    // The same folder with its tone is now named only as the documents folder, so audio in it must
    // not lead to a look.
    Settings("XDG_DOCUMENTS_DIR=\"$HOME/Musik\"\n");
    fs::remove(work.file("zarnu.pl"));
    EXPECT_FALSE(Start());
    EXPECT_FALSE(Offered());
}

// Start() waits for the answer, so the first half sets the window up by hand to get StatsClick in
// before it.
TEST_F(WelcomeOfferTest, AnAnswerAfterTheWelcomeWasReplacedOffersNothing) {
    WriteTone(music + "/Lied.wav");
    std::ofstream(work.file("zarnu.ini")) << "[zarnu]\nFadeout=0\nSoundOutput=0\n";
    cwd.emplace(work.path());
    form.emplace(state);
    form->FormCreate();
    auto* look = form->findChild<MusicFolderLook*>();
    ASSERT_NE(look, nullptr);
    QSignalSpy answered(look, &MusicFolderLook::finished);
    // The statistics replace the welcome before the answer is in.
    form->StatsClick();
    form->show();
    ASSERT_TRUE(answered.count() > 0 || answered.wait(5000));
    EXPECT_FALSE(Offered());

    // An offer made goes with the welcome.
    form.reset();
    cwd.reset();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Offered());
    form->StatsClick();
    EXPECT_FALSE(Offered());
}

} // namespace
} // namespace zarnu::test

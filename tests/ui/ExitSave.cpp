// The save when the window closes: a failure is told to the user who closed
// it, and the program ends with status 1.
#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "player/support/PlayerTesting.h"
#include "player/support/WorkingDirectory.h"
#include "support/WindowTesting.h"
#include "ui/PlaylistForm.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sys/resource.h>

namespace zarnu::test {
namespace {

// While it lives, no file may grow beyond a few bytes: writes fail as on a full disk.
class FullDisk {
  public:
    // The default action of SIGXFSZ ends the process. Once it is ignored, a write beyond the limit
    // fails with an error instead, so this must come before the limit is set.
    FullDisk() : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor may
        // raise the soft limit again without privileges.
        limited.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes first and the signal handler second. The other way round, a write in between
    // could end the process.
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, handler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another object
    // still needs them.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    void (*handler_)(int);
    rlimit previous_{};
};

class ExitSaveTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        WriteTones(music, 2, 5.0);
        std::ofstream(dir.file("zarnu.ini"))
            << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << music.path() << "\n";
        // The window finds zarnu.ini through the working folder, so the file is written first,
        // then the folder entered, then the window made.
        cwd.emplace(dir.path());
        form.emplace(state);
        form->FormCreate();
        form->show();
        ASSERT_EQ(state.MainPlaylist->Count(), 2);
    }
    fixtures::TempDir music;
    fixtures::TempDir dir;
    std::optional<WorkingDirectory> cwd;
    std::optional<TPlaylistForm> form; // goes before the working folder
};

TEST_F(ExitSaveTest, AFailedSaveWhenTheUserClosesTheWindowIsToldInABox) {
    std::string text;
    ModalCloser closer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text().toStdString();
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            box->accept();
        }
    });
    {
        // The limit covers just the close, and the checks after this block run with normal files
        // again.
        FullDisk full;
        form->close();
    }
    EXPECT_EQ(closer.titles.size(), 1u) << "one box";
    EXPECT_NE(text.find("Die Bewertungen dieser Sitzung konnten nicht gespeichert werden:"),
              std::string::npos)
        << text;
    EXPECT_TRUE(form->ExitSaveFailed());
}

TEST_F(ExitSaveTest, ASaveThatSucceedsEndsQuietly) {
    // Any box that does open is dismissed, so the test fails on the titles below instead of
    // waiting for a user.
    ModalCloser closer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(closer.titles.empty());
    EXPECT_FALSE(form->ExitSaveFailed());
    EXPECT_TRUE(fixtures::ReadBytes(dir.file("zarnu.pl")).size() > 4);
}

} // namespace
} // namespace zarnu::test

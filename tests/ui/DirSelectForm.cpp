// The folder chooser and the lookup of the folder it starts at.
#include "ui/DirSelectForm.h"
#include "fixtures/Fixtures.h"
#include "ui/UserFolders.h"

#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace zarnu;
namespace fs = std::filesystem;

namespace {

// A home folder and a configuration folder of the test's own.
class UserFoldersTest : public testing::Test {
  protected:
    void SetUp() override {
        home = std::filesystem::path(dir.path()) / "home";
        configHome = std::filesystem::path(dir.path()) / "config";
        fs::create_directories(home / ".config");
        fs::create_directories(configHome);
        SaveVariable("HOME", savedHome);
        SaveVariable("XDG_CONFIG_HOME", savedConfigHome);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }
    void TearDown() override {
        RestoreVariable("HOME", savedHome);
        RestoreVariable("XDG_CONFIG_HOME", savedConfigHome);
    }

    void Settings(const std::string& content) const {
        fixtures::WriteBytes((configHome / "user-dirs.dirs").string(), content);
    }
    std::string Folder(const char* name) const {
        const fs::path path = home / name;
        fs::create_directories(path);
        return path.string();
    }

    fixtures::TempDir dir;
    fs::path home;
    fs::path configHome;

  private:
    static void SaveVariable(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        saved = value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> savedHome;
    std::optional<std::string> savedConfigHome;
};

} // namespace

TEST_F(UserFoldersTest, ReadsTheEntriesOfTheUserFolderSettings) {
    Settings("# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
             "  XDG_DOCUMENTS_DIR=\"/srv/Dokumente/\"\n"
             "XDG_VIDEOS_DIR=\"$HOME/My \\\"Videos\\\"\"\n"
             "XDG_PICTURES_DIR=Bilder\n"
             "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n");
    struct Case {
        const char* key;
        std::string folder;
    };
    const Case cases[] = {
        {"XDG_MUSIC_DIR", home.string() + "/Musik"},
        {"XDG_DOCUMENTS_DIR", "/srv/Dokumente"},
        {"XDG_VIDEOS_DIR", home.string() + "/My \"Videos\""},
        {"XDG_PICTURES_DIR", ""},    // neither $HOME nor an absolute path
        {"XDG_PUBLICSHARE_DIR", ""}, // the home folder switches a folder off
        {"XDG_TEMPLATES_DIR", ""},   // missing
        {"XDG_MUSIC", ""},           // only whole keys
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserFolder(c.key), c.folder) << c.key;
    }
}

TEST_F(UserFoldersTest, DefaultConfigurationFolderIsBelowHome) {
    unsetenv("XDG_CONFIG_HOME");
    fixtures::WriteBytes((home / ".config/user-dirs.dirs").string(), "XDG_MUSIC_DIR=\"$HOME/M\"\n");
    EXPECT_EQ(UserFolder("XDG_MUSIC_DIR"), home.string() + "/M");
    setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    EXPECT_EQ(UserFolder("XDG_MUSIC_DIR"), home.string() + "/M");
}

TEST_F(UserFoldersTest, StartFolderIsMusicThenDocumentsIfItExists) {
    const std::string music = Folder("Musik");
    const std::string documents = Folder("Dokumente");
    struct Case {
        const char* settings;
        std::string start;
    };
    const Case cases[] = {
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", music},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", documents},
        {"XDG_MUSIC_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", documents},
        // A music folder that is set but gone does not fall back.
        {"XDG_MUSIC_DIR=\"$HOME/Weg\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Weg\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        EXPECT_EQ(PreferredStartFolder(), c.start) << c.settings;
    }
    fs::remove(configHome / "user-dirs.dirs");
    EXPECT_EQ(PreferredStartFolder(), "");
}

TEST_F(UserFoldersTest, ChooserLooksAsDesigned) {
    TDirSelectForm chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("zarnu::Verzeichnis auswählen"));
    EXPECT_EQ(chooser.size(), QSize(239, 276));
    EXPECT_EQ(chooser.ShellTreeView->geometry(), QRect(4, 4, 230, 236));
    EXPECT_EQ(chooser.BCancel->geometry(), QRect(79, 247, 75, 25));
    EXPECT_EQ(chooser.BOK->geometry(), QRect(160, 247, 75, 25));
    EXPECT_TRUE(chooser.BOK->font().bold());
    EXPECT_EQ(chooser.ShellTreeView->indentation(), 19);
    // Sizeable: the tree grows with the window and the buttons keep to the corner.
    chooser.resize(339, 376);
    EXPECT_EQ(chooser.ShellTreeView->geometry(), QRect(4, 4, 330, 336));
    EXPECT_EQ(chooser.BOK->geometry(), QRect(260, 347, 75, 25));
}

TEST_F(UserFoldersTest, ChooserShowsFoldersOnlyHiddenOnesIncluded) {
    const std::string music = Folder("Musik");
    Folder("Musik/.versteckt");
    Folder("Musik/Alben");
    fixtures::WriteBytes(music + "/song.mp3", "x");
    TDirSelectForm chooser;
    chooser.SetTreePath(music);
    auto* model = qobject_cast<QFileSystemModel*>(chooser.ShellTreeView->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex parent = model->index(QString::fromStdString(music));
    chooser.ShellTreeView->expand(parent); // folders are read as they are opened
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(parent) == 2; }))
        << model->rowCount(parent);
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        names << model->index(row, 0, parent).data().toString();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{".versteckt", "Alben"}));
    EXPECT_EQ(model->filePath(model->index(QStringLiteral("/"))), QStringLiteral("/"));
}

TEST_F(UserFoldersTest, ChooserPreselectsTheMusicFolder) {
    const std::string music = Folder("Musik");
    Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    TDirSelectForm chooser;
    EXPECT_EQ(chooser.TreePath(), music);
    chooser.show();
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.SelectedDir(), music);
}

TEST_F(UserFoldersTest, ChooserFallsBackToTheDocumentsFolder) {
    const std::string documents = Folder("Dokumente");
    Settings("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    TDirSelectForm chooser;
    EXPECT_EQ(chooser.TreePath(), documents);
}

TEST_F(UserFoldersTest, ChooserWithoutUserFoldersSelectsNothing) {
    TDirSelectForm chooser;
    EXPECT_EQ(chooser.TreePath(), "");
    chooser.show();
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.SelectedDir(), "");
}

TEST_F(UserFoldersTest, CancelKeepsTheLastTakenFolderAndDoubleClickTakesOver) {
    const std::string first = Folder("Erster");
    const std::string second = Folder("Zweiter");
    TDirSelectForm chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    chooser.SetTreePath(first);
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.SelectedDir(), first);

    chooser.show();
    chooser.SetTreePath(second);
    QTest::mouseClick(chooser.BCancel, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    EXPECT_EQ(chooser.SelectedDir(), first);

    chooser.show();
    QTest::keyClick(chooser.ShellTreeView, Qt::Key_Escape);
    EXPECT_TRUE(chooser.isVisible());
    QTreeView* tree = chooser.ShellTreeView;
    const QModelIndex index = tree->currentIndex();
    tree->scrollTo(index);
    const QPoint at = tree->visualRect(index).center();
    // A real double click: press and release, then the second press as a
    // double click, and its release.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.SelectedDir(), second);
}

// The folder chooser, started at the user's music or documents folder.
#include "ui/DirSelectForm.h"
#include "fixtures/Fixtures.h"
#include "player/support/UserFoldersFixture.h"

#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zarnu;
using test::UserFoldersTest;
namespace fs = std::filesystem;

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

TEST_F(UserFoldersTest, EnterTakesTheSelectedFolderAsOkDoes) {
    const std::string folder = Folder("Party");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        TDirSelectForm chooser;
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        chooser.SetTreePath(folder);
        // The tree has the focus, as after a click on a folder.
        chooser.ShellTreeView->setFocus();
        QTest::keyClick(chooser.ShellTreeView, key);
        EXPECT_FALSE(chooser.isVisible()) << key;
        EXPECT_EQ(chooser.result(), QDialog::Accepted) << key;
        EXPECT_EQ(chooser.SelectedDir(), folder) << key;
    }
}

// The folder chooser: started at the user's music folder (else documents,
// else home), the places first, a typed path, and the keys.
#include "ui/DirSelectForm.h"
#include "fixtures/Fixtures.h"
#include "player/support/UserFoldersFixture.h"
#include "support/ModalHelper.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zarnu;
using test::UserFoldersTest;
namespace fs = std::filesystem;

namespace {

// Reads the first column's text in the model's own row order, so a comparison with a fixed list
// checks the sorting as well as the names. An invalid parent gives the top-level rows. It takes
// the rows the model has at that moment and waits for no others.
QStringList ChildNames(const QTreeView& tree, const QModelIndex& parent) {
    QStringList names;
    for (int row = 0; row < tree.model()->rowCount(parent); ++row)
        names << tree.model()->index(row, 0, parent).data().toString();
    return names;
}

// The text of a top row is a label such as "Musik", so the path behind it is read from the tool
// tip instead.
QString TopPath(const QTreeView& tree, int row) {
    return tree.model()->index(row, 0).data(Qt::ToolTipRole).toString();
}

// Returns void because ASSERT_TRUE leaves the function it stands in: a window that is not exposed
// ends this helper, while the calling test goes on.
void ChooserLooksAsDesigned() {
    TDirSelectForm chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("zarnu::Verzeichnis auswählen"));
    // The design's size, widened only as far as the caption needs (with room
    // for the title bar's icon and close box).
    const int caption = QFontMetrics(QApplication::font()).horizontalAdvance(chooser.windowTitle());
    // The expected rectangles are worked out from the real width. At 239 the field and the tree
    // are 230 wide, "A&bbrechen" spans 79 to 154 and "O&K" 160 to 235, which leaves 4 pixels at
    // the right edge.
    const int width = chooser.width();
    EXPECT_GE(width, 239);
    EXPECT_GE(width, caption + 60) << caption;
    // Together the three bounds leave little play: a caption of 100 pixels allows exactly 239, one
    // of 200 pixels allows 260 to 300.
    EXPECT_LE(width, std::max(239, caption + 100)) << caption;
    EXPECT_EQ(chooser.height(), 276);
    // The size it opens with is also the smallest one, so the layout cannot be squeezed below the
    // design.
    EXPECT_EQ(chooser.minimumSize(), chooser.size());
    EXPECT_EQ(chooser.EPath->geometry(), QRect(4, 4, width - 9, 21));
    EXPECT_EQ(chooser.ShellTreeView->geometry(), QRect(4, 29, width - 9, 211));
    EXPECT_EQ(chooser.BCancel->geometry(), QRect(width - 160, 247, 75, 25));
    EXPECT_EQ(chooser.BOK->geometry(), QRect(width - 79, 247, 75, 25));
    EXPECT_TRUE(chooser.BOK->font().bold());
    EXPECT_EQ(chooser.ShellTreeView->indentation(), 19);
    // Sizeable: the tree grows with the window and the buttons keep to the corner.
    chooser.resize(width + 100, 376);
    // Both sides grew by 100. The tree takes all of it, from 211 to 311 in height and from width -
    // 9 to width + 91, while the button keeps its size and moves by 100 each way.
    EXPECT_EQ(chooser.ShellTreeView->geometry(), QRect(4, 29, width + 91, 311));
    EXPECT_EQ(chooser.BOK->geometry(), QRect(width + 21, 347, 75, 25));
}

} // namespace

TEST_F(UserFoldersTest, ChooserLooksAsDesignedWithItsCaptionWhole) {
    ChooserLooksAsDesigned();
    // A desktop's larger font makes the caption wider than the design.
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSize(16);
    QApplication::setFont(large);
    ChooserLooksAsDesigned();
    // The font belongs to the whole application and would change the measurements of later tests
    // in this process. This line is reached even when a check in the helper fails, as that returns
    // only from the helper.
    QApplication::setFont(font);
}

TEST_F(UserFoldersTest, ChooserShowsFoldersOnlyHiddenOnesIncluded) {
    const std::string music = Folder("Musik");
    Folder("Musik/.versteckt");
    Folder("Musik/Alben");
    // A link to a folder has to be listed like a folder, whereas song.mp3 must not appear at all.
    fs::create_directory_symlink(home / "Musik/Alben", home / "Musik/Verweis");
    fixtures::WriteBytes(music + "/song.mp3", "x");
    TDirSelectForm chooser;
    // Selecting a child gives a way to its siblings: the parent of the current index is the music
    // folder, wherever in the tree it was found.
    chooser.SetTreePath(music + "/Alben");
    // Fatal, because with another folder selected the parent below would be the wrong one and the
    // list of names would mean nothing.
    ASSERT_EQ(chooser.TreePath(), music + "/Alben");
    const QModelIndex parent = chooser.ShellTreeView->currentIndex().parent();
    EXPECT_EQ(ChildNames(*chooser.ShellTreeView, parent),
              (QStringList{".versteckt", "Alben", "Verweis"}));
}

TEST_F(UserFoldersTest, ThePlacesComeBeforeTheRoot) {
    const std::string music = Folder("Musik");
    Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    TDirSelectForm chooser;
    const QTreeView& tree = *chooser.ShellTreeView;
    const int rows = tree.model()->rowCount();
    // Home, music and the root are the least there can be. With exactly three rows the loop over
    // the mounted media runs zero times.
    ASSERT_GE(rows, 3);
    EXPECT_EQ(tree.model()->index(0, 0).data().toString(), QStringLiteral("Persönlicher Ordner"));
    EXPECT_EQ(TopPath(tree, 0), QString::fromStdString(home.string()));
    EXPECT_EQ(tree.model()->index(1, 0).data().toString(), QStringLiteral("Musik"));
    EXPECT_EQ(TopPath(tree, 1), QString::fromStdString(music));
    // The mounted media of this machine, if any, and the root at the end.
    for (int row = 2; row < rows - 1; ++row) {
        const QString path = TopPath(tree, row);
        EXPECT_TRUE(path.startsWith("/media/") || path.startsWith("/run/media/") ||
                    path.startsWith("/mnt/"))
            << path.toStdString();
    }
    EXPECT_EQ(TopPath(tree, rows - 1), QStringLiteral("/"));
    // The places open like any folder; the music folder is selected below its own place.
    EXPECT_TRUE(tree.rootIsDecorated());
    // The music folder lies below home too, so its path alone would not tell which row was chosen.
    // Comparing the index proves that it is the top-level row.
    EXPECT_EQ(tree.currentIndex(), tree.model()->index(1, 0));
}

TEST_F(UserFoldersTest, ChooserPreselectsTheMusicFolder) {
    const std::string music = Folder("Musik");
    // Both folders are named here, so the music folder must win over the documents.
    Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    TDirSelectForm chooser;
    EXPECT_EQ(chooser.TreePath(), music);
    EXPECT_EQ(chooser.EPath->text().toStdString(), music);
    chooser.show();
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.SelectedDir(), music);
}

TEST_F(UserFoldersTest, ChooserFallsBackToTheDocumentsFolder) {
    const std::string documents = Folder("Dokumente");
    // With no music entry in the settings, the next choice is the documents folder.
    Settings("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    TDirSelectForm chooser;
    EXPECT_EQ(chooser.TreePath(), documents);
}

TEST_F(UserFoldersTest, ChooserWithoutUserFoldersStartsAtHome) {
    // Without this file neither a music nor a documents folder is named. Removing a file that does
    // not exist is no error for fs::remove, so the line works in either case.
    fs::remove(configHome / "user-dirs.dirs");
    TDirSelectForm chooser;
    EXPECT_EQ(chooser.TreePath(), home.string());
    chooser.show();
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.SelectedDir(), home.string());
}

// One chooser is shown again and again, since what it remembers between two showings is the point.
// Each round browses to the second folder, and the next showing must start at the folder last
// accepted.
TEST_F(UserFoldersTest, EscapeCancelsAndTheChooserReopensAtTheFolderTakenLast) {
    const std::string first = Folder("Erster");
    const std::string second = Folder("Zweiter");
    TDirSelectForm chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    chooser.SetTreePath(first);
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.SelectedDir(), first);

    // Browsing that ends with Escape or "A&bbrechen" takes nothing over and is forgotten.
    for (QWidget* focus :
         {static_cast<QWidget*>(chooser.ShellTreeView), static_cast<QWidget*>(chooser.EPath)}) {
        chooser.show();
        // In the second round this also proves that the browsing cancelled in the first one was
        // dropped.
        EXPECT_EQ(chooser.TreePath(), first);
        chooser.SetTreePath(second);
        focus->setFocus();
        // The key goes to the widget with the focus, so both the tree and the field must let
        // Escape through to the dialog.
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(chooser.isVisible()) << focus->objectName().toStdString();
        EXPECT_EQ(chooser.result(), QDialog::Rejected);
        EXPECT_EQ(chooser.SelectedDir(), first);
    }
    chooser.show();
    chooser.SetTreePath(second);
    QTest::mouseClick(chooser.BCancel, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Rejected);

    chooser.show();
    EXPECT_EQ(chooser.TreePath(), first);
    chooser.SetTreePath(second);
    QTreeView* tree = chooser.ShellTreeView;
    const QModelIndex index = tree->currentIndex();
    // The row must be in view before its rectangle is taken, or the click could land outside the
    // visible part. The rectangle is in viewport coordinates, which is why the mouse events go to
    // the viewport and not to the tree.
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
    chooser.show();
    EXPECT_EQ(chooser.TreePath(), second);
}

TEST_F(UserFoldersTest, EnterTakesTheSelectedFolderAsOkDoes) {
    const std::string folder = Folder("Party");
    // Qt has two codes, Key_Return for the main key and Key_Enter for the one on the keypad. Each
    // gets a new chooser, so the second cannot pass on the first one's result.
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

TEST_F(UserFoldersTest, EnterInThePathFieldOpensTheTypedFolderInTheTree) {
    const std::string deep = Folder("Musik/Rock/Alben");
    TDirSelectForm chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    struct Case {
        QString typed;
        std::string selected; // empty: the tree keeps the folder selected before
    };
    // The typed text is tidied before it is looked up: "~" becomes the home folder, a slash at the
    // end goes, and in the third case the outer blanks, the line break, the doubled slash and the
    // "/./" all vanish.
    const Case cases[] = {
        {QString::fromStdString(deep), deep},
        {QStringLiteral("~/Musik/Rock/"), home.string() + "/Musik/Rock"},
        {QString::fromStdString(" " + home.string() + "//Musik/./Rock/Alben \n"), deep},
        {QStringLiteral("~/Gibt/es/nicht"), ""},
        {QStringLiteral("Musik"), ""}, // relative: no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Every case starts at home, so a refused path must leave the tree there and an accepted
        // one must have moved it.
        chooser.SetTreePath(home.string());
        chooser.EPath->setFocus();
        chooser.EPath->setText(c.typed);
        QTest::keyClick(chooser.EPath, Qt::Key_Return);
        EXPECT_TRUE(chooser.isVisible()) << "Enter in the field only opens the folder";
        EXPECT_EQ(chooser.TreePath(), c.selected.empty() ? home.string() : c.selected);
        if (!c.selected.empty()) {
            // The field is rewritten with the tidied path, so "~/Musik/Rock/" turns into the full
            // path without its last slash.
            EXPECT_EQ(chooser.EPath->text().toStdString(), c.selected);
            EXPECT_TRUE(
                chooser.ShellTreeView->isExpanded(chooser.ShellTreeView->currentIndex().parent()));
        }
    }
    // Enter in the tree takes its folder, whatever the field holds.
    chooser.ShellTreeView->setFocus();
    // The last case was refused, so the tree still stands at home and that is the folder taken.
    QTest::keyClick(chooser.ShellTreeView, Qt::Key_Return);
    EXPECT_EQ(chooser.SelectedDir(), home.string());
}

TEST_F(UserFoldersTest, OkTakesATypedFolderAndRefusesAPathThatNamesNone) {
    const std::string made = home.string() + "/Neu";
    TDirSelectForm chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    // A folder made while the chooser was open, typed and taken with "O&K" at once.
    fs::create_directory(made);
    // No Enter comes before the click, so the button itself has to resolve the typed path,
    // including a folder that did not exist when the chooser opened.
    chooser.EPath->setText(QStringLiteral("~/Neu"));
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.SelectedDir(), made);
    chooser.show();
    EXPECT_EQ(chooser.TreePath(), made) << "the tree follows the typed folder";

    QString message;
    // Set up before the click, because the box opens while the click is being handled. The handler
    // keeps the text and closes the box; for a modal of another kind it returns false.
    test::WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        message = box->text();
        box->accept();
        return true;
    });
    chooser.EPath->setText(QStringLiteral("/gibt/es/nicht"));
    QTest::mouseClick(chooser.BOK, Qt::LeftButton);
    EXPECT_EQ(message, QStringLiteral("Diesen Ordner gibt es nicht:\n/gibt/es/nicht"));
    EXPECT_TRUE(chooser.isVisible());
    // A refused path leaves the chooser open and the folder taken earlier unchanged.
    EXPECT_EQ(chooser.SelectedDir(), made);
    chooser.reject();
}

TEST_F(UserFoldersTest, ThePathFieldCompletesFoldersOnly) {
    Folder("Musik");
    Folder("Museum");
    // This name starts with "Musi" as well, so it would be offered if files were completed.
    // "Museum" differs in the fourth letter and must drop out.
    fixtures::WriteBytes(home.string() + "/Musikliste.txt", "x");
    TDirSelectForm chooser;
    QCompleter* completer = chooser.EPath->completer();
    ASSERT_NE(completer, nullptr);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    chooser.EPath->setFocus();
    // The chooser opens with a path already in the field, and the keys would be added to it.
    chooser.EPath->clear();
    // Typed key by key because a QLineEdit starts its completer on edits by the user, not on
    // setText.
    QTest::keyClicks(chooser.EPath, QString::fromStdString(home.string() + "/Musi"));
    // The folder is read in the background as it is typed in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer->completionCount() > 0; }));
    EXPECT_EQ(completer->completionCount(), 1) << "no file among the completions";
    EXPECT_EQ(completer->currentCompletion(), QString::fromStdString(home.string() + "/Musik"));
}

// The main window explains itself: tooltips that name each button's key, the
// keys of the votes, the pause and the menu, notices in the display strip,
// the pause shown, and texts that fit where they stand.
#include "ui/PlaylistForm.h"

#include "player/support/PlayerTesting.h"
#include "support/WindowTesting.h"
#include "ui/FlatButton.h"
#include "ui/HeaderPanel.h"
#include "ui/StatusLine.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

// The last name has no space at which a line could break. The test of the information lines takes
// the last entry, so the long name has to stay at the end.
const std::vector<test::ListTitle> kTitles = {
    {"Erster.wav"},
    {"Zweiter.wav"},
    {"Ein_langer_Dateiname_ohne_Leerzeichen_der_nicht_in_eine_Zeile_passt.wav"}};

// Fixture with a shown, active main window and a small library whose first title is playing when a
// test begins. The window and the tests work on the same state, so a click or key can be checked
// by looking at state.CurItem and state.Paused.
class ControlHintsTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        // Set after InitGlobals, so that the limit holds: the third vote on a title is the first
        // to be refused.
        state.MaxVotings = 2;
        test::StartSilentSound(state);
        form_ = std::make_unique<TPlaylistForm>(state);
        PlaylistForm = form_.get();
        form_->show();
        form_->activateWindow();
        // Keys and focus need an active window; hasFocus is false for a widget in an inactive one.
        // A failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        test::UseToneLibrary(dir_, kTitles, *form_);
        form_->Player().PlayTitle(0);
        // Waits for the titles still being read, so that the text copied into title_ below is the
        // one the window goes on showing.
        form_->Player().FinishTitleReads();
        ASSERT_NE(state.CurItem, nullptr);
        title_ = QString::fromStdString(state.CurItem->Title);
    }
    void TearDown() override {
        // The window goes first, while the sound, the library and the state it works on still
        // exist. gtest calls TearDown after a failed SetUp as well, when form_ may still be empty,
        // and reset allows that.
        form_.reset();
        PlaylistForm = nullptr;
        test::StopSound(state);
        test::DropLibrary(state);
        state.Paused = false;
    }

    TPlaylistForm& Form() { return *form_; }
    // The first line of the pause button's tooltip: what a click does now.
    QString PauseTipWord() { return Form().BPause->toolTip().section(':', 0, 0); }

    fixtures::TempDir dir_;
    test::FakeSoundClock clock_;
    std::unique_ptr<TPlaylistForm> form_;
    QString title_;
};

// The tests for start and end leave the middle of a tooltip free: it has to open with the action
// and close with its key in brackets. The accessible name is needed because a button showing only
// a picture gives a screen reader nothing to read.
TEST_F(ControlHintsTest, EachButtonSaysWhatItDoesAndItsKey) {
    struct Case {
        QToolButton* button;
        const char* words;
        const char* key;
    };
    const Case cases[] = {
        {Form().BVoteUp, "Dafür", "(Strg+↑)"},      {Form().BVoteDown, "Dagegen", "(Strg+↓)"},
        {Form().BSkip, "Überspringen", "(Strg+→)"}, {Form().BPause, "Pause", "(Leertaste)"},
        {Form().BMenu, "Menü", "(F10, Alt+M)"},
    };
    for (const Case& c : cases) {
        const QString tip = c.button->toolTip();
        EXPECT_TRUE(tip.startsWith(QString::fromUtf8(c.words))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QString::fromUtf8(c.key))) << tip.toStdString();
        EXPECT_FALSE(c.button->accessibleName().isEmpty()) << tip.toStdString();
    }
    EXPECT_TRUE(Form().HRating->toolTip().contains("+2/1 heißt 2 Stimmen mehr dafür als dagegen"))
        << Form().HRating->toolTip().toStdString();
}

TEST_F(ControlHintsTest, TheMenusVoteAndPauseEntriesActAsTheButtons) {
    Form().MVoteUp->trigger();
    EXPECT_EQ(state.CurItem->Rating, 1);
    Form().MPause->trigger();
    EXPECT_TRUE(state.Paused);
    EXPECT_EQ(Form().LTitle->text(), "Pause – " + title_);
}

// The limit counts votes, not the rating they add up to: after two votes up a vote down is refused
// too, and the rating stays 2 instead of falling to 1.
TEST_F(ControlHintsTest, ARefusedVoteSaysSoForAMomentInTheDisplayStrip) {
    // Kept because state.CurItem points to another title once the skip has passed.
    TPlaylistItem* item = state.CurItem;
    QTest::mouseClick(Form().BVoteUp, Qt::LeftButton);
    QTest::mouseClick(Form().BVoteUp, Qt::LeftButton);
    EXPECT_EQ(Form().LTitle->text(), title_) << "votes within the limit say nothing";
    QTest::mouseClick(Form().BVoteDown, Qt::LeftButton);
    EXPECT_EQ(item->Rating, 2);
    EXPECT_EQ(state.CurItem, item) << "the refused down vote does not end the run";
    EXPECT_EQ(Form().LTitle->text(), "Höchstens 2 Stimmen pro Titel");
    EXPECT_EQ(Form().LMiniTitle->text(), "Höchstens 2 Stimmen pro Titel");
    // qWaitFor keeps the event loop running, without which the notice could not time out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form().LTitle->text() == title_; }, 4000));

    // A skip always passes, and the next title shows at once.
    QTest::mouseClick(Form().BVoteUp, Qt::LeftButton);
    // The vote just before is over the limit again, so a notice is standing when the skip comes.
    // The new title has to replace it without waiting for its time to pass.
    QTest::mouseClick(Form().BSkip, Qt::LeftButton);
    Form().Player().FinishTitleReads();
    ASSERT_NE(state.CurItem, item);
    EXPECT_EQ(Form().LTitle->text().toStdString(), state.CurItem->Title);
}

TEST_F(ControlHintsTest, APausedTitleShowsPauseAndTheButtonOffersToResume) {
    // Compared as pixels, since QIcon has no comparison of its own.
    const QImage playing = Form().BPause->icon().pixmap(24, 24).toImage();
    EXPECT_EQ(PauseTipWord(), "Pause");
    QTest::mouseClick(Form().BPause, Qt::LeftButton);
    ASSERT_TRUE(state.Paused);
    EXPECT_EQ(Form().LTitle->text(), "Pause – " + title_);
    EXPECT_EQ(PauseTipWord(), "Weiter");
    EXPECT_EQ(Form().BPause->accessibleName(), "Weiter");
    EXPECT_NE(Form().BPause->icon().pixmap(24, 24).toImage(), playing);

    QTest::mouseClick(Form().BPause, Qt::LeftButton);
    ASSERT_FALSE(state.Paused);
    EXPECT_EQ(Form().LTitle->text(), title_);
    EXPECT_EQ(PauseTipWord(), "Pause");
    EXPECT_EQ(Form().BPause->icon().pixmap(24, 24).toImage(), playing);
}

// The list has the focus because it is the widget that would use the arrow keys and the space bar
// itself; the window's keys have to win over it.
TEST_F(ControlHintsTest, KeysVotePauseAndOpenTheMenuWhereverTheFocusIs) {
    Form().LList->setFocus();
    ASSERT_TRUE(Form().LList->hasFocus());
    TPlaylistItem* first = state.CurItem;
    QTest::keyClick(Form().LList, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(first->Rating, 1);
    QTest::keyClick(Form().LList, Qt::Key_Space);
    EXPECT_TRUE(state.Paused);
    QTest::keyClick(Form().LList, Qt::Key_Space);
    EXPECT_FALSE(state.Paused);
    // This second vote is still within the limit of 2. It takes the rating from 1 back to 0 and,
    // being a vote down, also ends the run, so the next title becomes the current one.
    QTest::keyClick(Form().LList, Qt::Key_Down, Qt::ControlModifier);
    Form().Player().FinishTitleReads();
    EXPECT_EQ(first->Rating, 0);
    TPlaylistItem* second = state.CurItem;
    ASSERT_NE(second, first);
    QTest::keyClick(Form().LList, Qt::Key_Right, Qt::ControlModifier);
    Form().Player().FinishTitleReads();
    EXPECT_EQ(second->Plays, 1) << "a skip counts the run";
    EXPECT_EQ(second->Rating, 0);

    struct MenuKey {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Empty braces mean no modifier: F10 is pressed alone, M together with Alt.
    for (const MenuKey& key : {MenuKey{Qt::Key_F10, {}}, MenuKey{Qt::Key_M, Qt::AltModifier}}) {
        QTest::keyClick(Form().LList, key.key, key.modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form().PopupMenu->isVisible(); }, 2000));
        EXPECT_EQ(Form().PopupMenu->activeAction(), Form().PopupMenu->actions().first())
            << "opened by a key, the menu is walked by keys";
        // Closed again so that the next key has to open the menu itself and cannot pass on one
        // still showing.
        Form().PopupMenu->close();
    }
}

TEST_F(ControlHintsTest, AButtonReachedByTabShowsItsFocus) {
    QToolButton* button = Form().BVoteUp;
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << "a click leaves the focus where it was";
    // Taken before the button gets the focus; the picture afterwards has to differ, so that
    // someone using the keyboard can see where they are.
    const QImage without = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage(), without);
}

TEST_F(ControlHintsTest, TheMenuButtonsWordFitsItsButton) {
    auto* menu = qobject_cast<MenuButton*>(Form().BMenu);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->size(), QSize(26, 20));
    // Measured in the font the button uses for its word, which need not be the widget's own font.
    const QFontMetrics metrics(menu->WordFont());
    // The whole word with its umlaut dots, with the arrow below it.
    const QRect word = metrics.boundingRect(menu->text());
    // With a button of 26 by 20 the word may be 24 wide at most, and the font 16 high, as 4 are
    // kept for the arrow. The lower bound of 7 stops a fit reached by shrinking the font further
    // and further.
    EXPECT_LE(word.width(), menu->width() - 2);
    EXPECT_LE(metrics.height() + 4, menu->height());
    EXPECT_GE(metrics.height(), 7) << "still readable";
}

TEST_F(ControlHintsTest, LongInformationLinesWrapInsteadOfBeingCut) {
    const std::string name = kTitles.back().name;
    // An untagged file's title is its name without the extension.
    const int row = test::RowOf(state, name.substr(0, name.rfind('.')));
    ASSERT_GE(row, 0);
    Form().Player().ShowTitleInfo(row);
    Form().Player().FinishTitleReads();
    QApplication::processEvents();
    // Stays -1 if the file name is not found at all, so the check below fails then too.
    int lines = -1;
    for (QTextBlock block = Form().MInfo->document()->firstBlock(); block.isValid();
         block = block.next()) {
        // A block is a whole paragraph however often it wraps; the lines it takes on screen are
        // known only to its layout, which is why the events are processed first.
        if (block.text().contains(QString::fromStdString(name)))
            lines = block.layout()->lineCount();
    }
    EXPECT_GT(lines, 1) << "the file name goes on in the next line:\n"
                        << Form().MInfo->toPlainText().toStdString();
}

// Goes through the minimized state, from which the window has to return visible and with its
// earlier 500 by 300, not in some default size.
TEST_F(ControlHintsTest, RaisingTheWindowBringsItBackInTheSizeItHad) {
    Form().resize(500, 300);
    Form().showMinimized();
    QApplication::processEvents();
    Form().RaiseWindow();
    QApplication::processEvents();
    EXPECT_FALSE(Form().isMinimized());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Form().size(), QSize(500, 300));
}

// Shows what is given up first when space runs out: a trailing note, then the middle of the line,
// while the count of kept titles in brackets stays.
TEST(StatusLine, ATooLongLineIsCutBeforeTheNoteOfTheTitlesKept) {
    struct Case {
        int width;
        bool whole;
    };
    const QString text = QStringLiteral(" 1234 Titel, ca. 3 Tage 4 Stunden (12 aufbewahrt)");
    // 600 holds the whole line; at 220 and 150 it is shortened, but the bracketed count must still
    // end it and the result must fit the inner width.
    for (const Case c : {Case{600, true}, Case{220, false}, Case{150, false}}) {
        StatusLine line(nullptr);
        line.setText(text);
        line.resize(c.width, 19);
        const QString shown = line.ShownText();
        EXPECT_TRUE(shown.endsWith(" (12 aufbewahrt)")) << shown.toStdString();
        EXPECT_EQ(shown == text, c.whole) << shown.toStdString();
        EXPECT_LE(line.fontMetrics().horizontalAdvance(shown), line.contentsRect().width())
            << shown.toStdString();
    }
    // A note that follows (the guests' trouble) gives way before the count does.
    StatusLine guests(nullptr);
    guests.setText(text + QStringLiteral(" – Gäste-Abstimmung: Port 8080 ist belegt"));
    // The width is measured from the text itself, so in any font there is room for the line up to
    // "Gäste" and a little more, and the cut falls inside the trailing note.
    guests.resize(guests.fontMetrics().horizontalAdvance(text + QStringLiteral(" – Gäste")) + 4,
                  19);
    const QString shown = guests.ShownText();
    EXPECT_TRUE(shown.startsWith(text + QStringLiteral(" – "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();

    StatusLine plain(nullptr);
    plain.setText(QStringLiteral(" 1234 Titel, ca. 3 Tage 4 Stunden"));
    // Without a count in brackets nothing has to be kept at the end, so the line simply closes
    // with the ellipsis.
    plain.resize(80, 19);
    EXPECT_TRUE(plain.ShownText().endsWith(QStringLiteral("…"))) << plain.ShownText().toStdString();
}

} // namespace
} // namespace zarnu

// The title search, the window-wide keys and the popup menu in the real main
// window: what a match does to the selection, the focus and the information
// panel, what a miss shows, and that each key and entry runs its action once.
#include "ui/PlaylistForm.h"

#include "support/WindowTesting.h"
#include "ui/HeaderPanel.h"
#include "ui/SettingsForm.h"
#include "ui/TitleListModel.h"

#include <QAction>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zarnu {
namespace {

using test::ListTitle;
using Titles = std::vector<std::string>;

// Window titles as ModalCloser collects them in `titles`. kNoMatch is the title of the message
// box; its text goes to messages_ instead.
const std::string kAsk = "zarnu::Titel suchen";
const std::string kNoMatch = "Information";
const std::string kSettings = "zarnu::Einstellungen";

// Runs the real window on a small tone library. Tests press keys or trigger actions, Answering
// replies to the modal windows that follow, and the list of their titles tells what ran and in
// which order.
class SearchWindowTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        state.SortOrder = 0;
        test::StartSilentSound(state);
        form_ = std::make_unique<TPlaylistForm>(state);
        settings_ = std::make_unique<TSettingsForm>(state, *form_, form_.get());
        // The global has to point to this dialog: Answering recognises the settings window by
        // comparing with settings_.
        SettingsForm = settings_.get();
        form_->show();
        form_->activateWindow();
        // Shortcuts and focus need an active window. A fatal failure in SetUp also keeps the test
        // body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    void TearDown() override {
        // Reverse order of SetUp: the settings dialog was built on the main window, so it goes
        // first, and the sound and the library go once no window is left to use them.
        settings_.reset();
        form_.reset();
        test::StopSound(state);
        test::DropLibrary(state);
    }

    TPlaylistForm& form() { return *form_; }
    void Use(const std::vector<ListTitle>& titles) { test::UseToneLibrary(dir_, titles, *form_); }

    // Answers the modal windows: the search text goes into the input dialog,
    // the message box and the settings dialog are closed as a user would.
    test::ModalCloser Answering(std::string text) {
        // `text` is captured by value because the closure is used after Answering has returned.
        // Callers keep the returned object in a local while windows can open.
        return test::ModalCloser([this, text](QWidget* modal) {
            if (auto* ask = qobject_cast<QInputDialog*>(modal)) {
                // Read before the next line overwrites it: this is the text the dialog proposed.
                presets_.push_back(ask->textValue().toStdString());
                ask->findChild<QLineEdit*>()->setText(QString::fromStdString(text));
                test::PressButton(ask, "OK");
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages_.push_back(box->text().toStdString());
                test::PressButton(box, "OK");
            } else if (modal == settings_.get()) {
                // PressButton gets the button's text with its mnemonic sign.
                test::PressButton(modal, "A&bbrechen");
            }
        });
    }

    // Ctrl+F in a control (the list unless told), answered with text.
    Titles Search(const std::string& text, QWidget* from = nullptr) {
        // Made before the key press, because the dialog opens during it. The titles come back in
        // opening order: {kAsk} for a match, {kAsk, kNoMatch} for a miss.
        test::ModalCloser closer = Answering(text);
        from = from ? from : form_->LList;
        from->setFocus();
        QTest::keyClick(from, Qt::Key_F, Qt::ControlModifier);
        return closer.titles;
    }
    // F3 in whatever has the focus.
    Titles SearchAgain() {
        // The answer is of no use to F3, which asks for nothing; if an input dialog did open, its
        // title would show up in the result.
        test::ModalCloser closer = Answering("");
        // keyClick needs a widget, so the window itself takes the key when nothing in it has the
        // focus.
        QWidget* focus = form_->focusWidget() ? form_->focusWidget() : form_.get();
        QTest::keyClick(focus, Qt::Key_F3);
        return closer.titles;
    }

    fixtures::TempDir dir_;
    std::unique_ptr<TPlaylistForm> form_;
    std::unique_ptr<TSettingsForm> settings_;
    // Both lists grow over the whole test and are not cleared between searches, hence the use of
    // back() for the latest preset.
    std::vector<std::string> presets_;
    std::vector<std::string> messages_;
};

TEST_F(SearchWindowTest, OneTitleIsFoundByANewSearchButNotAgainFromItsOwnRow) {
    Use({{"Sommerregen.wav"}});
    // Typed in the information panel: the match takes the focus to the list.
    EXPECT_EQ(Search("REGEN", form().MInfo), Titles{kAsk});
    EXPECT_EQ(presets_, Titles{""});
    // The text is kept in lower case, whatever was typed.
    EXPECT_EQ(form().SearchText, "regen");
    EXPECT_EQ(form().SelectedRow(), 0);
    EXPECT_EQ(form().focusWidget(), form().LList);
    EXPECT_EQ(form().GInfo->title(), "Datei-Informationen");
    EXPECT_TRUE(form().MInfo->toPlainText().contains("Sommerregen.wav"));

    // A marker: a match would write "Datei-Informationen" here again, so finding "vorher"
    // afterwards proves that the panel was not refilled.
    form().GInfo->setTitle("vorher");
    // F3 goes on from the row after the selected one and does not come back to that row itself.
    // With a single title nothing is left to look at.
    EXPECT_EQ(SearchAgain(), Titles{kNoMatch});
    EXPECT_EQ(messages_, Titles{"Kein passender Titel gefunden!"});
    EXPECT_EQ(form().SelectedRow(), 0);
    EXPECT_EQ(form().GInfo->title(), "vorher");

    // The next search dialog shows the last text, lowered.
    Search("regen");
    EXPECT_EQ(presets_.back(), "regen");
}

TEST_F(SearchWindowTest, AMatchOnlyInTheLastRowIsFound) {
    // Five rows with the match in row 4, so a search that stops one row early would miss it.
    Use({{"a.wav"}, {"b.wav"}, {"c.wav"}, {"d.wav"}, {"e mit Ende.wav"}});
    EXPECT_EQ(Search("ende"), Titles{kAsk});
    EXPECT_EQ(form().SelectedRow(), 4);
    // The view's current row has to follow as well, since the arrow keys continue from there.
    EXPECT_EQ(form().LList->currentIndex().row(), 4);
}

TEST_F(SearchWindowTest, F3WithoutSelectionSearchesFromTheTopAndGoesRound) {
    Use({{"Lied eins.wav"}, {"Mitte.wav"}, {"Noch ein Lied.wav"}});
    // Set directly instead of through the dialog, which leaves no row selected. The three presses
    // then go from -1 to 0, past "Mitte" to 2, and round the end to 0.
    form().SearchText = "lied";
    ASSERT_EQ(form().SelectedRow(), -1);
    EXPECT_TRUE(SearchAgain().empty());
    EXPECT_EQ(form().SelectedRow(), 0);
    EXPECT_TRUE(SearchAgain().empty());
    EXPECT_EQ(form().SelectedRow(), 2);
    EXPECT_TRUE(SearchAgain().empty());
    EXPECT_EQ(form().SelectedRow(), 0);
}

TEST_F(SearchWindowTest, AMissLeavesSelectionFocusAndInformationAsTheyWere) {
    Use({{"eins.wav"}, {"zwei.wav"}, {"drei.wav"}});
    // An empty text counts as a miss; it does not match every title.
    for (const std::string text : {"", "vier"}) {
        SCOPED_TRACE(text);
        test::ClickRow(form(), 1);
        // Written after the click, so that selecting the row cannot replace the marker.
        form().GInfo->setTitle("vorher");
        EXPECT_EQ(Search(text, form().MInfo), (Titles{kAsk, kNoMatch}));
        EXPECT_EQ(form().SelectedRow(), 1);
        EXPECT_EQ(form().focusWidget(), form().MInfo);
        EXPECT_EQ(form().GInfo->title(), "vorher");
    }
    // An empty library: no message at all.
    Use({});
    // Only the input dialog opens here, where the same miss in a filled library adds kNoMatch.
    EXPECT_EQ(Search("eins"), Titles{kAsk});
    EXPECT_EQ(SearchAgain(), Titles{});
}

TEST_F(SearchWindowTest, AnyCaseFindsAnyCaseUmlautsIncluded) {
    // In display order: ÄRGER, Über den Wolken, über den wolken.
    Use({{"über den wolken.wav"}, {"Über den Wolken.wav"}, {"ÄRGER.wav"}});
    Search("DEN WOLKEN");
    EXPECT_EQ(test::SelectedTitle(form()), "Über den Wolken");
    // No window opened, so the second match came from the stored text without asking.
    EXPECT_TRUE(SearchAgain().empty());
    EXPECT_EQ(test::SelectedTitle(form()), "über den wolken");
    // Umlauts fold like the other letters.
    Search("ÜBER");
    // The selection stood on the last row, "über den wolken", yet a new search gives the upper
    // match first.
    EXPECT_EQ(test::SelectedTitle(form()), "Über den Wolken");
    EXPECT_TRUE(SearchAgain().empty());
    EXPECT_EQ(test::SelectedTitle(form()), "über den wolken");
    Search("ärger");
    EXPECT_EQ(test::SelectedTitle(form()), "ÄRGER");
}

TEST_F(SearchWindowTest, TheDisplayOrderDecidesWhichMatchComesFirst) {
    Use({{"Lied A.wav", -5, 5}, {"Lied B.wav", 3, 1}, {"Sonst.wav", 1, 1}});
    Search("lied");
    EXPECT_EQ(test::SelectedTitle(form()), "Lied A");
    QTest::mouseClick(form().HRating, Qt::LeftButton);
    // Makes sure that the click really put B above A; without that the second search would prove
    // nothing about the order.
    ASSERT_LT(test::RowOf(state, "Lied B"), test::RowOf(state, "Lied A"));
    Search("lied");
    EXPECT_EQ(test::SelectedTitle(form()), "Lied B");
}

TEST_F(SearchWindowTest, KeysWorkWhateverControlHasTheFocusOncePerPress) {
    Use({{"eins.wav"}, {"zwei.wav"}});
    // No title contains this word, so each search ends in the message and leaves the selection
    // alone.
    form().SearchText = "nirgends";
    // nullptr stands for no focused control; the keys then go to the window.
    QWidget* const controls[] = {form().LList, form().MInfo, nullptr};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control ? control->objectName().toStdString() : "no focus");
        if (control) {
            control->setFocus();
        } else if (QWidget* focus = form().focusWidget()) {
            focus->clearFocus();
        }
        QWidget* target = control ? control : form_.get();
        test::ModalCloser closer = Answering("nirgends");
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_F3, Qt::ShiftModifier);
        // Ctrl+F gives the first two, Ctrl+P the third and Shift+F3 the last. A key that ran twice
        // would add a title, one swallowed by the control would lack its own.
        EXPECT_EQ(closer.titles, (Titles{kAsk, kNoMatch, kSettings, kNoMatch}));
    }
}

TEST_F(SearchWindowTest, TheMenuEntriesRunTheirActions) {
    Use({{"eins.wav"}, {"zwei.wav"}});
    const QList<QAction*> entries = form().PopupMenu->actions();
    // Fatal, because the lines below index up to entries[11].
    ASSERT_EQ(entries.size(), 12);
    EXPECT_EQ(entries[0], form().MVoteUp);
    EXPECT_EQ(entries[1], form().MVoteDown);
    EXPECT_EQ(entries[2], form().MSkip);
    EXPECT_EQ(entries[3], form().MPause);
    EXPECT_TRUE(entries[4]->isSeparator());
    EXPECT_EQ(entries[5], form().MFind);
    EXPECT_EQ(entries[6], form().MFindNext);
    EXPECT_TRUE(entries[7]->isSeparator());
    EXPECT_EQ(entries[8], form().MSettings);
    EXPECT_EQ(entries[9], form().MRescan);
    EXPECT_EQ(entries[10], form().MGuests);
    EXPECT_EQ(entries[11], form().MQuit);
    // The keys are the window's: a shortcut of an entry would run it twice.
    for (QAction* entry : entries)
        EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();

    {
        test::ModalCloser closer = Answering("zwei");
        form().MFind->trigger();
        EXPECT_EQ(test::SelectedTitle(form()), "zwei");
        // "zwei" matches only the row now selected, so the next search ends in the message.
        form().MFindNext->trigger();
        form().MSettings->trigger();
        EXPECT_EQ(closer.titles, (Titles{kAsk, kNoMatch, kSettings}));
    }
    {
        // Opened from its button and chosen by its underlined letter.
        test::ModalCloser closer = Answering("eins");
        form().move(40, 30);
        QTest::mouseClick(form().BMenu, Qt::LeftButton);
        // The letter below is sent to the menu, so it has to be open.
        ASSERT_TRUE(form().PopupMenu->isVisible());
        QTest::keyClick(form().PopupMenu, Qt::Key_S);
        EXPECT_EQ(closer.titles, Titles{kAsk});
        EXPECT_EQ(test::SelectedTitle(form()), "eins");
        EXPECT_FALSE(form().PopupMenu->isVisible());
    }
    // Comes last, as it closes the window that the steps above need.
    form().MQuit->trigger();
    EXPECT_FALSE(form().isVisible());
}

} // namespace
} // namespace zarnu

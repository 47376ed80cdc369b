// The settings dialog on the offscreen platform, with a main window stand-in
// and the silent sound output.
#include "ui/SettingsForm.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "player/UserFolders.h"
#include "player/support/FakeSettingsHost.h"
#include "player/support/SettingsState.h"
#include "support/ModalHelper.h"
#include "ui/DirSelectForm.h"
#include "ui/WrappedText.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

using namespace zarnu;
using Calls = std::vector<std::string>;
using Folders = std::vector<std::string>;

namespace {

// Each test works the dialog with mouse and keys and then looks in three places: the settings in
// `state`, the calls the host recorded, and the written file. Opening fills the controls from the
// settings and the sound in use; OK carries them back, Cancel leaves all three places as they
// were.
class SettingsFormTest : public testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        // The form already exists at this point, as a member built before SetUp. That works
        // because it fills its controls on opening, so the settings only have to be there before
        // Open.
        test::UseSettings(state);
        test::FakeSettingsHost::StartSilentSound();
        // A path in the temporary folder where no file exists yet, so its mere existence later
        // shows that OK wrote it.
        form.SetConfigFile(config);
        // Takes the place of the real folder dialog. nextFolder is read at each call, so a test
        // sets it just before the click; the same value serves every click until it is changed.
        form.SetFolderChooser([this] { return nextFolder; });
    }
    void TearDown() override {
        test::DropTitles(state);
        FSOUND_Close();
    }

    void Open() {
        // show() and not exec(), so the test keeps control and can open the same form again. The
        // wait gives clicks and geometry checks a window that is really laid out.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void Ok() { QTest::mouseClick(form.BOK, Qt::LeftButton); }
    void Cancel() { QTest::mouseClick(form.BCancel, Qt::LeftButton); }
    void TypeRate(const QString& text) {
        // Selecting everything makes the typed text replace the present rate instead of adding to
        // it.
        form.CRate->lineEdit()->selectAll();
        QTest::keyClicks(form.CRate->lineEdit(), text);
    }
    void ClickRow(QListWidget* list, int row) {
        // The list has to be on the visible page to have rows to click. visualItemRect is in
        // viewport coordinates, which is why the click goes to the viewport and not to the list.
        form.Pager->setCurrentWidget(form.PDirs);
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static Folders Items(const QListWidget* list) {
        Folders items;
        for (int row = 0; row < list->count(); ++row) {
            items.push_back(list->item(row)->text().toStdString());
        }
        return items;
    }

    // The order of these members matters: `config` is made from `dir`, `host` refers to `state`,
    // and `form` to both. They are destroyed in reverse, so the form goes before what it uses.
    fixtures::TempDir dir;
    std::string config = dir.file("zarnu.ini");
    test::FakeSettingsHost host{state};
    std::optional<std::string> nextFolder;
    TSettingsForm form{state, host};
};

} // namespace

TEST_F(SettingsFormTest, LooksAsDesigned) {
    Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("zarnu::Einstellungen"));
    // The design width, or wider where the fonts in use need it.
    const int width = form.width();
    EXPECT_GE(width, 376);
    EXPECT_EQ(form.height(), 266);
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Pager->count(), 4);
    EXPECT_EQ(form.Pager->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(form.Pager->tabText(1), QStringLiteral("Playlist-Ordner"));
    EXPECT_EQ(form.Pager->tabText(2), QStringLiteral("Gäste"));
    EXPECT_EQ(form.Pager->tabText(3), QStringLiteral("Räume"));
    EXPECT_EQ(form.Pager->currentWidget(), form.PMisc);
    EXPECT_EQ(form.Pager->geometry(), QRect(4, 4, width - 8, 226));
    // Both buttons are placed from the right edge. At the design width of 376 Cancel starts at 217
    // and OK at 297, and OK ends at 372, 4 pixels from the edge like the pager.
    EXPECT_EQ(form.BCancel->geometry(), QRect(width - 159, 237, 75, 25));
    EXPECT_EQ(form.BOK->geometry(), QRect(width - 79, 237, 75, 25));
    EXPECT_EQ(form.BCancel->text(), QStringLiteral("A&bbrechen"));
    EXPECT_EQ(form.BOK->text(), QStringLiteral("O&K"));
    EXPECT_TRUE(form.BOK->font().bold());
    // With a default or auto-default button QDialog would choose a button for Enter by itself; the
    // dialog settles that key on its own, as the Enter tests further down show.
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    // Every control is there under its name.
    for (const char* name :
         {"LTitleTemplate", "ETitleTemplate", "LTitleExpl",  "LMaxVotings", "CMaxVotings",
          "LFadeout",       "CFadeout",       "LDevice",     "CDevice",     "LRate",
          "CRate",          "LOutput",        "COutput",     "PDInclude",   "LInclude",
          "DInclude",       "BAddInclude",    "BDelInclude", "PDSplitter",  "PDExclude",
          "LExclude",       "DExclude",       "BAddExclude", "BDelExclude", "CNormalize",
          "LCrossfade",     "CCrossfade"}) {
        // The object name is the contract here: findChild searches all pages, so a renamed control
        // is reported by the name it lacks.
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(form.CMaxVotings->minimum(), 1);
    EXPECT_EQ(form.CMaxVotings->maximum(), 99);
    EXPECT_FALSE(form.CMaxVotings->wrapping());
    ASSERT_NE(form.EMaxVotings, nullptr);
    EXPECT_EQ(form.EMaxVotings->text(), QStringLiteral("3"));
    EXPECT_EQ(form.CFadeout->count(), 3);
    EXPECT_EQ(form.CFadeout->itemText(2), QStringLiteral("optisch und akustisch"));
    EXPECT_TRUE(form.CRate->isEditable());
    EXPECT_FALSE(form.CDevice->isEditable());
    const QStringList outputs{
        "(automatisch)", "Dummy (kein Sound)",      "PulseAudio", "ALSA", "PipeWire",
        "OSS",           "Snapcast (mehrere Räume)"};
    // Fatal, so that the loop does not ask for items that are not there. The order matters too:
    // the output test further down picks its entries by position.
    ASSERT_EQ(form.COutput->count(), outputs.size());
    for (int i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(form.COutput->itemText(i), outputs[i]);
    }
    EXPECT_TRUE(form.LInclude->font().bold());
    EXPECT_EQ(form.LExclude->text(),
              QStringLiteral("Diese Verzeichnisse aus der Playlist ausschließen:"));
    EXPECT_EQ(form.BAddInclude->text(), QStringLiteral("Hinzufügen ..."));
    EXPECT_EQ(form.BDelExclude->text(), QStringLiteral("Entfernen"));
}

TEST_F(SettingsFormTest, FolderPageSplitsAtTheDesignHeight) {
    Open();
    form.Pager->setCurrentWidget(form.PDirs);
    EXPECT_EQ(form.PDSplitter->orientation(), Qt::Vertical);
    EXPECT_EQ(form.PDSplitter->handleWidth(), 4);
    // The upper panel is 20 pixels above the list, 73 of list and 4 below: 97.
    EXPECT_EQ(form.PDSplitter->sizes().at(0), 97);
    EXPECT_GE(form.PDSplitter->sizes().at(1), 73);
    EXPECT_EQ(form.PDInclude->minimumHeight(), 73);
    EXPECT_EQ(form.PDExclude->minimumHeight(), 73);
    // The page's width comes from the style; the list and the buttons keep
    // their distances to the panel's right edge.
    const int width = form.PDInclude->width();
    // The list ends 88 pixels before the panel's right edge; the buttons start at 83 and end at 4,
    // which leaves a gap of 5.
    EXPECT_EQ(form.DInclude->geometry(), QRect(4, 20, width - 92, 73));
    EXPECT_EQ(form.BAddInclude->geometry(), QRect(width - 83, 20, 79, 23));
    EXPECT_EQ(form.BDelInclude->geometry(), QRect(width - 83, 46, 79, 23));
    // The lower panel starts below the upper one and the 4 pixels of the handle.
    EXPECT_EQ(form.PDExclude->y(), 97 + 4);
    EXPECT_EQ(form.DInclude->visualItemRect(form.DInclude->item(0)).height(), 13);

    // Dragging the splitter down keeps the list filling its panel.
    form.PDSplitter->setSizes({120, form.PDSplitter->height() - 124});
    // The 20 pixels above and 4 below the list stay, so the list takes 96 of the 120.
    EXPECT_EQ(form.DInclude->height(), 120 - 24);
}

TEST_F(SettingsFormTest, OpeningFillsFromTheSettingsAndTheSoundInUse) {
    Open();
    EXPECT_EQ(Items(form.DInclude), state.IncludeDirs);
    EXPECT_EQ(Items(form.DExclude), state.ExcludeDirs);
    EXPECT_FALSE(form.BDelInclude->isEnabled());
    EXPECT_FALSE(form.BDelExclude->isEnabled());
    EXPECT_EQ(form.ETitleTemplate->text(), QStringLiteral("$artist - $title"));
    EXPECT_EQ(form.CMaxVotings->value(), 3);
    EXPECT_EQ(form.CFadeout->currentIndex(), 1);
    // What the sound library uses, not the stored settings.
    ASSERT_EQ(form.CDevice->count(), FSOUND_GetNumDrivers());
    EXPECT_EQ(form.CDevice->currentIndex(), FSOUND_GetDriver());
    EXPECT_EQ(form.CRate->currentText(), QStringLiteral("44100"));
    EXPECT_EQ(form.COutput->currentText(), QStringLiteral("Dummy (kein Sound)"));
    // Filling the controls must not count as an edit, or every OK would restart the sound or
    // rebuild the library.
    EXPECT_FALSE(form.SoundChanged);
    EXPECT_FALSE(form.RebuildNeeded);
}

TEST_F(SettingsFormTest, ClickingARowEnablesItsRemoveButton) {
    Open();
    ClickRow(form.DInclude, 1);
    EXPECT_TRUE(form.BDelInclude->isEnabled());
    EXPECT_FALSE(form.BDelExclude->isEnabled());
    QTest::mouseClick(form.BDelInclude, Qt::LeftButton);
    EXPECT_EQ(Items(form.DInclude), (Folders{"/music/a"}));
    // The flag is set at the deletion itself, before OK; the settings still hold the folder.
    EXPECT_TRUE(form.RebuildNeeded);
}

TEST_F(SettingsFormTest, OkWithoutEditsWritesTheFileOnly) {
    Open();
    Ok();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Without an edit there is nothing to rebuild or restart, yet the file is written all the
    // same.
    EXPECT_TRUE(host.calls.empty());
    ASSERT_TRUE(std::filesystem::exists(config));
    EXPECT_NE(fixtures::ReadBytes(config).find("/music/a/skip"), std::string::npos);
    // The controls showed other sound values than the stored ones.
    EXPECT_EQ(state.SoundDevice, "stored device");
    // The control showed 44100. Had OK copied the sound controls without a change, this would no
    // longer be 22050.
    EXPECT_EQ(state.SoundRate, 22050);
    EXPECT_EQ(state.SoundOutput, -1);
}

TEST_F(SettingsFormTest, TheLevellingSwitchHoldsAtOnceAndIsKept) {
    Open();
    EXPECT_EQ(form.CNormalize->text(), QStringLiteral("Lautstärke angleichen"));
    EXPECT_TRUE(form.CNormalize->isChecked());
    // Aimed at the box at the left end, since a check box reacts to clicks on its box and label
    // and not on the empty space beside them.
    QTest::mouseClick(form.CNormalize, Qt::LeftButton, {},
                      QPoint(6, form.CNormalize->height() / 2));
    Ok();
    EXPECT_FALSE(state.Normalize);
    // The title that plays follows before the dialog is gone.
    EXPECT_EQ(host.calls, (Calls{"ApplyLevelling 0"}));
    EXPECT_NE(fixtures::ReadBytes(config).find("Normalize=0"), std::string::npos);
    // Opened once more to show that the switch is filled from the settings just stored.
    form.show();
    EXPECT_FALSE(form.CNormalize->isChecked());
}

TEST_F(SettingsFormTest, TheCrossfadeIsTypedInSeconds) {
    Open();
    EXPECT_EQ(form.LCrossfade->text(), QStringLiteral("Überblenden:"));
    EXPECT_EQ(form.CCrossfade->text(), QStringLiteral("0 s"));
    struct Case {
        const char* typed;
        std::int32_t kept;
    };
    // Zero comes last on purpose: after 10 it is a real change, while at the start it would equal
    // the value already there.
    for (const Case c : {Case{"4", 4}, Case{"10", 10}, Case{"0", 0}}) {
        form.show();
        // QSpinBox gives no public access to its edit, so it is looked up as a child. Selecting
        // all of it takes in the suffix, which is why " s" is typed again.
        auto* edit = form.CCrossfade->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed) + QStringLiteral(" s"));
        Ok();
        EXPECT_EQ(state.Crossfade, c.kept) << c.typed;
        EXPECT_NE(fixtures::ReadBytes(config).find("Crossfade=" + std::to_string(c.kept)),
                  std::string::npos)
            << c.typed;
    }
    // The value needs no work from the host, neither a restart of the sound nor a rebuild.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsFormTest, TemplateEditedBackIsNoChange) {
    Open();
    form.ETitleTemplate->selectAll();
    // The text differs for a moment only. What counts is the template at OK, compared with the
    // stored one, not that it was touched in between.
    QTest::keyClicks(form.ETitleTemplate, "$title");
    form.ETitleTemplate->selectAll();
    QTest::keyClicks(form.ETitleTemplate, "$artist - $title");
    Ok();
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsFormTest, ChangedTemplateRebuilds) {
    Open();
    QTest::keyClicks(form.ETitleTemplate, " $year");
    Ok();
    EXPECT_EQ(state.TitleTemplate, "$artist - $title $year");
    // The order is part of the check: the next title can only be chosen from the rebuilt library.
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext"}));
}

TEST_F(SettingsFormTest, AddingThenCancellingChangesNothing) {
    Open();
    nextFolder = "/music/new";
    QTest::mouseClick(form.BAddInclude, Qt::LeftButton);
    QTest::mouseClick(form.BAddExclude, Qt::LeftButton);
    EXPECT_EQ(Items(form.DInclude), (Folders{"/music/a", "/music/b", "/music/new"}));
    EXPECT_EQ(Items(form.DExclude), (Folders{"/music/a/skip", "/music/new"}));
    // Still set while the dialog is open; Cancel then has to drop the lists and this flag
    // together.
    EXPECT_TRUE(form.RebuildNeeded);
    Cancel();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(state.IncludeDirs, (Folders{"/music/a", "/music/b"}));
    EXPECT_EQ(state.ExcludeDirs, (Folders{"/music/a/skip"}));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(config));

    // The same form object again, so anything left over from the cancelled round would show here.
    Open();
    EXPECT_EQ(Items(form.DInclude), (Folders{"/music/a", "/music/b"}));
    EXPECT_FALSE(form.RebuildNeeded);
}

TEST_F(SettingsFormTest, AddedFolderIsWrittenAsTheWalkWritesPaths) {
    struct Case {
        const char* chosen;
        const char* added;
    };
    // Repeated and trailing slashes and "." steps go, while the root stays "/". The ".." step is
    // kept: if x is a link, its parent is another folder than the text suggests, so cutting "x/.."
    // could name the wrong one.
    const Case cases[] = {{"/music/new/", "/music/new"},
                          {"/music/new", "/music/new"},
                          {"/", "/"},
                          {"/music//", "/music"},
                          {"/music/./new//", "/music/new"},
                          {"/music/x/../new", "/music/x/../new"}};
    for (const Case& c : cases) {
        Open();
        nextFolder = c.chosen;
        QTest::mouseClick(form.BAddInclude, Qt::LeftButton);
        // Rows 0 and 1 come from the settings, so the added folder is row 2. That holds in each
        // round because Cancel discards it again.
        EXPECT_EQ(form.DInclude->item(2)->text().toStdString(), c.added) << c.chosen;
        Cancel();
    }
}

TEST_F(SettingsFormTest, AFolderAlreadyInTheListIsRefusedWithANotice) {
    // The include list compares exactly, the exclude list ignoring case, both
    // in the walk's spelling; a folder inside a listed one may be added.
    struct Case {
        bool exclude;
        const char* chosen;
        bool refused;
    };
    // "/music//a/." becomes "/music/a" and is refused as listed. "/Music/b" differs from
    // "/music/b" in case, which the include list tells apart; "/MUSIC/A/Skip/" loses its slash and
    // equals "/music/a/skip" for the exclude list.
    const Case cases[] = {{false, "/music/b", true},          {false, "/music/b/", true},
                          {false, "/music//a/.", true},       {false, "/Music/b", false},
                          {false, "/music/a/stick", false},   {true, "/MUSIC/A/Skip/", true},
                          {true, "/music/a/skip/more", false}};
    for (const Case& c : cases) {
        Open();
        // The watcher outlives the case when no notice comes; it then ends
        // at the next modal window without touching it.
        auto notice = std::make_shared<QString>();
        // Shared with the callback instead of captured by reference, because this round's locals
        // are gone when a late watcher runs.
        auto watching = std::make_shared<bool>(true);
        // The callback answers true when it is done and false to keep waiting for another modal
        // window. It is set up before the click, as the notice blocks inside it.
        test::WhenModalOpens([notice, watching](QWidget* modal) {
            if (!*watching) {
                return true;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                return false;
            }
            *notice = box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        QListWidget* list = c.exclude ? form.DExclude : form.DInclude;
        const Folders before = Items(list);
        nextFolder = c.chosen;
        QTest::mouseClick(c.exclude ? form.BAddExclude : form.BAddInclude, Qt::LeftButton);
        *watching = false;
        if (c.refused) {
            EXPECT_EQ(notice->toStdString(), "Der Ordner ist schon in der Liste.") << c.chosen;
            EXPECT_EQ(Items(list), before) << c.chosen;
            // A refused folder changed nothing, so it must not cause a rebuild either.
            EXPECT_FALSE(form.RebuildNeeded) << c.chosen;
        } else {
            EXPECT_TRUE(notice->isEmpty()) << c.chosen;
            EXPECT_EQ(Items(list).size(), before.size() + 1) << c.chosen;
            EXPECT_TRUE(form.RebuildNeeded) << c.chosen;
        }
        Cancel();
    }
}

TEST_F(SettingsFormTest, NothingChosenAddsNothing) {
    Open();
    nextFolder = std::nullopt; // cancelled
    QTest::mouseClick(form.BAddInclude, Qt::LeftButton);
    nextFolder = ""; // taken over with no folder selected
    QTest::mouseClick(form.BAddExclude, Qt::LeftButton);
    EXPECT_EQ(form.DInclude->count(), 2);
    EXPECT_EQ(form.DExclude->count(), 1);
    EXPECT_FALSE(form.RebuildNeeded);
    Ok();
    // Neither an absent nor an empty choice may reach the lists; an empty entry would otherwise be
    // stored and set off a rebuild.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(state.ExcludeDirs, (Folders{"/music/a/skip"}));
}

TEST_F(SettingsFormTest, RemovingAndAddingTheSameFolderRebuilds) {
    Open();
    ClickRow(form.DInclude, 1);
    QTest::mouseClick(form.BDelInclude, Qt::LeftButton);
    nextFolder = "/music/b";
    QTest::mouseClick(form.BAddInclude, Qt::LeftButton);
    Ok();
    EXPECT_EQ(state.IncludeDirs, (Folders{"/music/a", "/music/b"}));
    // The list ends up equal to the stored one and the library is rebuilt nevertheless: the flag
    // set by the removal is not taken back. The title template behaves the other way and is
    // compared at OK.
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext"}));
}

TEST_F(SettingsFormTest, TypedRatesAreCheckedOnOk) {
    struct Case {
        const char* typed;
        std::int32_t stored;
    };
    // 8000 and 65536 are taken as typed; 96000 and a text that is no number both become 44100.
    for (const Case& c :
         {Case{"96000", 44100}, Case{"schnell", 44100}, Case{"8000", 8000}, Case{"65536", 65536}}) {
        // Set back in each round to a rate that no case expects, so 44100 proves a fallback and
        // not merely an untouched setting. The calls are cleared for the same reason.
        state.SoundRate = 22050;
        host.calls.clear();
        Open();
        TypeRate(QString::fromLatin1(c.typed));
        EXPECT_TRUE(form.SoundChanged);
        Ok();
        EXPECT_EQ(state.SoundRate, c.stored) << c.typed;
        EXPECT_EQ(host.calls, (Calls{"InitSound"})) << c.typed;
    }
}

TEST_F(SettingsFormTest, ChosenOutputSystemStoresItsCode) {
    struct Case {
        std::vector<Qt::Key> keys;
        int code;
    };
    // OSS is the last local output, above the rooms' one.
    for (const Case& c : {Case{{Qt::Key_Home}, -1}, Case{{Qt::Key_End, Qt::Key_Up}, 7}}) {
        // A value neither case expects, so a match afterwards means that OK stored it.
        state.SoundOutput = 99;
        Open();
        form.COutput->setFocus();
        for (const Qt::Key key : c.keys)
            QTest::keyClick(form.COutput, key);
        EXPECT_TRUE(form.SoundChanged);
        Ok();
        EXPECT_EQ(state.SoundOutput, c.code);
        // The whole sound state is taken from the controls once one changed.
        EXPECT_EQ(state.SoundRate, 44100);
        EXPECT_EQ(state.SoundDevice, form.CDevice->currentText().toStdString());
    }
}

TEST_F(SettingsFormTest, SoundChangeWithEmptyLibraryStartsNoTitle) {
    test::UseTitles(state, 0);
    Open();
    TypeRate("48000");
    Ok();
    // The sound is started anew, but with no titles there is none to take up again.
    EXPECT_EQ(host.calls, (Calls{"InitSound"}));
    EXPECT_EQ(state.SoundRate, 48000);
}

TEST_F(SettingsFormTest, RemovingEveryFolderEmptiesTheLibrary) {
    test::UseTitles(state, 3);
    state.CurItem = state.MainPlaylist->GetItem(1);
    // The host's hooks play the main window's part. CurItem is cleared first, since it points into
    // the playlist that the next line destroys.
    host.onRebuild = [this] {
        state.CurItem = nullptr;
        state.MainPlaylist = std::make_unique<TPlaylist>();
    };
    // Takes a title only if there is one, so with the emptied playlist CurItem stays null.
    host.onPlayNext = [this] {
        if (state.MainPlaylist->Count() > 0) {
            state.CurItem = state.MainPlaylist->GetItem(0);
        }
    };
    Open();
    // Row 0 both times, as the second folder moves up. It has to be clicked again because a
    // deletion leaves no row selected.
    for (int folder = 0; folder < 2; ++folder) {
        ClickRow(form.DInclude, 0);
        QTest::mouseClick(form.BDelInclude, Qt::LeftButton);
    }
    EXPECT_EQ(form.DInclude->count(), 0);
    Ok();
    EXPECT_TRUE(state.IncludeDirs.empty());
    // PlayNext is asked for even when the library is empty; coping with that is left to the host.
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext"}));
    EXPECT_EQ(state.MainPlaylist->Count(), 0);
    EXPECT_EQ(state.CurItem, nullptr);
}

TEST_F(SettingsFormTest, SoundChangeWhilePausedRestartsTheCurrentTitle) {
    test::UseTitles(state, 3);
    state.CurItem = state.MainPlaylist->GetItem(2);
    state.Paused = true;
    state.PausePos = 5000;
    Open();
    TypeRate("32000");
    Ok();
    // The sound comes first, then the title by its index in the playlist: GetItem(2) was current,
    // so "PlayTitle 2".
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 2"}));
    // Reopening the title unstarted is the window's part: the pause stays.
    EXPECT_TRUE(state.Paused);
    EXPECT_EQ(state.PausePos, 5000);
}

TEST_F(SettingsFormTest, FailedWriteShowsTheErrorAfterTheSoundIsBack) {
    test::UseTitles(state, 2);
    state.CurItem = state.MainPlaylist->GetItem(1);
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const std::string unwritable = dir.file("missing/zarnu.ini");
    form.SetConfigFile(unwritable);
    QString message;
    Calls callsWhileShown;
    // Set up before OK, because the message box blocks inside that click.
    test::WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            return false;
        }
        message = box->text();
        // A copy taken while the message is up. Looking at the calls after Ok() would not tell
        // whether the sound was back before or after the message.
        callsWhileShown = host.calls;
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    Open();
    TypeRate("24000");
    Ok();
    EXPECT_TRUE(message.contains(QString::fromStdString(unwritable))) << message.toStdString();
    EXPECT_EQ(callsWhileShown, (Calls{"InitSound", "PlayTitle 1"}));
    // The failed write does not undo the OK: the dialog closes as accepted and the new rate holds.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(state.SoundRate, 24000); // held in memory
}

TEST_F(SettingsFormTest, EnterIsOkFromEveryControlAndEscapeCancels) {
    form.Pager->setCurrentWidget(form.PMisc);
    // Each control that takes the focus, on its page.
    struct Control {
        QWidget* widget;
        QWidget* page;
    };
    const auto controls = [this] {
        return std::vector<Control>{
            {form.ETitleTemplate, form.PMisc}, {form.EMaxVotings, form.PMisc},
            {form.CFadeout, form.PMisc},       {form.CRate->lineEdit(), form.PMisc},
            {form.COutput, form.PMisc},        {form.DInclude, form.PDirs},
            {form.CGuestVoting, form.PGuests}, {form.EGuestHost, form.PGuests}};
    };
    for (std::size_t i = 0; i < controls().size(); ++i) {
        // Return and the keypad's Enter are different keys in Qt and both have to work.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // An earlier round with Enter stored the changed template and wrote the file; both go
            // back, so each round starts alike.
            test::UseSettings(state);
            std::filesystem::remove(config);
            Open();
            // Without its page in front the control is hidden and cannot take the focus.
            form.Pager->setCurrentWidget(controls()[i].page);
            QWidget* control = controls()[i].widget;
            control->setFocus();
            SCOPED_TRACE(control->objectName().toStdString() + " " + std::to_string(key));
            // Typed straight into the template whichever control has the focus. The change makes
            // OK and Cancel tell apart: "$titlex" is stored after Enter, "$title" stays after
            // Escape.
            QTest::keyClicks(form.ETitleTemplate, "x");
            QTest::keyClick(control, key);
            EXPECT_FALSE(form.isVisible());
            const bool ok = key != Qt::Key_Escape;
            EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(std::filesystem::exists(config), ok);
            EXPECT_EQ(state.TitleTemplate, ok ? "$artist - $titlex" : "$artist - $title");
        }
    }
}

TEST_F(SettingsFormTest, EnterOnAFocusedButtonPressesThatButton) {
    Open();
    form.Pager->setCurrentWidget(form.PDirs);
    nextFolder = "/srv/neu";
    form.BAddInclude->setFocus();
    // The focused button gets the key, not OK: the dialog stays open and the folder is added.
    QTest::keyClick(form.BAddInclude, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Items(form.DInclude).back(), "/srv/neu");
    form.BCancel->setFocus();
    // Enter on Cancel rejects, although Enter elsewhere accepts.
    QTest::keyClick(form.BCancel, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(SettingsFormTest, CloseBoxCancels) {
    Open();
    QTest::keyClicks(form.ETitleTemplate, "x");
    // close() is what the window's close box calls; it has to end like Cancel, with the edit
    // dropped and no file.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(state.TitleTemplate, "$artist - $title");
    EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(SettingsFormTest, PageAndSplitterStayBetweenOpenings) {
    Open();
    form.Pager->setCurrentWidget(form.PDirs);
    // The second size leaves out the 110 and the handle's 4 pixels.
    form.PDSplitter->setSizes({110, form.PDSplitter->height() - 114});
    Cancel();
    Open();
    // Unlike the lists and flags, which are filled anew at each opening, the page and the splitter
    // keep their state in the form, even after Cancel.
    EXPECT_EQ(form.Pager->currentWidget(), form.PDirs);
    EXPECT_EQ(form.PDSplitter->sizes().at(0), 110);
}

TEST_F(SettingsFormTest, RealChooserAddsItsFolderAndIsKept) {
    const std::filesystem::path picked = std::filesystem::path(dir.path()) / "picked";
    // The folder has to exist on disk, as the chooser's tree shows real folders.
    std::filesystem::create_directory(picked);
    // No user folder settings: the chooser starts at the home folder.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // A second form without SetFolderChooser, so it uses its own folder dialog.
    TSettingsForm real{state, host};
    real.SetConfigFile(config);
    real.show();
    // The chooser is made at the first use, not with the form.
    EXPECT_EQ(real.DirSelectForm(), nullptr);

    TDirSelectForm* seen = nullptr;
    test::WhenModalOpens([&](QWidget* modal) {
        seen = qobject_cast<TDirSelectForm*>(modal);
        // Some other window is open: false keeps the watcher waiting for the chooser.
        if (seen == nullptr) {
            return false;
        }
        EXPECT_EQ(seen->TreePath(), HomeFolder());
        seen->SetTreePath(picked.string());
        seen->BOK->click();
        return true;
    });
    // Returns once the callback has closed the chooser, so `seen` and the new row can be checked
    // right after it.
    QTest::mouseClick(real.BAddInclude, Qt::LeftButton);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(real.DirSelectForm(), seen);
    EXPECT_EQ(real.DInclude->item(2)->text().toStdString(), picked.string());

    std::string kept;
    test::WhenModalOpens([&](QWidget* modal) {
        auto* chooser = qobject_cast<TDirSelectForm*>(modal);
        if (chooser == nullptr) {
            return false;
        }
        // Read before anything is chosen: the second opening starts at the folder picked last,
        // although the other list's button opened it.
        kept = chooser->TreePath();
        chooser->BCancel->click();
        return true;
    });
    QTest::mouseClick(real.BAddExclude, Qt::LeftButton);
    EXPECT_EQ(kept, picked.string());
    EXPECT_EQ(real.DirSelectForm(), seen);
    // The chooser was cancelled, so only the folder from the settings is there.
    EXPECT_EQ(real.DExclude->count(), 1);
    real.close();
}

TEST_F(SettingsFormTest, ADeletionLeavesNoRowSelected) {
    Open();
    ClickRow(form.DInclude, 0);
    QTest::mouseClick(form.BDelInclude, Qt::LeftButton);
    ASSERT_EQ(Items(form.DInclude), (Folders{"/music/b"}));
    // Qt moves the current row to a neighbour when the current one goes, so an empty selection is
    // the dialog's own doing.
    EXPECT_TRUE(form.DInclude->selectedItems().isEmpty());
    // A second press has nothing to delete: the next row was not picked.
    QTest::mouseClick(form.BDelInclude, Qt::LeftButton);
    EXPECT_EQ(Items(form.DInclude), (Folders{"/music/b"}));
    EXPECT_FALSE(form.BDelInclude->isEnabled());
}

namespace {

// What of a control's own text does not fit into the room its control gives
// it, with the fonts the program registers: empty when all of it shows.
std::vector<std::string> CutTexts(const QWidget& dialog) {
    std::vector<std::string> cut;
    const auto check = [&](const QWidget* control, const QString& text, int room) {
        const int needed = control->fontMetrics().horizontalAdvance(text);
        // isVisibleTo leaves out controls on pages that are not in front, so a test has to bring
        // up each page it wants measured. A text exactly as wide as its room counts as fitting.
        if (control->isVisibleTo(&dialog) && needed > room) {
            cut.push_back(control->objectName().toStdString() + " \"" + text.toStdString() +
                          "\" needs " + std::to_string(needed) + " has " + std::to_string(room));
        }
    };
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        check(label, label->text(), label->contentsRect().width());
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        // Asks the style for the space inside frame and padding, as the button's full width would
        // let a cut text pass.
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The mnemonic sign is not drawn, so it takes no width. The removal works on a copy of the
        // text.
        check(button, QString(button->text()).remove('&'), room.width());
    }
    for (const QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // initFrom fills only what all widgets share; whether the box is editable has to be added,
        // as the style may place the field differently.
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        // The label is drawn a little inside the field; an edit keeps room
        // for its margins and the cursor.
        const int room =
            combo->isEditable() ? combo->lineEdit()->contentsRect().width() - 5 : field.width() - 4;
        // Checks every entry and not just the one shown, since the user can choose any of them.
        for (int i = 0; i < combo->count(); ++i)
            check(combo, combo->itemText(i), room);
    }
    for (const QSpinBox* spin : dialog.findChildren<QSpinBox*>()) {
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        const QRect room = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                         QStyle::SC_SpinBoxEditField, spin);
        // The largest value stands for the others, being the widest in digits: "99" for the votes.
        check(spin, QString::number(spin->maximum()), room.width());
    }
    return cut;
}

} // namespace

TEST_F(SettingsFormTest, EveryTextShowsWholeWithTheRegisteredFonts) {
    Open();
    // Some controls settle their size a moment after they show.
    QTest::qWait(100);
    const int deviceWidth = form.CDevice->width();
    // Compared with an empty list instead of asking empty(), so that a failure prints each cut
    // text with the width it needs and has.
    EXPECT_EQ(CutTexts(form), std::vector<std::string>{});
    form.Pager->setCurrentWidget(form.PDirs);
    EXPECT_EQ(CutTexts(form), std::vector<std::string>{});

    // A sound device with a long name, as a sound server reports its default.
    form.Pager->setCurrentWidget(form.PMisc);
    form.CDevice->addItem(QStringLiteral("System audio output device"));
    // Lays the page out again for the new entry; the dialog may grow in width for it, but not in
    // height.
    form.PlaceMiscPage();
    EXPECT_EQ(CutTexts(form), std::vector<std::string>{});
    EXPECT_EQ(form.height(), 266);
    // Where the dialog grew, its buttons keep to its bottom-right corner.
    EXPECT_EQ(form.BOK->geometry(), QRect(form.width() - 79, 237, 75, 25));
    EXPECT_GE(form.CDevice->width(), deviceWidth);

    // Texts that fit keep the design size and places.
    QFont small = form.font();
    small.setPixelSize(8);
    form.setFont(small);
    // The long name has to go as well, or it would still ask for room. With the small font and no
    // device the dialog is back at 376, so the layout shrinks as well as grows.
    form.CDevice->clear();
    form.PlaceMiscPage();
    EXPECT_EQ(form.size(), QSize(376, 266));
    EXPECT_EQ(form.CRate->geometry().size(), QSize(53, 21));
    EXPECT_EQ(form.LMaxVotings->geometry().size(), QSize(286, 13));
}

TEST_F(SettingsFormTest, TheGuestsPageShowsTheWholeAddress) {
    Open();
    form.Pager->setCurrentWidget(form.PGuests);
    form.EGuestHost->setText(QStringLiteral("wohnzimmer-rechner-im-keller.fritz.box"));
    // Delivers the layout events still waiting, so the height read below belongs to the new text.
    QApplication::processEvents();
    const QString address = form.LGuestAddress->text();
    EXPECT_TRUE(address.contains(QStringLiteral("wohnzimmer-rechner-im-keller.fritz.box")))
        << address.toStdString();
    // Every line of the wrapped address has room in the control.
    const int lines =
        static_cast<int>(form.LGuestAddress->document()->documentLayout()->documentSize().height());
    // Makes sure that the address really wrapped; with a single line the height check below would
    // say little.
    EXPECT_GT(lines, 1) << "too long for one line: " << address.toStdString();
    // The document's height is counted in lines here, so it is multiplied by the line spacing: 2
    // lines of 13 pixels would need 26.
    EXPECT_GE(form.LGuestAddress->height(),
              lines * form.LGuestAddress->fontMetrics().lineSpacing());
    EXPECT_LE(form.LGuestAddress->geometry().right(), form.PGuests->width());
}

TEST_F(SettingsFormTest, TheFolderChooserShowsItsTextsWhole) {
    TDirSelectForm chooser;
    chooser.show();
    // Measured only once the window is up, when its controls have their final places.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    EXPECT_EQ(CutTexts(chooser), std::vector<std::string>{});
}

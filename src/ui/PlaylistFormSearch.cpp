// The main window's popup menu, its window-wide keys and the title search.
#include "ui/PlaylistForm.h"

#include "common/JukeboxState.h"
#include "player/TitleSearch.h"
#include "ui/SearchDialogs.h"
#include "ui/SettingsForm.h"
#include "ui/TitleListModel.h"
#include "ui/WindowKeys.h"

#include <QAction>
#include <QListView>

namespace zarnu {

// Menu entries and window keys end in the same handlers, so both routes behave alike.
// BuildControls must have run first, since connect needs the actions it creates.
void TPlaylistForm::ConnectMenuAndKeys() {
    // The entries only show their keys: WindowKeys runs them, once per press.
    connect(MFind, &QAction::triggered, this, [this] { FindTitle(); });
    connect(MFindNext, &QAction::triggered, this, [this] { FindNext(); });
    connect(MSettings, &QAction::triggered, this, [this] { MSettingsClick(); });
    connect(MRescan, &QAction::triggered, this, [this] { MRescanClick(); });
    connect(MGuests, &QAction::triggered, this, [this] { MGuestsClick(); });
    connect(MQuit, &QAction::triggered, this, [this] { close(); });

    // The handler is told which button is meant by its pointer; BuildControls gave these buttons
    // the Tag values 1, -1 and 0.
    connect(MVoteUp, &QAction::triggered, this, [this] { BVoteClick(BVoteUp); });
    connect(MVoteDown, &QAction::triggered, this, [this] { BVoteClick(BVoteDown); });
    connect(MSkip, &QAction::triggered, this, [this] { BVoteClick(BSkip); });
    connect(MPause, &QAction::triggered, this, [this] { BPauseClick(); });

    Keys = new WindowKeys(this);
    connect(Keys, &WindowKeys::voteUp, this, [this] { BVoteClick(BVoteUp); });
    connect(Keys, &WindowKeys::voteDown, this, [this] { BVoteClick(BVoteDown); });
    connect(Keys, &WindowKeys::skip, this, [this] { BVoteClick(BSkip); });
    connect(Keys, &WindowKeys::pause, this, [this] { BPauseClick(); });
    connect(Keys, &WindowKeys::openMenu, this, [this] { MenuByKey(); });
    connect(Keys, &WindowKeys::findTitle, this, [this] { FindTitle(); });
    connect(Keys, &WindowKeys::findNext, this, [this] { FindNext(); });
    connect(Keys, &WindowKeys::volumeUp, this, [this] { player_.StepVolume(+1); });
    connect(Keys, &WindowKeys::volumeDown, this, [this] { player_.StepVolume(-1); });
    // With no folder set the welcome text names the folder page for this key.
    connect(Keys, &WindowKeys::showSettings, this, [this] {
        if (state_.IncludeDirs.empty())
            OpenFolderSettings();
        else
            MSettingsClick();
    });
}

void TPlaylistForm::MSettingsClick() {
    // Its result does not matter here: "O&K" has done its work when it returns.
    if (SettingsForm)
        SettingsForm->exec();
}

void TPlaylistForm::FindTitle() {
    // No value means the search stops here and SearchText stays as it was, so a later FindNext
    // still uses the previous text.
    const std::optional<QString> text = AskSearchText(this, QString::fromStdString(SearchText));
    if (!text)
        return;
    // Kept in lowered form, which is also what the next dialog is handed as its text.
    SearchText = LowerAsciiAZ(text->toStdString());
    // -1 is also what SelectedRow returns without a selection, so FindNext with nothing selected
    // searches just like a new search.
    FindFrom(-1);
}

// Continues from the selected row, not from a remembered match: picking another row moves the
// starting point.
void TPlaylistForm::FindNext() {
    FindFrom(SelectedRow());
}

void TPlaylistForm::FindFrom(std::int32_t startRow) {
    // The qualifier is needed: inside the class the plain name finds this one-argument member, not
    // the free function.
    const FindResult result = zarnu::FindFrom(state_, startRow, SearchText);
    switch (result.kind) {
    case FindResult::Kind::EmptyLibrary:
        break;
    case FindResult::Kind::NotFound:
        ShowNoMatch(this);
        break;
    case FindResult::Kind::Found:
        // The row must be selected before LListClick, which reads it back through SelectedRow.
        SelectRow(result.row);
        LList->setFocus(Qt::OtherFocusReason);
        // Called by hand because a selection made by the program is kept from triggering it
        // through selectingRow_.
        LListClick();
        break;
    }
}

} // namespace zarnu

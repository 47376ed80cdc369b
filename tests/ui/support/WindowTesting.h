// The real main window over a library of generated tones: the titles are the
// tones' file names, as reading a file without tags makes them, so a click on
// a row leaves its title as it was. Plus a closer for the modal windows that
// the window's handlers open, and mouse helpers for the title list.
#pragma once

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "library/Playlist.h"
#include "player/support/PlayerTesting.h"
#include "player/support/TitleLibrary.h"
#include "ui/PlaylistForm.h"
#include "ui/TitleListModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for the window's texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zarnu::test {

struct ListTitle {
    std::string name; // file name and title, with its ".wav"
    std::int32_t rating = NotRated;
    std::int32_t plays = 0;
};

// MainPlaylist := one short tone per entry in dir, rated as given; the window's
// list gets its rows, ViewOrder follows the sort order in force.
inline void UseToneLibrary(const fixtures::TempDir& dir, const std::vector<ListTitle>& titles,
                           TPlaylistForm& form) {
    JukeboxState& state = form.Jukebox();
    auto list = std::make_unique<TPlaylist>();
    for (const ListTitle& title : titles) {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Wav;
        spec.seconds = 0.3;
        spec.channels = 1;
        spec.sampleRate = 8000;
        TPlaylistItem item;
        InitItem(item);
        item.FileName = dir.file(title.name);
        EXPECT_TRUE(fixtures::WriteTone(item.FileName, spec)) << item.FileName;
        // Titled as the scan titles an untagged file: its name without the extension.
        item.Title = std::filesystem::path(title.name).stem().string();
        item.Length = 300;
        item.Rating = title.rating;
        item.Plays = title.plays;
        UpdateItemTexts(item);
        list->AddItem(item);
    }
    state.CurItem = nullptr;
    state.MainPlaylist = std::move(list);
    SetSortOrder(state, state.SortOrder);
    form.LListRows->ResetRows(state.MainPlaylist->Count());
}

// The row that shows a title, by its name; -1 when none does.
inline int RowOf(const JukeboxState& state, const std::string& name) {
    for (std::size_t row = 0; row < state.ViewOrder.size(); ++row) {
        if (state.MainPlaylist->GetItem(state.ViewOrder[row])->Title == name)
            return static_cast<int>(row);
    }
    return -1;
}

// The title shown in the selected row, empty when none is selected.
inline std::string SelectedTitle(const TPlaylistForm& form) {
    const JukeboxState& state = form.Jukebox();
    const std::int32_t row = form.SelectedRow();
    return row < 0 ? std::string() : state.MainPlaylist->GetItem(state.ViewOrder[row])->Title;
}

inline QPoint RowCenter(const TPlaylistForm& form, int row) {
    return form.LList->visualRect(form.LListRows->index(row)).center();
}

inline void ClickRow(TPlaylistForm& form, int row) {
    QTest::mouseClick(form.LList->viewport(), Qt::LeftButton, {}, RowCenter(form, row));
}

// A double click as the window system delivers it: press, release, then the
// double-click event in place of the second press, and its release.
inline void DoubleClickAt(TPlaylistForm& form, QPoint pos) {
    QWidget* viewport = form.LList->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
}

// Clicks the visible button of a dialog that shows this text.
inline bool PressButton(QWidget* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == text) {
            button->click();
            return true;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString() << " in "
                  << dialog->windowTitle().toStdString();
    return false;
}

// Answers every modal window that opens while it lives, through the handler
// (which closes it), and remembers the title of each; so a key that opened a
// dialog twice shows up as two titles instead of a hanging test.
class ModalCloser {
  public:
    using Handler = std::function<void(QWidget*)>;

    explicit ModalCloser(Handler handler) : handler_(std::move(handler)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == last_)
                return;
            last_ = modal;
            titles.push_back(modal->windowTitle().toStdString());
            handler_(modal);
            // A handler that failed to close it must not leave the test hanging.
            if (QApplication::activeModalWidget() == modal) {
                ADD_FAILURE() << "still open: " << titles.back();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
            last_ = nullptr;
        });
        timer_.start(5);
    }

    std::vector<std::string> titles;

  private:
    Handler handler_;
    QTimer timer_;
    QWidget* last_ = nullptr;
};

} // namespace zarnu::test

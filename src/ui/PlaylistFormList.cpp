// The title list of the main window: header clicks re-sort it, a row picked
// by the listener shows its file's information, a double click or Enter plays it.
#include "ui/PlaylistForm.h"

#include "common/JukeboxState.h"
#include "ui/HeaderPanel.h"
#include "ui/TitleListDelegate.h"
#include "ui/TitleListModel.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace zarnu {

void TPlaylistForm::ConnectTitleList() {
    connect(HTitle, &HeaderPanel::clicked, this, [this](int tag) { HClick(tag); });
    connect(HRating, &HeaderPanel::clicked, this, [this](int tag) { HClick(tag); });

    // A row picked with the mouse or the keys. The view sets the current row
    // before it selects it, so the selection, not the current row, tells.
    connect(LList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectingRow_)
            return;
        selectionChangedByPress_ = true;
        LListClick();
    });
    // A click on the row that is already selected reads its file again.
    connect(LList, &QListView::clicked, this, [this] {
        if (!selectionChangedByPress_)
            LListClick();
    });
    LList->installEventFilter(this);
    LList->viewport()->installEventFilter(this);
}

bool TPlaylistForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PHeaders && event->type() == QEvent::Resize) {
        PlaceHeaders();
        return false;
    }
    if ((watched == GInfo || watched == MInfo->viewport()) &&
        event->type() == QEvent::MouseButtonPress) {
        // After the press is handled: the click may open a modal dialog.
        QMetaObject::invokeMethod(
            this, [this] { player_.AnswerNotice(); }, Qt::QueuedConnection);
        return false;
    }
    if (watched == LList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            LListDblClick(); // LListKeyPress: character 13
            return true;
        }
    } else if (watched == LList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            selectionChangedByPress_ = false;
        } else if (event->type() == QEvent::MouseButtonDblClick &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The first click of the double click has selected the row already.
            LListDblClick();
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::int32_t TPlaylistForm::SelectedRow() const {
    const QModelIndexList selected = LList->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void TPlaylistForm::HClick(int tag) {
    const std::int32_t row = SelectedRow();
    const std::int32_t lib = row >= 0 && static_cast<std::size_t>(row) < state_.ViewOrder.size()
                                 ? state_.ViewOrder[row]
                                 : -1;
    SetSortOrder(state_, static_cast<std::uint8_t>(tag));
    LListRows->OrderChanged();
    // The same title stays selected in its new row; its file is not read again.
    if (lib >= 0) {
        const int newRow = RowOfTitle(state_, lib);
        if (newRow >= 0)
            SelectRow(newRow);
    }
}

void TPlaylistForm::LListClick() {
    player_.ShowTitleInfo(SelectedRow());
}

void TPlaylistForm::LListDblClick() {
    const std::int32_t row = SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= state_.ViewOrder.size())
        return;
    player_.PlayTitle(state_.ViewOrder[row]);
}

} // namespace zarnu

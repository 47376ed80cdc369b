/*
 * Maps list rows to library titles through ViewOrder and answers the view's questions from the
 * title found there. Only the row count is stored, so a re-sort needs no more than a dataChanged
 * signal, while a new count needs a model reset. The count and the size of ViewOrder may differ:
 * rows past the end of ViewOrder exist but show nothing.
 */
#include "ui/TitleListModel.h"

#include "common/JukeboxState.h"
#include "library/PlaylistItem.h"

#include <algorithm>

namespace zarnu {

const TPlaylistItem* TitleForRow(const JukeboxState& state, int row) {
    // The sign is tested before the cast, which would turn a negative row into a huge index.
    if (!state.MainPlaylist || row < 0 || static_cast<std::size_t>(row) >= state.ViewOrder.size()) {
        return nullptr;
    }
    return state.MainPlaylist->GetItem(state.ViewOrder[static_cast<std::size_t>(row)]);
}

int RowOfTitle(const JukeboxState& state, std::int32_t libIndex) {
    if (libIndex < 0) {
        return -1;
    }
    // Walks from the end, so the last match wins; the decrement inside the condition lets the
    // unsigned index stop cleanly after 0.
    for (std::size_t i = state.ViewOrder.size(); i-- > 0;) {
        if (state.ViewOrder[i] == libIndex) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// For RatingText "+2/1" and Plays 1, the part before the slash gives "Stimmensumme +2, 1-mal
// gespielt"; the count comes from Plays, not from the text.
QString TitleDetails(const TPlaylistItem& item) {
    // The row's "+2/1" in words: the sum of the votes and the counted runs.
    const QString rating =
        item.Rating == NotRated
            ? QStringLiteral("nicht bewertet")
            : QStringLiteral("Stimmensumme %1, %2-mal gespielt")
                  .arg(QString::fromStdString(item.RatingText).section(QLatin1Char('/'), 0, 0))
                  .arg(item.Plays);
    // The texts are padded for the list's columns.
    return QString::fromStdString(item.LengthText).trimmed() + QLatin1Char('\n') + rating.trimmed();
}

int TitleListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : rows_;
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) {
        return {};
    }
    const TPlaylistItem* item = TitleForRow(state_, index.row());
    switch (role) {
    case TitleRowRole:
        return item ? QVariant::fromValue(MakeTitleRow(*item)) : QVariant();
    case Qt::DisplayRole:
        return item ? QVariant(QString::fromStdString(item->Title)) : QVariant();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return item ? QVariant(TitleDetails(*item)) : QVariant();
    default:
        return {};
    }
}

void TitleListModel::ResetRows(std::int32_t count) {
    beginResetModel();
    rows_ = count > 0 ? count : 0;
    endResetModel();
}

void TitleListModel::TitleChanged(std::int32_t libIndex) {
    // Bounded by both sizes, so neither a missing ViewOrder entry is read nor a row beyond the
    // count announced.
    const std::size_t shown = std::min(static_cast<std::size_t>(rows_), state_.ViewOrder.size());
    for (std::size_t row = 0; row < shown; ++row) {
        if (state_.ViewOrder[row] == libIndex) {
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
    }
}

void TitleListModel::OrderChanged() {
    if (rows_ > 0) {
        emit dataChanged(index(0), index(rows_ - 1));
    }
}

} // namespace zarnu

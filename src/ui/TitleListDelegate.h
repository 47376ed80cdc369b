#pragma once

#include "ui/RowPainter.h"

#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>

namespace zarnu {

// Paints the rows of LList: row r shows MainPlaylist item ViewOrder[r], read at
// paint time, so the model behind the list holds no item objects.
class TitleListDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int RowHeight = 16;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    // Built on first use and again whenever the list's font changes.
    mutable std::optional<RowPainter> rowPainter_;
};

// The library title shown in a row, or nullptr when the row leads to none.
const TPlaylistItem* TitleForRow(int row);

// The row that shows library position libIndex (the last such row should the
// order name it twice), or -1 when none does: where a header click puts the
// selection back after a re-sort.
int RowOfTitle(std::int32_t libIndex);

} // namespace zarnu

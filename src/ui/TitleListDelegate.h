#pragma once

#include "ui/RowPainter.h"
#include "ui/TitleListModel.h"

#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>

namespace zarnu {

// Paints the rows of LList from the TitleRow the model gives for the index.
class TitleListDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int RowHeight = 16;
    // What a row shows right of its title: the length and the rating.
    static constexpr int kRatingArea = 154;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    // Built on first use and again whenever the list's font changes.
    mutable std::optional<RowPainter> rowPainter_;
};

} // namespace zarnu

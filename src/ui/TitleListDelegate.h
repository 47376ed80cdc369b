#pragma once

#include "ui/RowPainter.h"
#include "ui/TitleListModel.h"

#include <QStyledItemDelegate>

#include <optional>

namespace zarnu {

// Paints the rows of LList through the RowPainter, from the TitleRow the model
// gives for the index, in the list's colours for the row's state.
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

} // namespace zarnu

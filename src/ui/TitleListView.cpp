#include "ui/TitleListView.h"

#include <QAccessible>

namespace zarnu {

void TitleListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                const QList<int>& roles) {
    // One row: the item view's own handling repaints it and tells
    // accessibility clients; QListView's would add the layout of all rows.
    if (topLeft.row() == bottomRight.row()) {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): skipping QListView's is the point
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // A range (a re-sort): the item view would measure every row of it to
    // find what to repaint, while the visible rows are all there is.
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace zarnu

#pragma once

#include <QListView>

namespace zarnu {

// The view of the title list. Its rows all have one height and span the view,
// so changed rows need a repaint only; QListView would lay out every row of
// the library anew for each change, a vote included, and measure every row
// of a changed range.
class TitleListView : public QListView {
    Q_OBJECT
  public:
    using QListView::QListView;

  protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
};

} // namespace zarnu

#pragma once

#include <QAbstractListModel>

#include <cstdint>

namespace zarnu {

// The rows of the title list: as many as the library has titles, holding no
// data of their own. Row r shows the library title ViewOrder[r], read when the
// row is painted.
class TitleListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Clears the list and gives it count empty rows (after a library rebuild).
    void ResetRows(std::int32_t count);

  private:
    int rows_ = 0;
};

} // namespace zarnu

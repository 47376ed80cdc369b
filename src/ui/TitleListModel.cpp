#include "ui/TitleListModel.h"

namespace zarnu {

int TitleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant TitleListModel::data(const QModelIndex&, int) const {
    return {};
}

void TitleListModel::ResetRows(std::int32_t count) {
    beginResetModel();
    rows_ = count > 0 ? count : 0;
    endResetModel();
}

} // namespace zarnu

#pragma once

#include "ui/TitleRow.h"

#include <QAbstractListModel>

#include <cstdint>

namespace zarnu {

struct JukeboxState;
struct TPlaylistItem;

// The rows of the title list: as many as the library has titles, holding no
// data of their own. Row r shows the library title ViewOrder[r], looked up
// when the row is asked for. The model tells its views which rows changed, so
// they repaint those and nothing else.
class TitleListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        // The row's TitleRow, what the delegate paints; no value for a row
        // that leads to no title.
        TitleRowRole = Qt::UserRole + 1,
    };

    // Shows the library of state, which outlives it.
    explicit TitleListModel(const JukeboxState& state, QObject* parent = nullptr)
        : QAbstractListModel(parent), state_(state) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    // The title for display (screen readers, type-ahead); the length and the
    // rating text as tooltip and accessible description.
    QVariant data(const QModelIndex& index, int role) const override;

    // Clears the list and gives it count empty rows (after a library rebuild).
    void ResetRows(std::int32_t count);
    // The title at library position libIndex shows other texts or votes: the
    // rows that show it change.
    void TitleChanged(std::int32_t libIndex);
    // ViewOrder was sorted anew: any row may show another title.
    void OrderChanged();

  private:
    const JukeboxState& state_;
    int rows_ = 0;
};

// The library title shown in a row, or nullptr when the row leads to none.
const TPlaylistItem* TitleForRow(const JukeboxState& state, int row);

// The row that shows library position libIndex (the last such row should the
// order name it twice), or -1 when none does: where a header click puts the
// selection back after a re-sort.
int RowOfTitle(const JukeboxState& state, std::int32_t libIndex);

// The tooltip of a title's row: its length and its rating text, one a line.
QString TitleDetails(const TPlaylistItem& item);

} // namespace zarnu

#include "ui/TitleRow.h"

#include "library/PlaylistItem.h"

namespace zarnu {

TitleRow MakeTitleRow(const TPlaylistItem& item) {
    return {QString::fromStdString(item.Title), QString::fromStdString(item.LengthText),
            QString::fromStdString(item.RatingText), item.Rating, item.Plays};
}

} // namespace zarnu

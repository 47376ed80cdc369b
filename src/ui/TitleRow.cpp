/*
 * Copies a library title into a self-contained value for painting, with its title passed through
 * OneLineText first.
 */
#include "ui/TitleRow.h"

#include "library/PlaylistItem.h"
#include "ui/OneLine.h"

namespace zarnu {

TitleRow MakeTitleRow(const TPlaylistItem& item) {
    return {OneLineText(QString::fromStdString(item.Title)),
            QString::fromStdString(item.LengthText), QString::fromStdString(item.RatingText),
            item.Rating, item.Plays};
}

} // namespace zarnu

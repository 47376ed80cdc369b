#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace zarnu {

struct TPlaylistItem;

// What one row of the title list shows: the texts the library prepared for the
// title, and the votes and plays its rating bar is drawn from.
struct TitleRow {
    QString title;
    QString lengthText;
    QString ratingText;
    std::int32_t rating = 0; // NotRated: never voted, no bar and no rating text
    std::int32_t plays = 0;
};

TitleRow MakeTitleRow(const TPlaylistItem& item);

} // namespace zarnu

Q_DECLARE_METATYPE(zarnu::TitleRow)

#include "player/TitleSearch.h"

#include "common/JukeboxState.h"
#include "library/Playlist.h"

#include <vector>

namespace zarnu {

FindResult FindFrom(const TPlaylist& list, std::span<const std::int32_t> viewOrder,
                    std::int32_t startRow, std::string_view searchText) {
    return FindFrom(TitleFolds(list), viewOrder, startRow, searchText);
}

FindResult FindFrom(const TitleFolds& folds, std::span<const std::int32_t> viewOrder,
                    std::int32_t startRow, std::string_view searchText) {
    const std::int32_t n = folds.Count();
    if (n < 1) {
        return {FindResult::Kind::EmptyLibrary, -1};
    }
    if (searchText.empty()) {
        return {FindResult::Kind::NotFound, -1};
    }
    const std::string needle = FoldedForSearch(searchText);

    // Rows are tested in display order, but the titles are read in library
    // order first: after a sort, display order jumps all over memory, and that
    // walk, not the comparing, would cost most of a search through a large library.
    std::vector<unsigned char> matches(static_cast<std::size_t>(n));
    for (std::int32_t pos = 0; pos < n; ++pos) {
        matches[static_cast<std::size_t>(pos)] =
            folds.At(pos).find(needle) != std::string_view::npos;
    }

    // A start row outside the list (a stale selection) tests every row; looping
    // "until back at the start" from there would never end.
    const bool wrap = startRow >= 0 && startRow < n;
    const std::int32_t first = wrap ? startRow + 1 : 0;
    const std::int32_t tested = wrap ? n - 1 : n;
    for (std::int32_t k = 0; k < tested; ++k) {
        const auto row = static_cast<std::int32_t>((std::int64_t{first} + k) % n);
        if (static_cast<std::size_t>(row) >= viewOrder.size()) {
            continue; // no title behind this row
        }
        const std::int32_t pos = viewOrder[static_cast<std::size_t>(row)];
        if (pos >= 0 && pos < n && matches[static_cast<std::size_t>(pos)]) {
            return {FindResult::Kind::Found, row};
        }
    }
    return {FindResult::Kind::NotFound, -1};
}

FindResult FindFrom(const JukeboxState& state, std::int32_t startRow, std::string_view searchText) {
    if (!state.MainPlaylist) {
        return {FindResult::Kind::EmptyLibrary, -1};
    }
    return FindFrom(MainTitleFolds(state), state.ViewOrder, startRow, searchText);
}

} // namespace zarnu

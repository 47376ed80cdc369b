/*
 * Builds and searches a path-ordered binary tree kept in a plain vector, sorts list positions for
 * display, and picks a position by weight. AddItem sets the Left and Right links that FindItem
 * later follows, so both must compare names the same way. DisplayOrder and ChooseRandom read a
 * TPlaylist through Count and GetItem.
 */
#pragma once

// The straightforward procedures the library's fast ones must agree with:
// the unbalanced tree walk, the exchange sort and the linear draw. Tests
// compare against them; benchmarks measure against them.

#include "library/DisplayOrder.h"
#include "library/Playlist.h"

#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnu::literal {

inline std::int32_t FindItem(const std::vector<TPlaylistItem>& items, std::string_view name) {
    std::int32_t node = items.empty() ? -1 : 0;
    while (node >= 0) {
        const int order = name.compare(items[node].FileName);
        if (order == 0)
            return node;
        node = order > 0 ? items[node].Right : items[node].Left;
    }
    return -1;
}

inline std::int32_t AddItem(std::vector<TPlaylistItem>& items, const TPlaylistItem& r) {
    std::int32_t parent = -1;
    bool right = false;
    // An equal name ends the walk with the vector untouched; otherwise parent and right remember
    // where the new link goes.
    std::int32_t node = items.empty() ? -1 : 0;
    while (node >= 0) {
        const int order = std::string_view(r.FileName).compare(items[node].FileName);
        if (order == 0)
            return node;
        parent = node;
        right = order > 0;
        node = right ? items[node].Right : items[node].Left;
    }
    const auto p = static_cast<std::int32_t>(items.size());
    items.push_back(r);
    items[p].Index = p;
    items[p].Left = -1;
    items[p].Right = -1;
    if (parent >= 0)
        (right ? items[parent].Right : items[parent].Left) = p;
    return p;
}

inline std::vector<std::int32_t> DisplayOrder(const TPlaylist& list, std::uint8_t order) {
    std::vector<std::int32_t> view(static_cast<std::size_t>(list.Count()));
    std::iota(view.begin(), view.end(), 0);
    const auto cmp = [&](std::int32_t a, std::int32_t b) {
        const TPlaylistItem& x = *list.GetItem(a);
        const TPlaylistItem& y = *list.GetItem(b);
        return order == 0 ? CompareTitles(x.Title, y.Title) : CompareByRating(x, y);
    };
    // Written as i + 1 < size because size() - 1 would wrap around for an empty view.
    for (std::size_t i = 0; i + 1 < view.size(); ++i)
        for (std::size_t j = i + 1; j < view.size(); ++j)
            if (cmp(view[i], view[j]) > 0)
                std::swap(view[i], view[j]);
    return view;
}

inline std::int32_t ChooseRandom(const TPlaylist& list, double r) {
    if (list.Count() < 1)
        return -1;
    std::vector<double> sums(static_cast<std::size_t>(list.Count()));
    double s = 0.0;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        s = ItemWeight(*list.GetItem(i)) + s;
        sums[i] = s;
    }
    // Weights 1, 2 and 1 give sums 1, 3 and 4; r = 0.5 makes t = 2, first reached at position 1.
    const double t = r * s;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (sums[i] >= t)
            return i;
    // Reached when no sum is as large as t, as with r above 1 and a positive total.
    return list.Count() - 1;
}

} // namespace zarnu::literal

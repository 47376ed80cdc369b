#include "library/DisplayOrder.h"

#include "library/ExchangeOrder.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <string>

namespace zarnu {

namespace {

unsigned char Fold(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

std::int32_t Clamp(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Titles with a-z folded, so that plain byte order is the title order.
std::vector<std::string> FoldedTitles(const TPlaylist& list) {
    std::vector<std::string> folded(static_cast<std::size_t>(list.Count()));
    for (std::int32_t p = 0; p < list.Count(); ++p) {
        const std::string& title = list.GetItem(p)->Title;
        std::string& out = folded[p];
        out.resize(title.size());
        std::transform(title.begin(), title.end(), out.begin(),
                       [](char c) { return static_cast<char>(Fold(c)); });
    }
    return folded;
}

// Sorts the positions by a three-way comparison (ties by position) and hands
// the runs of equal entries, ascending, to the exchange order.
template <typename Compare>
std::vector<std::int32_t> OrderByClasses(std::size_t n, Compare compare) {
    std::vector<std::int32_t> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) {
        const int order = compare(a, b);
        return order < 0 || (order == 0 && a < b);
    });
    std::vector<std::span<const std::int32_t>> classes;
    const std::span<const std::int32_t> all = sorted;
    for (std::size_t begin = 0, end = 0; begin < n; begin = end) {
        end = begin + 1;
        while (end < n && compare(sorted[begin], sorted[end]) == 0)
            ++end;
        classes.push_back(all.subspan(begin, end - begin));
    }
    return ExchangeOrder(classes, n);
}

int Sign(int value) { return (value > 0) - (value < 0); }

} // namespace

std::int32_t CompareTitles(std::string_view s, std::string_view t) {
    const std::size_t common = std::min(s.size(), t.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int difference = Fold(s[i]) - Fold(t[i]);
        if (difference != 0)
            return difference;
    }
    return Clamp(static_cast<std::int64_t>(s.size()) - static_cast<std::int64_t>(t.size()));
}

std::int32_t CompareByRating(const TPlaylistItem& a, const TPlaylistItem& b) {
    const double d = ItemWeight(a) - ItemWeight(b);
    if (d < 0)
        return 1;
    if (d > 0)
        return -1;
    // 64 bits: play counts of damaged data must not wrap into the wrong sign.
    const std::int64_t r = static_cast<std::int64_t>(b.Plays) - a.Plays;
    if (r != 0)
        return Clamp(r);
    return CompareTitles(a.Title, b.Title);
}

std::vector<std::int32_t> BuildDisplayOrder(const TPlaylist& list, std::uint8_t order) {
    const auto n = static_cast<std::size_t>(list.Count());
    const std::vector<std::string> titles = FoldedTitles(list);
    if (order == 0) {
        return OrderByClasses(n, [&](std::int32_t a, std::int32_t b) {
            return Sign(titles[a].compare(titles[b]));
        });
    }
    // The same comparison as CompareByRating, on weights computed once.
    std::vector<double> weights(n);
    std::vector<std::int32_t> plays(n);
    for (std::size_t p = 0; p < n; ++p) {
        const TPlaylistItem& item = *list.GetItem(static_cast<std::int32_t>(p));
        weights[p] = ItemWeight(item);
        plays[p] = item.Plays;
    }
    return OrderByClasses(n, [&](std::int32_t a, std::int32_t b) {
        if (weights[a] != weights[b])
            return weights[a] > weights[b] ? -1 : 1;
        if (plays[a] != plays[b])
            return plays[a] > plays[b] ? -1 : 1;
        return Sign(titles[a].compare(titles[b]));
    });
}

} // namespace zarnu

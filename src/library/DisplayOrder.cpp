#include "library/DisplayOrder.h"

#include "library/ExchangeOrder.h"
#include "library/Weight.h"

#include <algorithm>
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

// All titles with a-z folded, in one buffer, so that plain byte order is the
// title order and the sort reads contiguous memory.
class FoldedTitles {
  public:
    explicit FoldedTitles(const TPlaylist& list) {
        std::size_t total = 0;
        for (std::int32_t p = 0; p < list.Count(); ++p)
            total += list.GetItem(p)->Title.size();
        text_.resize(total);
        starts_.reserve(static_cast<std::size_t>(list.Count()) + 1);
        std::size_t at = 0;
        for (std::int32_t p = 0; p < list.Count(); ++p) {
            starts_.push_back(at);
            for (const char c : list.GetItem(p)->Title)
                text_[at++] = static_cast<char>(Fold(c));
        }
        starts_.push_back(at);
    }
    std::string_view operator[](std::size_t p) const {
        return std::string_view(text_).substr(starts_[p], starts_[p + 1] - starts_[p]);
    }

  private:
    std::string text_;
    std::vector<std::size_t> starts_;
};

// Sorts the keys (ties by position) and hands the runs of equal entries,
// ascending, to the exchange order.
template <typename Key, typename Compare>
std::vector<std::int32_t> OrderByClasses(std::vector<Key>& keys, Compare compare) {
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int order = compare(a, b);
        return order < 0 || (order == 0 && a.position < b.position);
    });
    const std::size_t n = keys.size();
    std::vector<std::int32_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = keys[i].position;
    std::vector<std::span<const std::int32_t>> classes;
    const std::span<const std::int32_t> all = sorted;
    for (std::size_t begin = 0, end = 0; begin < n; begin = end) {
        end = begin + 1;
        while (end < n && compare(keys[begin], keys[end]) == 0)
            ++end;
        classes.push_back(all.subspan(begin, end - begin));
    }
    return ExchangeOrder(classes, n);
}

struct TitleKey {
    std::string_view title;
    std::int32_t position;
};

struct RatingKey {
    double weight;
    std::int32_t plays;
    std::int32_t position;
    std::string_view title;
};

int Sign(int value) {
    return (value > 0) - (value < 0);
}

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
    const FoldedTitles titles(list);
    if (order == 0) {
        std::vector<TitleKey> keys(n);
        for (std::size_t p = 0; p < n; ++p)
            keys[p] = {titles[p], static_cast<std::int32_t>(p)};
        return OrderByClasses(keys, [](const TitleKey& a, const TitleKey& b) {
            return Sign(a.title.compare(b.title));
        });
    }
    // The same comparison as CompareByRating, on weights computed once.
    std::vector<RatingKey> keys(n);
    for (std::size_t p = 0; p < n; ++p) {
        const TPlaylistItem& item = *list.GetItem(static_cast<std::int32_t>(p));
        keys[p] = {WeightOf(item.Rating, item.Plays), item.Plays, static_cast<std::int32_t>(p),
                   titles[p]};
    }
    return OrderByClasses(keys, [](const RatingKey& a, const RatingKey& b) {
        if (a.weight != b.weight)
            return a.weight > b.weight ? -1 : 1;
        if (a.plays != b.plays)
            return a.plays > b.plays ? -1 : 1;
        return Sign(a.title.compare(b.title));
    });
}

} // namespace zarnu

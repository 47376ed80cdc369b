#include "library/DisplayOrder.h"

#include "library/ExchangeOrder.h"
#include "library/Weight.h"

#include "util/TextCodec.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace zarnu {

namespace {

unsigned char Fold(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

std::int32_t Clamp(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The code page 1252 byte of each code point the code page's upper half
// holds, the inverse of its table.
class Cp1252Bytes {
  public:
    Cp1252Bytes() {
        for (int b = 0x80; b < 0xA0; ++b)
            low_[static_cast<std::size_t>(b - 0x80)] = {
                Cp1252CodePointOrC1Control(static_cast<unsigned char>(b)),
                static_cast<std::uint8_t>(b)};
        std::sort(low_.begin(), low_.end());
    }
    // -1 for a code point the code page does not hold.
    int Of(char32_t code) const {
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
            return static_cast<int>(code);
        const auto it =
            std::lower_bound(low_.begin(), low_.end(), std::pair{code, std::uint8_t{0}});
        return it != low_.end() && it->first == code ? it->second : -1;
    }

  private:
    std::array<std::pair<char32_t, std::uint8_t>, 32> low_{};
};

const Cp1252Bytes& Cp1252() {
    static const Cp1252Bytes bytes;
    return bytes;
}

// The code point of the UTF-8 sequence at text[i], and its length; a byte
// that begins no valid sequence stands for U+FFFD alone.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > text.size())) {
        length = 1;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    return code;
}

std::int64_t CharactersFrom(std::string_view text, std::size_t i) {
    std::int64_t count = 0;
    for (std::size_t length = 1; i < text.size(); i += length, ++count)
        Decode(text, i, length);
    return count;
}

// A character's place in the title order: its code page 1252 byte with a-z
// folded to A-Z, or after all of those by its code point.
std::int64_t OrderValue(char32_t code) {
    const int byte = Cp1252().Of(code);
    return byte >= 0 ? Fold(static_cast<unsigned char>(byte)) : 256 + std::int64_t{code};
}

// Writes the bytes whose plain byte order is the title order and returns
// their end: one byte per code page 1252 character (0xFF as FF 00), four for
// any other character (FF, then its code point + 0x010000 in three bytes, so
// always above FF 00).
char* WriteOrderKey(char* out, std::string_view title, const Cp1252Bytes& cp1252) {
    for (std::size_t i = 0; i < title.size();) {
        const auto byte = static_cast<unsigned char>(title[i]);
        if (byte < 0x80) {
            *out++ = static_cast<char>(Fold(byte));
            ++i;
            continue;
        }
        std::size_t length = 1;
        const char32_t code = Decode(title, i, length);
        i += length;
        const int value = cp1252.Of(code);
        if (value >= 0 && value < 0xFF) {
            *out++ = static_cast<char>(value);
            continue;
        }
        *out++ = '\xFF';
        if (value == 0xFF) {
            *out++ = '\0';
            continue;
        }
        const char32_t shifted = code + 0x010000;
        *out++ = static_cast<char>(shifted >> 16);
        *out++ = static_cast<char>((shifted >> 8) & 0xFF);
        *out++ = static_cast<char>(shifted & 0xFF);
    }
    return out;
}

// The most bytes a title's order key can take: one for each ASCII byte, four
// for any other (a byte that begins no valid sequence stands for U+FFFD alone).
std::size_t OrderKeyRoom(std::string_view title) {
    const auto high = std::count_if(title.begin(), title.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return title.size() + 3 * static_cast<std::size_t>(high);
}

// All titles' order keys in one buffer, so that plain byte order is the
// title order and the sort reads contiguous memory.
class FoldedTitles {
  public:
    explicit FoldedTitles(const TPlaylist& list) {
        std::size_t total = 0;
        for (std::int32_t p = 0; p < list.Count(); ++p)
            total += OrderKeyRoom(list.GetItem(p)->Title);
        text_.resize(total);
        starts_.reserve(static_cast<std::size_t>(list.Count()) + 1);
        char* const begin = text_.data();
        char* at = begin;
        const Cp1252Bytes& cp1252 = Cp1252();
        for (std::int32_t p = 0; p < list.Count(); ++p) {
            starts_.push_back(static_cast<std::size_t>(at - begin));
            at = WriteOrderKey(at, list.GetItem(p)->Title, cp1252);
        }
        starts_.push_back(static_cast<std::size_t>(at - begin));
        text_.resize(starts_.back());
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
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < s.size() && j < t.size()) {
        std::size_t si = 1;
        std::size_t tj = 1;
        const std::int64_t difference = OrderValue(Decode(s, i, si)) - OrderValue(Decode(t, j, tj));
        if (difference != 0)
            return Clamp(difference);
        i += si;
        j += tj;
    }
    return Clamp(CharactersFrom(s, i) - CharactersFrom(t, j)); // the difference in length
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

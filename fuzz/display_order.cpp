// Feeds titles of arbitrary bytes to the display order, as they stand and as
// the library file's reader gives them back, and checks that each order is a
// permutation and the one the exchange procedure gives.
//
// Input: records of one header byte (title length in the low six bits, the
// kind of rating in the high two) followed by the title's bytes.

#include "library/DisplayOrder.h"
#include "library/Playlist.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zarnu;

constexpr std::int32_t kLiteralLimit = 48; // the exchange procedure is quadratic

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

TPlaylist Titles(std::string_view bytes) {
    TPlaylist list;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto header = static_cast<unsigned char>(bytes[at++]);
        const std::size_t length = std::min<std::size_t>(header & 0x3F, bytes.size() - at);
        TPlaylistItem item;
        InitItem(item);
        item.FileName = std::to_string(list.Count());
        item.Title = std::string(bytes.substr(at, length));
        at += length;
        const int kind = header >> 6;
        item.Rating = kind == 0 ? NotRated : kind - 2; // unrated, -1, 0, +1
        item.Plays = kind == 0 ? 0 : 1 + static_cast<std::int32_t>(length % 3);
        list.AddItem(item);
    }
    return list;
}

std::vector<std::int32_t> ExchangeProcedure(const TPlaylist& list, std::uint8_t order) {
    std::vector<std::int32_t> view(static_cast<std::size_t>(list.Count()));
    std::iota(view.begin(), view.end(), 0);
    const auto cmp = [&](std::int32_t a, std::int32_t b) {
        const TPlaylistItem& x = *list.GetItem(a);
        const TPlaylistItem& y = *list.GetItem(b);
        return order == 0 ? CompareTitles(x.Title, y.Title) : CompareByRating(x, y);
    };
    for (std::size_t i = 0; i + 1 < view.size(); ++i)
        for (std::size_t j = i + 1; j < view.size(); ++j)
            if (cmp(view[i], view[j]) > 0)
                std::swap(view[i], view[j]);
    return view;
}

void CheckOrders(const TPlaylist& list) {
    for (const std::uint8_t order : {0, 1}) {
        const std::vector<std::int32_t> view = BuildDisplayOrder(list, order);
        if (list.Count() <= kLiteralLimit)
            Check(view == ExchangeProcedure(list, order));
        std::vector<std::int32_t> sorted = view;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            Check(sorted[i] == static_cast<std::int32_t>(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TPlaylist list = Titles(bytes);
    CheckOrders(list);

    TPlaylist loaded;
    loaded.LoadFromData(list.SaveToData());
    Check(loaded.Count() == list.Count());
    for (std::int32_t p = 0; p < loaded.Count(); ++p)
        Check(IsValidUtf8(loaded.GetItem(p)->Title));
    CheckOrders(loaded);
    return 0;
}

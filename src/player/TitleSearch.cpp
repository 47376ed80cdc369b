#include "player/TitleSearch.h"

#include "common/Globals.h"
#include "library/Playlist.h"

#include <QString>

#include <array>
#include <vector>

namespace zarnu {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return table;
}

constexpr std::array<unsigned char, 256> Fold = MakeFoldTable();

unsigned char FoldByte(char c) {
    return Fold[static_cast<unsigned char>(c)];
}

// Whether the title, folded byte by byte, contains the already lowered needle.
// Folding on the fly spares a lowered copy of every title.
bool ContainsLowered(std::string_view title, std::string_view needle) {
    if (needle.size() > title.size()) {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(needle.front());
    const std::size_t last = title.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (FoldByte(title[i]) != first) {
            continue;
        }
        std::size_t j = 1;
        while (j < needle.size() &&
               FoldByte(title[i + j]) == static_cast<unsigned char>(needle[j])) {
            ++j;
        }
        if (j == needle.size()) {
            return true;
        }
    }
    return false;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Case folding of the whole of Unicode; for ASCII that is A to Z alone.
std::string Folded(std::string_view text) {
    if (IsAscii(text)) {
        return LowerAsciiAZ(text);
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toCaseFolded()
        .toStdString();
}

// Whether the title, case folded, contains the folded needle. ASCII titles,
// most of a library, are folded on the fly without a copy.
bool ContainsFolded(std::string_view title, std::string_view needle) {
    if (IsAscii(title)) {
        return ContainsLowered(title, needle);
    }
    return Folded(title).find(needle) != std::string::npos;
}

} // namespace

std::string LowerAsciiAZ(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(FoldByte(c));
    }
    return lowered;
}

FindResult FindFrom(const TPlaylist& list, std::span<const std::int32_t> viewOrder,
                    std::int32_t startRow, std::string_view searchText) {
    const std::int32_t n = list.Count();
    if (n < 1) {
        return {FindResult::Kind::EmptyLibrary, -1};
    }
    if (searchText.empty()) {
        return {FindResult::Kind::NotFound, -1};
    }
    const std::string needle = Folded(searchText);

    // Rows are tested in display order, but the titles are read in library
    // order first: after a sort, display order jumps all over memory, and that
    // walk, not the comparing, would cost most of a search through a large library.
    std::vector<unsigned char> matches(static_cast<std::size_t>(n));
    for (std::int32_t pos = 0; pos < n; ++pos) {
        matches[static_cast<std::size_t>(pos)] = ContainsFolded(list.GetItem(pos)->Title, needle);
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

FindResult FindFrom(std::int32_t startRow, std::string_view searchText) {
    if (!MainPlaylist) {
        return {FindResult::Kind::EmptyLibrary, -1};
    }
    return FindFrom(*MainPlaylist, ViewOrder, startRow, searchText);
}

} // namespace zarnu

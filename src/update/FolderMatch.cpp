/*
 * Compares folder paths without regard to letter case by folding both sides to a key and testing
 * the keys for equality. The exclusions are folded once, at construction, so a lookup folds just
 * the folder asked about. Both sides must go through FoldCase, or matching paths would miss each
 * other.
 */
#include "update/FolderMatch.h"

#include "util/TextCodec.h"

#include <QString>

#include <algorithm>

namespace zarnu {

namespace {

std::string FoldAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

} // namespace

std::string FoldCase(std::string_view text) {
    // Pure ASCII folds to the same bytes either way, so it skips the round trip through QString.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Invalid bytes would decode to U+FFFD and make unrelated paths compare
    // equal, so such a text keeps its bytes and only its ASCII letters are folded.
    if (ascii || !IsValidUtf8(text))
        return FoldAscii(text);
    const QString folded =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
    const QByteArray bytes = folded.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Identical bytes fold identically, so they need no folding.
    return a == b || FoldCase(a) == FoldCase(b);
}

FolderExclusions::FolderExclusions(const std::vector<std::string>& folders) {
    keys_.reserve(folders.size());
    for (const std::string& folder : folders)
        keys_.push_back(FoldCase(folder));
}

bool FolderExclusions::Matches(std::string_view folder) const {
    if (keys_.empty())
        return false;
    const std::string key = FoldCase(folder);
    // Whole keys: "/Music" matches "/music" but not "/music/live".
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

} // namespace zarnu

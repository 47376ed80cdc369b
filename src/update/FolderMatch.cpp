#include "update/FolderMatch.h"

#include <QString>

#include <algorithm>

namespace zarnu {

namespace {

// Invalid bytes would decode to U+FFFD and make unrelated paths compare equal,
// so such a text keeps its bytes and only its ASCII letters are folded.
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
            length = 2, code = lead & 0x1F, least = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, code = lead & 0x0F, least = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, code = lead & 0x07, least = 0x10000;
        else
            return false;
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string FoldAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

} // namespace

std::string FoldCase(std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || !ValidUtf8(text))
        return FoldAscii(text);
    const QString folded =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
    const QByteArray bytes = folded.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a == b || FoldCase(a) == FoldCase(b);
}

FolderExclusions::FolderExclusions(const std::vector<std::string>& folders)
{
    keys_.reserve(folders.size());
    for (const std::string& folder : folders)
        keys_.push_back(FoldCase(folder));
}

bool FolderExclusions::Matches(std::string_view folder) const
{
    if (keys_.empty())
        return false;
    const std::string key = FoldCase(folder);
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

} // namespace zarnu

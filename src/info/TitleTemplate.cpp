#include "info/TitleTemplate.h"

#include "tag/GenreTable.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarnu {
namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// A whole signed 32-bit integer: leading blanks, an optional sign, then
// decimal digits or hexadecimal ones behind "$", "x" or "0x"; nothing after.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL) // beyond any 32-bit reading
            return std::nullopt;
    }
    if (base == 10 && value > (negative ? 0x80000000LL : 0x7FFFFFFFLL))
        return std::nullopt;
    // Hexadecimal digits give the 32-bit pattern, so $FFFFFFFF is -1.
    if (base == 16 && !negative && value > 0x7FFFFFFFLL)
        value -= 0x100000000LL;
    return negative ? -value : value;
}

bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string Trim(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether text holds `upperKey` at `at`, ignoring the case of ASCII letters.
bool MatchesAt(const std::string& text, std::size_t at, std::string_view upperKey) {
    if (at + upperKey.size() > text.size())
        return false;
    for (std::size_t k = 0; k < upperKey.size(); ++k)
        if (AsciiUpper(text[at + k]) != upperKey[k])
            return false;
    return true;
}

// Replaces every occurrence left to right; the search goes on behind each
// inserted text, so a replacement is never searched again in this step.
std::string ReplaceAll(const std::string& text, std::string_view upperKey, const std::string& by) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (MatchesAt(text, i, upperKey)) {
            out += by;
            i += upperKey.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string GenreName(const std::string& text) {
    const std::optional<std::int64_t> code = ParseInteger(text);
    if (!code || *code < 0)
        return text;
    if (*code < kGenreCount)
        return std::string(kGenreNames[static_cast<std::size_t>(*code)]);
    if (*code == 255)
        return std::string(kGenreNotGiven);
    return text;
}

namespace {

// The two references ID3v2 adds to the table's codes, "" for any other text.
std::string_view ReferenceName(std::string_view code) {
    if (code == "RX")
        return "Remix";
    if (code == "CR")
        return "Cover";
    return {};
}

} // namespace

std::string Id3v2GenreName(const std::string& stored) {
    const std::size_t close = stored.find(')');
    if (stored.empty() || stored[0] != '(' || close == std::string::npos) {
        // 2.4 writes the references bare, and TagLib hands the 2.3 ones out so too.
        const std::string_view reference = ReferenceName(stored);
        return reference.empty() ? GenreName(stored) : std::string(reference);
    }
    const std::string code = stored.substr(1, close - 1);
    const std::string refinement = stored.substr(close + 1);
    if (const std::string_view reference = ReferenceName(code); !reference.empty())
        return std::string(reference);
    const std::optional<std::int64_t> number =
        code.empty() || code.find_first_not_of("0123456789") != std::string::npos
            ? std::nullopt
            : ParseInteger(code);
    if (!number || *number > 255)
        return refinement.empty() ? stored : refinement;
    // The code counts; a refinement is only the code's own name written out.
    return GenreName(code);
}

std::string ApplyTitleTemplate(const std::string& titleTemplate, const std::string& artist,
                               const std::string& title, const std::string& album,
                               const std::string& track, const std::string& year,
                               const std::string& genre, const std::string& comment) {
    std::string result = titleTemplate;
    result = ReplaceAll(result, "$ARTIST", Trim(artist));
    result = ReplaceAll(result, "$TITLE", Trim(title));
    result = ReplaceAll(result, "$ALBUM", Trim(album));
    result = ReplaceAll(result, "$TRACK", Trim(track));
    result = ReplaceAll(result, "$YEAR", Trim(year));
    result = ReplaceAll(result, "$GENRE", GenreName(genre));
    result = ReplaceAll(result, "$COMMENT", Trim(comment));
    return Trim(result);
}

} // namespace zarnu

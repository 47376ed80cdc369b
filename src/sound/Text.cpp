#include "sound/Text.h"

#include "library/Utf8.h"

namespace zarnu::sound {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char32_t code = Cp1252CodePoint(b);
        // Only an undefined byte maps to a C1 control; tags get U+FFFD there.
        AppendUtf8(out, code >= 0x80 && code < 0xA0 ? kReplacement : code);
    }
    return out;
}

std::string SanitizeUtf8(std::string_view text) {
    return ReplaceInvalidUtf8(text, InvalidUtf8Unit::Byte);
}

std::string_view CutAtZero(std::string_view text) {
    const auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

} // namespace zarnu::sound

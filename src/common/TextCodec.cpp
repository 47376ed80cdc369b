/*
 * Turns code page 1252 or damaged UTF-8 into valid UTF-8 through library/Utf8.h.
 */
#include "common/TextCodec.h"

#include "library/Utf8.h"

namespace zarnu {

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Only a first guess: 0x80, the euro sign, takes three bytes.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes)
        AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(ch)));
    return out;
}

std::string SanitizeUtf8(std::string_view text) {
    return ReplaceInvalidUtf8(text, InvalidUtf8Unit::Sequence);
}

} // namespace zarnu

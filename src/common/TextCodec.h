#pragma once

#include "library/Utf8.h" // IsValidUtf8

#include <string>
#include <string_view>

namespace zarnu {

// Windows code page 1252 to UTF-8. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls U+0081 etc.,
// as Windows converts them, so the conversion loses no byte.
std::string Cp1252ToUtf8(std::string_view bytes);
// Replaces every invalid UTF-8 sequence by U+FFFD: each maximal beginning of a
// sequence that cannot be completed counts as one, each other byte as one.
std::string SanitizeUtf8(std::string_view text);

} // namespace zarnu

#pragma once

#include <string>
#include <string_view>

namespace zarnu::sound {

// Bytes of code page 1252 as UTF-8 (the five unassigned codes map to U+FFFD).
std::string Cp1252ToUtf8(std::string_view bytes);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);
// The text up to its first zero byte.
std::string_view CutAtZero(std::string_view text);

} // namespace zarnu::sound

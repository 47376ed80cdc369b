#pragma once

#include <string>
#include <string_view>

namespace zarnu {

std::string Cp1252ToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view text);
// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

} // namespace zarnu

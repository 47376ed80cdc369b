#pragma once

#include <string>
#include <string_view>

namespace zarnu {

// 128 bits from the system's secure random source, as 32 lower-case hex
// digits: the access code in the guests' address and each browser's id.
std::string NewGuestToken();
// Whether text is such a token.
bool IsGuestToken(std::string_view text);
// Compares in time that depends only on expected's length, so a stranger
// cannot find the code a character at a time.
bool SameToken(std::string_view given, std::string_view expected);

} // namespace zarnu

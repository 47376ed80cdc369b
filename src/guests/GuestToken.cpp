/*
 * Makes, recognises and compares the guests' access codes, with no state kept between calls.
 */
#include "guests/GuestToken.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <sys/random.h>

namespace zarnu {

std::string NewGuestToken() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on behind those
        // already filled.
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0)
            throw std::runtime_error("no secure random source");
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first: 0xA7 becomes "a7".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool IsGuestToken(std::string_view text) {
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool SameToken(std::string_view given, std::string_view expected) {
    // The loop runs over expected alone, so a longer text that begins with it is caught by this
    // length flag only.
    unsigned diff = given.size() != expected.size() ? 1 : 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        diff |= static_cast<unsigned char>(g ^ expected[i]);
    }
    return diff == 0 && !expected.empty();
}

} // namespace zarnu

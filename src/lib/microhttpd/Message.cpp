#include "lib/microhttpd/Message.h"

#include <algorithm>

namespace zarnu::mhd {

namespace {

// Header names are ASCII: folding A to Z alone, never by the C library's
// locale, in which "I" need not be the capital of "i" (Turkish).
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> Find(const Fields& fields, std::string_view name, bool ignoreCase) {
    for (const auto& [key, value] : fields) {
        const bool same = ignoreCase ? SameIgnoringAsciiCase(key, name) : key == name;
        if (same)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> Request::Query(std::string_view name) const {
    return Find(query, name, false);
}

std::optional<std::string> Request::Header(std::string_view name) const {
    return Find(headers, name, true);
}

std::optional<std::string> Request::Cookie(std::string_view name) const {
    return Find(cookies, name, false);
}

} // namespace zarnu::mhd

#include "lib/microhttpd/Message.h"

#include <strings.h>

namespace zarnu::mhd {

namespace {

std::optional<std::string> Find(const Fields& fields, std::string_view name, bool ignoreCase) {
    for (const auto& [key, value] : fields) {
        const bool same =
            key.size() == name.size() &&
            (ignoreCase ? strncasecmp(key.data(), name.data(), name.size()) == 0 : key == name);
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

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnu::mhd {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A complete request as the server received it, body included.
struct Request {
    std::string method;
    std::string path; // without the query
    std::string clientAddress;
    Fields query;
    Fields headers;
    Fields cookies;
    std::string body;

    // The first value of a name; header names are matched ignoring case.
    std::optional<std::string> Query(std::string_view name) const;
    std::optional<std::string> Header(std::string_view name) const;
    std::optional<std::string> Cookie(std::string_view name) const;
};

struct Response {
    unsigned status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    Fields headers;
};

} // namespace zarnu::mhd

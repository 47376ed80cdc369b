#pragma once

#include <cstddef>
#include <memory>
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

// A body written while it is sent, such as an event stream. Next() runs on
// the server's thread whenever the client may take more: it gives what is to
// be sent now, an empty text when there is nothing yet (the connection then
// waits, holding no thread, until the daemon's WakeStreams()), or nullopt at
// the end of the body.
class BodySource {
  public:
    virtual ~BodySource() = default;
    virtual std::optional<std::string> Next() = 0;
};

struct Response {
    unsigned status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    Fields headers;
    std::shared_ptr<BodySource> stream; // when set, the body comes from it instead
};

} // namespace zarnu::mhd

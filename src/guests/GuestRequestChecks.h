#pragma once

#include "lib/microhttpd/Message.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

// The host part of a Host header, lower case, without port and brackets
// ("[fe80::1]:8765" gives "fe80::1"); empty when there is none.
std::string HostOfHeader(std::string_view host);

// Whether the request names one of the server's names or addresses, so a page
// of a foreign name that resolves to this machine (DNS rebinding) is refused.
bool KnownHost(const mhd::Request& request, const std::vector<std::string>& names);

// Whether a browser sent the request from the guests' page itself: an Origin,
// where there is one, of the page's own address, and a Sec-Fetch-Site, where
// there is one, of "same-origin". Scripts outside a browser send neither.
bool FromOwnPage(const mhd::Request& request);

// Whether the body is declared as JSON (which a cross-site form cannot send).
bool JsonContentType(const mhd::Request& request);

} // namespace zarnu

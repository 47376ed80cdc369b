/*
 * Judges requests by their headers alone: the host they name, the page they come from and the type
 * of their body. Names are compared in ASCII lower case, and a missing Host or Content-Type counts
 * as a failure, while missing browser headers pass.
 */
#include "guests/GuestRequestChecks.h"

#include "util/TextCodec.h"

#include <algorithm>

namespace zarnu {

namespace {

// ASCII only: the locale's case folding has no say in a protocol's names.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

std::string HostOfHeader(std::string_view host) {
    host = TrimBlanks(host);
    if (!host.empty() && host.front() == '[') {
        // An unclosed bracket gives an empty host, which KnownHost refuses.
        const auto end = host.find(']');
        if (end == std::string_view::npos)
            return {};
        return AsciiLower(host.substr(1, end - 1));
    }
    // "Jukebox:8765" gives "jukebox"; without a colon the whole text stays.
    return AsciiLower(host.substr(0, host.find(':')));
}

bool KnownHost(const mhd::Request& request, const std::vector<std::string>& names) {
    const std::optional<std::string> header = request.Header("Host");
    if (!header)
        return false;
    const std::string host = HostOfHeader(*header);
    if (host.empty())
        return false;
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return AsciiLower(name) == host; });
}

bool FromOwnPage(const mhd::Request& request) {
    if (const auto site = request.Header("Sec-Fetch-Site");
        site && AsciiLower(TrimBlanks(*site)) != "same-origin")
        return false;
    const auto origin = request.Header("Origin");
    if (!origin)
        return true;
    const auto host = request.Header("Host");
    return host && AsciiLower(TrimBlanks(*origin)) == "http://" + AsciiLower(TrimBlanks(*host));
}

bool JsonContentType(const mhd::Request& request) {
    const auto type = request.Header("Content-Type");
    if (!type)
        return false;
    const std::string_view value = *type;
    // Parameters are cut off first, so "application/json; charset=utf-8" passes.
    return AsciiLower(TrimBlanks(value.substr(0, value.find(';')))) == "application/json";
}

} // namespace zarnu

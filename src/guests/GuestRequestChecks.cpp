#include "guests/GuestRequestChecks.h"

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

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string HostOfHeader(std::string_view host) {
    host = Trimmed(host);
    if (!host.empty() && host.front() == '[') {
        const auto end = host.find(']');
        if (end == std::string_view::npos)
            return {};
        return AsciiLower(host.substr(1, end - 1));
    }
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
        site && AsciiLower(Trimmed(*site)) != "same-origin")
        return false;
    const auto origin = request.Header("Origin");
    if (!origin)
        return true;
    const auto host = request.Header("Host");
    return host && AsciiLower(Trimmed(*origin)) == "http://" + AsciiLower(Trimmed(*host));
}

bool JsonContentType(const mhd::Request& request) {
    const auto type = request.Header("Content-Type");
    if (!type)
        return false;
    const std::string_view value = *type;
    return AsciiLower(Trimmed(value.substr(0, value.find(';')))) == "application/json";
}

} // namespace zarnu

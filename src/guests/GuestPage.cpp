/*
 * Joins the compiled-in page with a policy that names its script and style by their SHA-256
 * digests. The digests arrive as hex and HashSource turns them into the base64 form that browsers
 * compare, so page text and digests must always change together.
 */
#include "guests/GuestPage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarnu {

namespace guest_page {
// Without extern, a const array at namespace scope would be private to this unit.
extern const char kHtml[];
extern const char kStyleSha256[];
extern const char kScriptSha256[];
} // namespace guest_page

namespace {

// A hash source of the policy: the digest in base64, from its hex form.
std::string HashSource(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        if (n > 1)
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        // A group of n bytes gives n + 1 digits, then padding: the 32 bytes of a digest make ten
        // full groups and one of two bytes, so 43 digits and one equals sign.
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return "'sha256-" + text + "'";
}

GuestPage Build() {
    GuestPage page;
    page.html = guest_page::kHtml;
    page.policy = "default-src 'none'; script-src " + HashSource(guest_page::kScriptSha256) +
                  "; style-src " + HashSource(guest_page::kStyleSha256) +
                  "; img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'";
    return page;
}

} // namespace

const GuestPage& GuestPage::Get() {
    // Initialised on the first call, once even when threads race.
    static const GuestPage page = Build();
    return page;
}

} // namespace zarnu

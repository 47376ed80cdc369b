#pragma once

#include <string>

namespace zarnu {

// The guests' page, one document with its style and script inside, so it
// loads in one round trip; the policy lets run only that exact script and
// style (by their hashes), nothing injected and nothing from elsewhere.
struct GuestPage {
    std::string html;
    std::string policy; // the Content-Security-Policy header

    // Built once from the compiled-in resources.
    static const GuestPage& Get();
};

} // namespace zarnu

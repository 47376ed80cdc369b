#include "lib/microhttpd/Message.h"

#include "support/ProcessLocale.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

// Header names ignore the case of A to Z in every locale; in Turkish the C
// library does not take "I" for the capital of "i".
TEST(RequestHeader, NamesMatchIgnoringAsciiCaseInEveryLocale) {
    mhd::Request request;
    request.headers = {{"if-none-match", "\"a\""}, {"ORIGIN", "http://x"}, {"Host", "h"}};
    for (const char* name : test::kLocales) {
        const test::ProcessLocale locale(name);
        if (!locale.Active())
            continue;
        EXPECT_EQ(request.Header("If-None-Match"), "\"a\"") << name;
        EXPECT_EQ(request.Header("Origin"), "http://x") << name;
        EXPECT_EQ(request.Header("HOST"), "h") << name;
        EXPECT_FALSE(request.Header("Hos")) << name;
        EXPECT_FALSE(request.Header("Hosts")) << name;
        // Only A to Z fold: the dotless i is no spelling of "i".
        EXPECT_FALSE(request.Header("Or\u0131gin")) << name;
    }
}

} // namespace
} // namespace zarnu

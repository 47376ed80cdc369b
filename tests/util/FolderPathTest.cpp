#include "util/FolderPath.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

TEST(FolderPathTest, WritesAPathAsTheWalkBuildsPaths) {
    struct Case {
        const char* written;
        const char* normal;
    };
    const Case cases[] = {
        {"/media/usb", "/media/usb"},
        {"/media/usb/", "/media/usb"},
        {"/media//usb//", "/media/usb"},
        {"/media/./usb/.", "/media/usb"},
        {"//", "/"},
        {"/", "/"},
        {"/./..", "/"}, // the root is its own parent
        {"/../media", "/media"},
        {"/media/link/../x", "/media/link/../x"}, // a link's parent need not be /media
        {"/media/..", "/media/.."},
        {"Musik/", "Musik"}, // relative paths stay relative
        {"./Musik", "Musik"},
        {"./", "."},
        {"", ""},
        {"/Mü sik/ a ", "/Mü sik/ a "}, // blanks and UTF-8 are names like any other
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalFolderPath(c.written), c.normal) << c.written;
}

} // namespace
} // namespace zarnu

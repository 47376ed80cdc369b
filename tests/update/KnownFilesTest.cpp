// The rebuild's lookup of the previous titles by folder and name.
#include "update/KnownFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnu {
namespace {

// Whatever the order of the lookups, KnownFiles finds what FindItem finds.
TEST(KnownFiles, FindsWhatThePathIndexFinds) {
    TPlaylist list;
    const std::vector<std::string> stored = {
        "/m/a/1.mp3",
        "/m/a/2.mp3",
        "/m/b/1.mp3",
        "/m/a/3.mp3",   // a folder in two runs
        "/m/a/b/1.mp3", // a folder inside another
        "x.mp3",
        "/x.mp3", // no folder, the root
        "/m/c/\xC3\xBC.ogg",
    };
    for (const std::string& path : stored) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        list.AddItem(item);
    }
    // A doubled path, as a damaged file gives, stays outside the path index.
    list.GetItem(list.NewItem())->FileName = "/m/a/2.mp3";

    const std::vector<std::string> lookups = {
        "/m/a/1.mp3",
        "/m/a/3.mp3",
        "/m/a/2.mp3", // out of order: the doubled one comes next
        "/m/b/1.mp3",
        "/m/a/b/1.mp3",
        "/m/a/1.mp3",
        "/m/a/2.mp3",
        "/m/a/3.mp3", // in order
        "/m/a/4.mp3",
        "/m/d/1.mp3",
        "/m/a",
        "/m/a/",
        "/m/a/b", // absent
        "/x.mp3",
        "x.mp3",
        "/m/c/\xC3\xBC.ogg",
        "/m/b/1.mp3",
        "",
        "/",
    };
    KnownFiles known(list);
    for (const std::string& path : lookups) {
        SCOPED_TRACE(path);
        EXPECT_EQ(known.Find(path), list.FindItem(path));
    }
}

} // namespace
} // namespace zarnu

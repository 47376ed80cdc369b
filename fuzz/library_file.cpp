// Feeds arbitrary bytes to the library file reader, through a real file and
// from memory, and checks that what it keeps is a sound library: links in
// range forming the tree the array order makes, lookups agreeing with the
// tree walk, titles in UTF-8, and a save that reads back unchanged.

#include "library/DisplayOrder.h"
#include "library/Playlist.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace zarnu;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Looks a name up by following the stored links from record 0, a second opinion on what FindItem
// answers. Gives -1 for an empty list or when the path runs out of children.
std::int32_t WalkTree(const TPlaylist& list, std::string_view name) {
    std::int32_t node = list.Count() > 0 ? 0 : -1;
    for (std::int32_t steps = 0; node >= 0; ++steps) {
        // With 3 records a path without a loop ends by steps 2, so a loop is caught at steps 4.
        Check(steps <= list.Count()); // a cycle would never end
        const TPlaylistItem& item = *list.GetItem(node);
        // The comparison is by bytes: looking for "b" at a node named "a" gives a positive order
        // and goes to Right.
        const int order = name.compare(item.FileName);
        if (order == 0)
            return node;
        node = order > 0 ? item.Right : item.Left;
    }
    return -1;
}

void CheckLibrary(const TPlaylist& list) {
    const std::int32_t n = list.Count();
    for (std::int32_t p = 0; p < n; ++p) {
        const TPlaylistItem& item = *list.GetItem(p);
        Check(item.Left >= -1 && item.Left < n);
        Check(item.Right >= -1 && item.Right < n);
        // Positions are compared, not just presence: where a name occurs twice, both lookups must
        // stop at the same record.
        Check(list.FindItem(item.FileName) == WalkTree(list, item.FileName));
        // Two lookups that both miss would agree on -1, so being found is demanded separately.
        Check(list.FindItem(item.FileName) >= 0);
        // A NaN weight fails here too, as it compares false with everything.
        Check(ItemWeight(item) >= 0.0);
        Check(IsValidUtf8(item.Title));
    }
}

TPlaylist LoadThroughFile(std::string_view bytes) {
    TPlaylist list;
    const int fd = ::memfd_create("library", 0);
    if (fd < 0)
        return list;
    // A write may take fewer bytes than offered, so the loop goes on with the rest.
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written <= 0)
            break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // The descriptor has to stay open until the load is over, because the path exists only as long
    // as it does.
    list.LoadFromFile("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    return list;
}

// Compares record by record with the links included, so the same tracks in a differently shaped
// tree count as different.
bool SameRecords(const TPlaylist& a, const TPlaylist& b) {
    if (a.Count() != b.Count())
        return false;
    for (std::int32_t p = 0; p < a.Count(); ++p) {
        const TPlaylistItem& x = *a.GetItem(p);
        const TPlaylistItem& y = *b.GetItem(p);
        if (x.Left != y.Left || x.Right != y.Right || x.FileName != y.FileName ||
            x.FileTime != y.FileTime || x.FileSize != y.FileSize || x.Title != y.Title ||
            x.Length != y.Length || x.Rating != y.Rating || x.Plays != y.Plays ||
            x.LengthText != y.LengthText || x.RatingText != y.RatingText)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TPlaylist list;
    list.LoadFromData(bytes);
    CheckLibrary(list);
    if (size >= 4)
        Check(list.Capacity() == static_cast<std::size_t>(list.Count()));
    Check(SameRecords(list, LoadThroughFile(bytes)));

    TPlaylist again;
    again.LoadFromData(list.SaveToData());
    Check(SameRecords(list, again));

    for (std::uint8_t order : {0, 1}) {
        std::vector<std::int32_t> view = BuildDisplayOrder(list, order);
        // Once sorted, entry i must be i; a repeated or skipped position such as 0, 0, 2 traps at
        // index 1.
        std::sort(view.begin(), view.end());
        for (std::size_t i = 0; i < view.size(); ++i)
            Check(view[i] == static_cast<std::int32_t>(i));
    }

    // Additions after loading keep the tree the walk follows.
    const std::int32_t before = list.Count();
    // The count is taken beforehand, so records appended by the loop could not lengthen it.
    for (std::int32_t p = 0; p < before; ++p)
        Check(list.AddItem(*list.GetItem(p)) == list.FindItem(list.GetItem(p)->FileName));
    TPlaylistItem extra;
    // The name is raw input: it may be empty, hold zero bytes or equal one already in the list.
    extra.FileName = std::string(bytes.substr(0, std::min<std::size_t>(size, 16)));
    list.AddItem(extra);
    CheckLibrary(list);
    if (list.Count() > 0) {
        SeededRandom random(size);
        Check(list.ChooseRandom(random) != nullptr);
    }
    return 0;
}

#pragma once

#include "library/Playlist.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnu {

// The titles of a library by folder and name, for the rebuild's lookups. The
// walk meets the files of one folder together and mostly in the order the
// library stored them, so a lookup finds its folder once for all its files
// and the name at the folder's next stored place, instead of comparing whole
// paths down the path index. It finds what FindItem finds. The library must
// keep its paths while this lives.
class KnownFiles {
  public:
    explicit KnownFiles(const TPlaylist& list);
    KnownFiles(const KnownFiles&) = delete;
    KnownFiles& operator=(const KnownFiles&) = delete;

    // The position of the title with this path, -1 for none.
    std::int32_t Find(std::string_view path);

  private:
    struct Folder {
        std::vector<std::int32_t> positions; // in library order
        std::size_t next = 0;                // where the next lookup looks first
        std::unordered_map<std::string_view, std::size_t> byName; // index in positions; made at
                                                                  // the first miss
    };
    std::string_view NameAt(std::int32_t position) const;

    const TPlaylist& list_;
    std::unordered_map<std::string_view, Folder> folders_;
    std::string_view lastFolder_;
    Folder* last_ = nullptr;
};

} // namespace zarnu

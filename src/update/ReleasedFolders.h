#pragma once

#include <string>
#include <vector>

namespace zarnu {

// The folders whose titles the user gave up in the settings dialog: a title
// below one of them that lies outside every include folder or inside an
// excluded one is dropped by the rebuild instead of being kept dormant.
struct ReleasedFolders {
    std::vector<std::string> includes;   // include folders removed from the list
    std::vector<std::string> exclusions; // excluded folders added to the list

    bool Empty() const { return includes.empty() && exclusions.empty(); }
};

} // namespace zarnu

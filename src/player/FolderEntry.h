#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

// What becomes of a folder chosen for one of the settings dialog's lists.
struct FolderEntry {
    enum class Outcome {
        Add,       // `folder` goes at the end of the list
        Nothing,   // no folder was chosen
        Duplicate, // the list holds it already; `notice` tells the user
    };
    Outcome outcome = Outcome::Nothing;
    std::string folder; // as the list keeps it, in the walk's spelling
    std::string notice; // German, for the user
};

// The entry for `chosen` in a folder list: written as the walk writes paths
// (NormalFolderPath), and refused when the list has it already. Include
// folders compare exactly, as the library's paths do; excluded folders
// ignoring letter case, as the walk matches them. An empty choice adds
// nothing: it would walk the whole file system.
FolderEntry ChooseFolderEntry(const std::vector<std::string>& list, std::string_view chosen,
                              bool ignoreCase);

} // namespace zarnu

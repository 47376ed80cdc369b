#pragma once

#include <string>

namespace zarnu {

// A folder the walk could not read wholly: opening or listing it, or reading
// one of its entries, failed with an error other than "no such file" (a dying
// disk, a network share that dropped, no access). Nothing missing from it
// counts as gone.
struct UnreadableFolder {
    std::string path;
    int error = 0; // the errno of its first failure
};

} // namespace zarnu

/*
 * Rebuilds a path from its components, dropping the empty and "." ones, without touching the file
 * system.
 */
#include "util/FolderPath.h"

namespace zarnu {

std::string NormalFolderPath(std::string_view path) {
    if (path.empty())
        return {};
    const bool absolute = path.front() == '/';
    std::string out = absolute ? "/" : "";
    std::size_t start = 0;
    // A trailing slash yields one last empty part, which is skipped: "/a//./b/" becomes "/a/b",
    // while "/../a" becomes "/a".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && out == "/")
            continue;
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += part;
    }
    return out.empty() ? "." : out;
}

} // namespace zarnu

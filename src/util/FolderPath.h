#pragma once

#include <string>
#include <string_view>

namespace zarnu {

// A folder or file path written by hand, in the one spelling the walk builds
// its paths in: doubled "/" collapsed, "." components and a trailing "/"
// removed. Only text is looked at, so links stay as written; ".." is kept,
// since "a/link/.." need not be "a", except right after the root, whose
// parent is the root itself. "/" stays "/", an empty path stays empty, and a
// relative path that is nothing but "." components becomes ".".
std::string NormalFolderPath(std::string_view path);

} // namespace zarnu

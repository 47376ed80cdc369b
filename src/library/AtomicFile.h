#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace zarnu {

// Replaces the content of the file at path by data so that a reader sees
// either the old or the new content, never a mixture or a truncated file:
// the data goes to a temporary file in the same folder, is flushed to disk
// and renamed over the old one. An existing file keeps its permissions.
//
// Returns false, having changed nothing, when the folder or the existing
// file is not writable. Throws std::system_error when writing fails (disk
// full, input/output error); the old file then stays as it was.
bool ReplaceFileContent(const std::string& path, std::string_view data);

// The same, saying why nothing was changed: no error when the content was
// replaced, else the reason the file or its folder is not writable.
std::error_code TryReplaceFileContent(const std::string& path, std::string_view data);

// Why ReplaceFileContent would refuse the path before writing anything (the
// file or its folder not writable, no regular file), or no error.
std::error_code CheckReplaceable(const std::string& path);

} // namespace zarnu

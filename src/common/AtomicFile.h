#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnu {

// The whole content of a file: empty when it does not exist, nothing when it
// exists but cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& fileName);

// Replaces the file's content so that a crash or a full disk never leaves a
// half-written file: the content goes to a temporary file in the same folder,
// is flushed to disk and renamed over the old one, which keeps its permissions.
// A symbolic link is followed, so the file it points to is replaced. Throws
// std::runtime_error "cannot write FILE: reason" on any failure (a read-only
// file included); the old file then stays as it was.
void ReplaceFileAtomically(const std::string& fileName, std::string_view content);

} // namespace zarnu

#pragma once

#include <string>
#include <system_error>

namespace zarnu {

// The name under which a library file that loaded with damage is kept.
std::string DamagedCopyName(const std::string& fileName);

// Keeps the bytes of the file as they are now under DamagedCopyName,
// replacing an earlier copy atomically. Returns why nothing could be kept,
// or no error.
std::error_code KeepDamagedCopy(const std::string& fileName);

} // namespace zarnu

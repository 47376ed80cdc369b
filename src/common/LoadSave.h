#pragma once

#include <string>

namespace zarnu {

inline constexpr const char* ConfigFileName = "zarnu.ini";
inline constexpr const char* LibraryFileName = "zarnu.pl";

// Reads the settings and folder lists; a missing file gives the defaults,
// an unreadable one changes nothing.
void LoadSettings(const std::string& fileName = ConfigFileName);
// Writes them atomically, keeping unknown sections and keys. Returns silently
// when the existing file cannot be read; throws std::runtime_error naming the
// file and the reason when it cannot be written.
void SaveSettings(const std::string& fileName = ConfigFileName);

} // namespace zarnu

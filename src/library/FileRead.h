#pragma once

#include <string>

namespace zarnu {

// Appends all that is left to read from the open descriptor fd to data.
// Returns 0, or the errno of the read that failed (interrupted reads are repeated).
int ReadToEnd(int fd, std::string& data);

} // namespace zarnu

#pragma once

#include <string>

namespace zarnu {

// The C library's text for an errno value, safe to ask from any thread
// (strerror may hand every thread the same buffer).
std::string ErrorText(int error);

} // namespace zarnu

#pragma once

#include <taglib/tstring.h>

#include <string>

namespace zarnu::taglib {

// The text as UTF-8, cut at its first zero character.
std::string ToUtf8(const TagLib::String& text);

} // namespace zarnu::taglib

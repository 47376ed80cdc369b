/*
 * Converts TagLib text to UTF-8 before cutting it, since there a zero byte is only U+0000.
 */
#include "lib/taglib/TagText.h"

namespace zarnu::taglib {

std::string ToUtf8(const TagLib::String& text) {
    std::string bytes = text.to8Bit(true);
    const auto zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

} // namespace zarnu::taglib

#include "util/Id3v1Field.h"

#include "util/TextCodec.h"

#include <algorithm>
#include <string_view>

namespace zarnu {

std::string Id3v1FieldText(const std::uint8_t* bytes, std::size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    if (const std::size_t zero = raw.find('\0'); zero != std::string_view::npos)
        raw = raw.substr(0, zero);
    else
        while (!raw.empty() && raw.back() == ' ')
            raw.remove_suffix(1);
    // Plain ASCII reads the same either way; only a multi-byte sequence is
    // evidence of UTF-8.
    const bool hasHighByte =
        std::any_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) != 0; });
    if (hasHighByte && IsValidUtf8(raw))
        return std::string(raw);
    return Cp1252ToUtf8WithC1Controls(raw);
}

} // namespace zarnu

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarnu {

// The text of one ID3v1 field as UTF-8: up to its first zero byte, or without
// its trailing blanks when it has none. Many taggers write UTF-8 into these
// fields, so bytes that are valid UTF-8 with at least one multi-byte sequence
// are taken as UTF-8; all others as code page 1252, whose undefined bytes
// become their C1 controls.
std::string Id3v1FieldText(const std::uint8_t* bytes, std::size_t size);

} // namespace zarnu

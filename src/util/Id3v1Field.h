#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarnu {

// The text of one ID3v1 field as UTF-8: up to its first zero byte, or without
// its trailing blanks when it has none, from code page 1252 whose undefined
// bytes become their C1 controls.
std::string Id3v1FieldText(const std::uint8_t* bytes, std::size_t size);

} // namespace zarnu

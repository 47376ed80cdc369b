/*
 * Genre names looked up by numeric code, with one text kept outside the table.
 */
#pragma once

#include <array>
#include <string_view>

namespace zarnu {

inline constexpr int kGenreCount = 148; // codes 0 .. 147
extern const std::array<std::string_view, kGenreCount> kGenreNames;
inline constexpr std::string_view kGenreNotGiven = "(nicht angegeben)"; // code 255

} // namespace zarnu

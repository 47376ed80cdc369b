#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarnu::tag {

// The first `limit` bytes (or fewer) that zlib data inflates to; what a damaged
// stream gave before its damage, empty when it gave nothing.
std::string InflateStart(std::string_view compressed, std::size_t limit);

} // namespace zarnu::tag

#pragma once

#include <cstdint>
#include <string>

namespace zarnu {

std::string FormatThousands(std::int64_t value);  // 1'234'567
std::string FormatTimeSpan(std::int64_t seconds); // "1.5 Minuten"
// Fixed point with one decimal and "." (7 significant digits, half away from zero).
std::string FormatOneDecimal(long double value);

} // namespace zarnu

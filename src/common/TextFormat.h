#pragma once

#include <cstdint>
#include <string>

namespace zarnu {

std::string FormatThousands(std::int64_t value);  // 1'234'567
std::string FormatTimeSpan(std::int64_t seconds); // "1.5 Minuten"
// Fixed point with one decimal and "." (7 significant digits, half away from zero).
// The exact value is rounded once, to one decimal or, from 10^6 on, to the
// seven significant digits that are coarser, the half away from zero: 6.25
// gives "6.3", 59.9833333 "60.0" and 19.049995 "19.0". A value with more than 7 digits before the
// point gets the exponent form "d.ddddddE+XX" (7 significant digits, an exponent of at least two
// digits, e.g. "1.234568E+07"). A result that rounds to zero has no minus sign; not-a-number and
// infinities give "NAN", "INF" and "-INF".
std::string FormatOneDecimal(long double value);

} // namespace zarnu

#pragma once

#include <cstdint>
#include <string>

namespace zarnu {

std::string FormatThousands(std::int64_t value);  // 1'234'567
std::string FormatTimeSpan(std::int64_t seconds); // "1.5 Minuten"
// The quotient num / den in fixed point with one decimal and ".", whatever the
// process's locale. It is rounded once, from the exact quotient, the half away
// from zero: to one decimal or, from 10^6 on, to the seven significant digits
// that are coarser. So 63 / 60 gives "1.1", 7 / 20 "0.4" and 5999 / 100 "60.0".
// A quotient of more than 7 digits before the point gets the exponent form
// "d.ddddddE+XX" (seven significant digits, the half away from zero, an
// exponent of at least two digits: 12345665 / 1 gives "1.234567E+07"). A
// result that rounds to zero has no minus sign; a denominator of 0 gives
// "NAN" for 0 and "INF" or "-INF" otherwise.
std::string FormatOneDecimal(std::int64_t num, std::int64_t den);

} // namespace zarnu

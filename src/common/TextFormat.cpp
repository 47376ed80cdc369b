#include "common/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zarnu {

std::string FormatThousands(std::int64_t value) {
    // std::to_string handles INT64_MIN, which negating would overflow.
    std::string text = std::to_string(value);
    const std::size_t firstDigit = (value < 0) ? 1 : 0;
    // Walk back from the right in steps of three; never put a separator in front of the first
    // digit.
    for (std::size_t p = text.size(); p > firstDigit + 3;) {
        p -= 3;
        text.insert(p, 1, '\'');
    }
    return text;
}

namespace {

// Rounds the decimal digit string of a non-negative number (digits before the
// point given by intDigits, may be <= 0) to one decimal, halves away from zero.
std::string RoundToOneDecimal(const std::string& digits, int intDigits) {
    // Lay the digits out as a fixed-point string with an explicit integer part.
    std::string intPart;
    std::string fracPart;
    if (intDigits <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
    } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
        intPart = digits + std::string(static_cast<std::size_t>(intDigits) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<std::size_t>(intDigits));
        fracPart = digits.substr(static_cast<std::size_t>(intDigits));
    }
    fracPart.resize(std::max<std::size_t>(fracPart.size(), 2), '0');

    std::string kept = intPart + fracPart.substr(0, 1); // all digits up to the first decimal
    if (fracPart[1] >= '5') {
        // Carry the increment through the kept digits.
        std::size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
            if (i == 0)
                kept.insert(kept.begin(), '1');
        }
    }
    return kept.substr(0, kept.size() - 1) + "." + kept.substr(kept.size() - 1);
}

} // namespace

std::string FormatOneDecimal(long double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // Seven significant digits first: "d.ddddddE+x" gives exactly those digits and the exponent.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6Le", std::fabs(value));
    const std::string sci = buffer;
    const std::size_t ePos = sci.find('e');
    const std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2); // 7 digits
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    const bool negative = std::signbit(value);

    if (exponent >= 7) {
        // More than seven digits before the point cannot be shown to one decimal.
        std::snprintf(buffer, sizeof buffer, "%s%c.%sE%+03d", negative ? "-" : "", digits[0],
                      digits.substr(1).c_str(), exponent);
        return buffer;
    }

    std::string text = RoundToOneDecimal(digits, exponent + 1);
    if (negative && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-'); // no "-0.0" for tiny negative values
    return text;
}

std::string FormatTimeSpan(std::int64_t seconds) {
    const auto exact = static_cast<long double>(seconds);
    if (seconds < 60)
        return std::to_string(seconds) + " Sekunden";
    if (seconds < 3600)
        return FormatOneDecimal(exact / 60.0L) + " Minuten";
    if (seconds < 86400)
        return FormatOneDecimal(exact / 3600.0L) + " Stunden";
    return FormatOneDecimal(exact / 86400.0L) + " Tage";
}

} // namespace zarnu

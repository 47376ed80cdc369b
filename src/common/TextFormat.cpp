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

// The exact decimal expansion of a non-negative value below 10^7, rounded once
// at `decimals` places (0 or 1), the half away from zero; the digits of a long
// double below 10^7 end long before the 80th place.
std::string RoundExactly(long double magnitude, int decimals) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.80Lf", magnitude);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    const bool up = text[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = text.substr(0, point) + text.substr(point + 1, decimals);
    for (std::size_t i = kept.size(); up && i-- > 0;) {
        if (kept[i] != '9') {
            ++kept[i];
            break;
        }
        kept[i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
    }
    if (decimals == 0)
        return kept + ".0";
    return kept.substr(0, kept.size() - 1) + "." + kept.substr(kept.size() - 1);
}

} // namespace

std::string FormatOneDecimal(long double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    const bool negative = std::signbit(value);
    const long double magnitude = std::fabs(value);

    // From 10^6 on seven significant digits are coarser than one decimal.
    std::string text;
    if (magnitude < 1e7L)
        text = RoundExactly(magnitude, magnitude < 1e6L ? 1 : 0);
    if (text.empty() || text.size() > 9) {
        // More than seven digits before the point cannot be shown to one decimal.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%.6LE", negative ? "-" : "", magnitude);
        return buffer;
    }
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

#include "common/TextFormat.h"

#include <string>

namespace zarnu {

namespace {

// Products of two 64-bit magnitudes need 128 bits.
__extension__ typedef unsigned __int128 Wide;

// The decimal digits of a value below 10^38 (at most 39 digits).
std::string Digits(Wide value) {
    char buffer[40];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(p, end);
}

Wide Magnitude(std::int64_t v) {
    // Negating in unsigned arithmetic also covers the smallest 64-bit value.
    return v < 0 ? Wide{0} - static_cast<Wide>(v) : static_cast<Wide>(v);
}

// n / d rounded to a whole number, the half up; n, d below 2^126.
Wide RoundedQuotient(Wide n, Wide d) {
    return (2 * n + d) / (2 * d);
}

Wide PowerOfTen(int e) {
    Wide p = 1;
    while (e-- > 0)
        p *= 10;
    return p;
}

// Seven significant digits of n / d (at least 10^6 after rounding), "d.ddddddE+XX".
std::string ExponentForm(Wide n, Wide d) {
    // With n, d below 2^63 the quotient is below 10^19, so d * 10^(e - 6)
    // stays below 10^32 and every product below fits in 128 bits.
    int e = static_cast<int>(Digits(n / d).size()) - 1;
    Wide mantissa = RoundedQuotient(n, d * PowerOfTen(e - 6));
    if (mantissa == PowerOfTen(7)) { // 9999999.5 rounds up to the next power
        mantissa = PowerOfTen(6);
        ++e;
    }
    const std::string digits = Digits(mantissa);
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "E+";
    if (e < 10)
        text += '0';
    return text + std::to_string(e);
}

} // namespace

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

std::string FormatOneDecimal(std::int64_t num, std::int64_t den) {
    if (den == 0)
        return num == 0 ? "NAN" : (num < 0 ? "-INF" : "INF");
    const bool negative = (num < 0) != (den < 0);
    const Wide n = Magnitude(num);
    const Wide d = Magnitude(den);

    std::string text;
    if (n < d * 1'000'000) {
        // Below 10^6 one decimal is the coarser rounding: whole tenths.
        const Wide tenths = RoundedQuotient(10 * n, d);
        const std::string digits = Digits(tenths);
        text =
            (digits.size() == 1 ? "0" : digits.substr(0, digits.size() - 1)) + "." + digits.back();
        if (tenths == 0)
            return text; // no "-0.0" for tiny negative values
    } else {
        // From 10^6 on seven significant digits leave no decimal; more than
        // seven digits before the point cannot be shown in fixed point.
        const Wide whole = RoundedQuotient(n, d);
        text = whole < PowerOfTen(7) ? Digits(whole) + ".0" : ExponentForm(n, d);
    }
    return negative ? "-" + text : text;
}

std::string FormatTimeSpan(std::int64_t seconds) {
    if (seconds < 60)
        return std::to_string(seconds) + " Sekunden";
    if (seconds < 3600)
        return FormatOneDecimal(seconds, 60) + " Minuten";
    if (seconds < 86400)
        return FormatOneDecimal(seconds, 3600) + " Stunden";
    return FormatOneDecimal(seconds, 86400) + " Tage";
}

} // namespace zarnu

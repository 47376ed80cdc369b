/*
 * Checks the number formatters against exact texts, with tables that cover signs, the borders
 * between units and the ends of the 64-bit range. FormatThousands groups digits, FormatTimeSpan
 * picks a unit for a number of seconds, and FormatOneDecimal writes the quotient of two integers.
 * The last two share one rule: an exact half goes away from zero.
 */
#include "common/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zarnu {
namespace {

TEST(FormatThousands, GroupsOfThreeFromTheRight) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    // A sign directly before a full group gets no mark, as in -999. The smallest value has no
    // positive counterpart in 64 bits, so negating it before grouping would overflow.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1'000"},
        {100000, "100'000"},
        {1234567, "1'234'567"},
        {-1, "-1"},
        {-999, "-999"},
        {-1234, "-1'234"},
        {-123456, "-123'456"},
        {std::numeric_limits<std::int64_t>::max(), "9'223'372'036'854'775'807"},
        {std::numeric_limits<std::int64_t>::min(), "-9'223'372'036'854'775'808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
}

TEST(FormatTimeSpan, UnitsAndBorders) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // The unit follows from the whole seconds before rounding, which is why 3599 reads 60.0
    // Minuten and not 1.0 Stunden. Negative spans stay in seconds, even the largest, and the unit
    // stays plural for 1.
    const Case cases[] = {
        {1, "1 Sekunden"},
        {0, "0 Sekunden"},
        {-5, "-5 Sekunden"},
        {59, "59 Sekunden"},
        {60, "1.0 Minuten"},
        {90, "1.5 Minuten"},
        {3599, "60.0 Minuten"},
        {3600, "1.0 Stunden"},
        {3725, "1.0 Stunden"},
        {5400, "1.5 Stunden"},
        {86399, "24.0 Stunden"},
        {86400, "1.0 Tage"},
        {129600, "1.5 Tage"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 Sekunden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeSpan(c.seconds), c.text) << c.seconds;
}

// Each quotient lies exactly halfway between two texts; 90720 / 86400, for one, is 1.05.
TEST(FormatTimeSpan, ExactHalvesRoundAwayFromZero) {
    EXPECT_EQ(FormatTimeSpan(63), "1.1 Minuten");    // 1.05
    EXPECT_EQ(FormatTimeSpan(3780), "1.1 Stunden");  // 1.05
    EXPECT_EQ(FormatTimeSpan(90720), "1.1 Tage");    // 1.05
    EXPECT_EQ(FormatTimeSpan(3597), "60.0 Minuten"); // 59.95
    EXPECT_EQ(FormatTimeSpan(3591), "59.9 Minuten"); // 59.85
}

// Rounding in two steps would go wrong: 59.949999999 would first become 59.95 and then 60.0, while
// the right text is 59.9.
TEST(FormatOneDecimal, RoundedOnceFromTheExactQuotient) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Its magnitude is 2^63, one more than max, so min / -1 has no 64-bit result, though its text
    // is still expected.
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t num;
        std::int64_t den;
        const char* text;
    };
    // Seven significant digits are kept: 1234567.5 becomes 1234568.0. The exponent form starts at
    // 10000000, judged after rounding, so 9999999.5 already takes it. The sign is settled after
    // rounding too, which turns -0.04 into 0.0.
    const Case cases[] = {
        {0, 1, "0.0"},
        {0, -7, "0.0"},
        {625, 100, "6.3"}, // the half rounds away from zero
        {-625, 100, "-6.3"},
        {625, -100, "-6.3"},
        {-625, -100, "6.3"},
        {624, 100, "6.2"},
        {5, 100, "0.1"},
        {135, 1000, "0.1"},
        {27, 100, "0.3"},
        {675, 1000, "0.7"},
        {63, 60, "1.1"}, // 1.05 exactly, which no binary quotient holds
        {-63, 60, "-1.1"},
        {700, 2000, "0.4"},  // 7 of 2000 titles: 0.35 %
        {2100, 2000, "1.1"}, // 1.05 %
        {100, 3, "33.3"},
        {200, 3, "66.7"},
        {3599, 60, "60.0"}, // 59.98333 rounds up across the point
        {996, 100, "10.0"},
        {99999996, 100, "1000000.0"},
        {9999995, 10, "999999.5"},
        {1234567, 1, "1234567.0"},
        // A hair below a half stays below.
        {49999999, 1000000000, "0.0"},
        {59949999999, 1000000000, "59.9"},
        {190900, 10021, "19.0"},       // 19.049995 %
        {8644319, 86400, "100.0"},     // days
        {104910028, 1048576, "100.0"}, // MiB
        {12345675, 10, "1234568.0"},   // seven significant digits, half away
        {-12345675, 10, "-1234568.0"},
        {99999995, 10, "1.000000E+07"}, // rounds up into the exponent form
        {123456849, 1000, "123456.8"},
        {-4, 100, "0.0"}, // no negative zero
        {12345678, 1, "1.234568E+07"},
        {12345665, 1, "1.234567E+07"}, // the half away from zero in the exponent form too
        {-12345665, 1, "-1.234567E+07"},
        {12345664999, 1000, "1.234566E+07"},
        {-98765432109, 1, "-9.876543E+10"},
        // The widest operands: no product may overflow.
        {max, 1, "9.223372E+18"},
        {min, 1, "-9.223372E+18"},
        {min, -1, "9.223372E+18"},
        {max, max, "1.0"},
        {max, min, "-1.0"},
        {1, max, "0.0"},
        {min, max, "-1.0"},
        {max, 2, "4.611686E+18"},
        // No divisor: what a division by zero gives in floating point.
        {0, 0, "NAN"},
        {5, 0, "INF"},
        {-5, 0, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOneDecimal(c.num, c.den), c.text) << c.num << " / " << c.den;
}

} // namespace
} // namespace zarnu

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

TEST(FormatOneDecimal, RoundedOnceHalfAwayFromZero) {
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0L, "0.0"},
        {6.25L, "6.3"}, // the half rounds away from zero
        {-6.25L, "-6.3"},
        {6.24L, "6.2"},
        {0.05L, "0.1"},
        {0.135L, "0.1"},
        {0.27L, "0.3"},
        {0.675, "0.7"}, // binary double just above .675
        {100.0L / 3.0L, "33.3"},
        {200.0L / 3.0L, "66.7"},
        {3599.0L / 60.0L, "60.0"}, // 59.98333 rounds up across the point
        {9.96L, "10.0"},
        {999999.96L, "1000000.0"},
        {1234567.0L, "1234567.0"},
        // Rounded once, from the exact value: a hair below a half stays below.
        {0.049999996L, "0.0"},
        {59.949999996L, "59.9"},
        {1909.0L * 100 / 10021, "19.0"},         // 19.049995 %
        {8644319.0L / 86400, "100.0"},           // days
        {104910028.0L / (1024 * 1024), "100.0"}, // MiB
        {1234567.5L, "1234568.0"},               // seven significant digits, half away
        {9999999.5L, "1.000000E+07"},
        {123456.849L, "123456.8"},
        {-0.04L, "0.0"}, // no negative zero
        {12345678.0L, "1.234568E+07"},
        {-98765432109.0L, "-9.876543E+10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOneDecimal(c.value), c.text) << static_cast<double>(c.value);
}

TEST(FormatOneDecimal, NotANumberAndInfinity) {
    EXPECT_EQ(FormatOneDecimal(std::numeric_limits<long double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatOneDecimal(std::numeric_limits<long double>::infinity()), "INF");
    EXPECT_EQ(FormatOneDecimal(-std::numeric_limits<long double>::infinity()), "-INF");
}

} // namespace
} // namespace zarnu

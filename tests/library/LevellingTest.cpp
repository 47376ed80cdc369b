// The levelling gain: the tag's or the measured loudness brought to the
// target, never lifting a title's peak above the ceiling.

#include "library/Levelling.h"

#include <gtest/gtest.h>

#include <limits>

namespace zarnu {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Measured titles aim at -18: -30 needs +12 and -8 needs -10. The peak may reach -1 at most, so a
// peak of -4 cuts the raise of 12 to 3, and one of 0.5 forces -1.5 even on a title already at the
// target.
TEST(LevellingTest, TheGainMeetsTheTargetUnderThePeakCeiling) {
    struct Case {
        const char* name;
        TitleLoudness loudness;
        double gain;
    };
    // Each triple gives the measured loudness, the peak and the tag's gain. Without a known peak
    // no raise is allowed, so 6.0 becomes 0.0 while -6.5 stays. Silence needs its own answer, as
    // the distance to the target is infinite.
    const Case cases[] = {
        {"a quiet title is raised", {-30.0, -20.0, kUnknown}, 12.0},
        {"a loud title is lowered", {-8.0, -0.5, kUnknown}, -10.0},
        {"its peak holds the raise", {-30.0, -4.0, kUnknown}, 3.0},
        {"a peak above full scale lowers it", {-18.0, 0.5, kUnknown}, -1.5},
        {"the tag's gain before the measurement", {-30.0, -20.0, -8.2}, -8.2},
        {"a tag's raise held by its peak", {kUnknown, -3.0, 6.0}, 2.0},
        {"a tag without a peak only lowers", {kUnknown, kUnknown, 6.0}, 0.0},
        {"a tag without a peak lowers", {kUnknown, kUnknown, -6.5}, -6.5},
        {"a measurement without a peak only lowers", {-30.0, kUnknown, kUnknown}, 0.0},
        {"silence stays as it is", {-kInf, -kInf, kUnknown}, 0.0},
        {"nothing known", {}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LevelGainDb(c.loudness), c.gain) << c.name;
}

} // namespace
} // namespace zarnu

// The track gain a file's tags give, in every spelling the taggers use, and
// nothing from values no title needs.

#include "info/GainTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zarnu {
namespace {

// Each case feeds its fields to a reader of its own, in the order written, and checks three values
// of the result: tagGainDb, peakDb and lufs. A refused value must leave the gain at NaN and not at
// 0, since 0 dB is a real gain, as the first Opus case shows.
TEST(GainTagsTest, EveryTaggersSpellingGivesTheGain) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> fields;
        double gain; // NaN: none
        double peak; // NaN: none
    };
    const double none = kUnknown;
    // R128 values count 1/256 dB towards -23 LUFS, and the expected gains lie 5 dB higher: -1280 /
    // 256 = -5 gives 0, and 256 / 256 = 1 gives 6, whatever the ReplayGain field added before it
    // says. -99999 does not fit a signed 16-bit number, whose least value is -32768. A peak turns
    // from a factor into decibels, so 0.5 becomes about -6.02; zero has no logarithm and counts as
    // no peak.
    const Case cases[] = {
        {"Vorbis comments",
         {{"REPLAYGAIN_TRACK_GAIN", "-8.20 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.5"}},
         -8.2,
         20 * std::log10(0.5)},
        {"APE items in small letters", {{"replaygain_track_gain", "+3.5 dB"}}, 3.5, none},
        {"ID3v2 TXXX",
         {{"TXXX", "[replaygain_track_gain] -1.25 dB"}, {"TXXX", "[other] 5 dB"}},
         -1.25,
         none},
        {"MP4 freeform", {{"----:com.apple.iTunes:replaygain_track_gain", "-4 dB"}}, -4, none},
        {"no unit, blanks", {{"REPLAYGAIN_TRACK_GAIN", "  -2.5 "}}, -2.5, none},
        {"a real minus sign", {{"REPLAYGAIN_TRACK_GAIN", "\u22126.0 dB"}}, -6, none},
        {"Opus: towards -23 LUFS in 1/256 dB", {{"R128_TRACK_GAIN", "-1280"}}, 0, none},
        {"Opus before ReplayGain",
         {{"REPLAYGAIN_TRACK_GAIN", "-9 dB"}, {"R128_TRACK_GAIN", "256"}},
         6,
         none},
        {"album gain is not the title's", {{"REPLAYGAIN_ALBUM_GAIN", "-3 dB"}}, none, none},
        {"+99 dB", {{"REPLAYGAIN_TRACK_GAIN", "+99 dB"}}, none, none},
        {"abc", {{"REPLAYGAIN_TRACK_GAIN", "abc"}}, none, none},
        {"a number and junk", {{"REPLAYGAIN_TRACK_GAIN", "-3 dB louder"}}, none, none},
        {"nan", {{"REPLAYGAIN_TRACK_GAIN", "nan"}}, none, none},
        {"empty", {{"REPLAYGAIN_TRACK_GAIN", ""}}, none, none},
        {"R128 not whole", {{"R128_TRACK_GAIN", "12.5"}}, none, none},
        {"R128 beyond 16 bits", {{"R128_TRACK_GAIN", "-99999"}}, none, none},
        {"a peak without a gain", {{"REPLAYGAIN_TRACK_PEAK", "0.9"}}, none, none},
        {"a peak of zero",
         {{"REPLAYGAIN_TRACK_GAIN", "-1 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0"}},
         -1,
         none},
        {"TXXX without its bracket", {{"TXXX", "[replaygain_track_gain -1 dB"}}, none, none},
    };
    for (const Case& c : cases) {
        TagGainReader reader;
        for (const auto& [name, value] : c.fields)
            reader.Add(name, value);
        const TitleLoudness result = reader.Result();
        // NaN compares unequal to every number, so EXPECT_NEAR could not confirm a missing value.
        if (std::isnan(c.gain))
            EXPECT_TRUE(std::isnan(result.tagGainDb)) << c.name << ": " << result.tagGainDb;
        else
            EXPECT_NEAR(result.tagGainDb, c.gain, 1e-9) << c.name;
        if (std::isnan(c.peak))
            EXPECT_TRUE(std::isnan(result.peakDb)) << c.name << ": " << result.peakDb;
        else
            EXPECT_NEAR(result.peakDb, c.peak, 1e-9) << c.name;
        // Tags give a gain and no measured loudness, so lufs stays NaN even for the R128 fields.
        EXPECT_TRUE(std::isnan(result.lufs)) << c.name;
    }
}

} // namespace
} // namespace zarnu

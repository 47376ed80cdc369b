/*
 * Collects loudness tags one at a time and turns them into a TitleLoudness. ReadTagGain passes a
 * stream's tag fields to TagGainReader::Add, which matches the name without regard to case, parses
 * the value and keeps it if it is plausible. Result then chooses between the gains found. A later
 * valid tag replaces an earlier one of its kind, while a bad value leaves it as it was.
 */
#include "info/GainTags.h"

#include "util/TextCodec.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace zarnu {

namespace {

// Gains beyond these are damaged or hostile tags, not music.
constexpr double kLowestGainDb = -50.0;
constexpr double kHighestGainDb = 30.0;

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative char values, which bytes above 127
    // can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size is tested first, as the subtraction would wrap round for a shorter text.
    return text.size() >= end.size() && SameLetters(text.substr(text.size() - end.size()), end);
}

// "-8.20 dB", "+3.1dB", "\u22124.5 dB", "0.98"; none for anything else.
std::optional<double> Number(std::string_view text, std::string_view unit = {}) {
    text = TrimBlanks(text);
    if (!unit.empty() && EndsWith(text, unit))
        text = TrimBlanks(text.substr(0, text.size() - unit.size()));
    bool negative = false;
    if (text.starts_with("\u2212")) {
        negative = true;
        // U+2212, the true minus sign, takes three bytes in UTF-8.
        text.remove_prefix(3);
    } else if (text.starts_with("-") || text.starts_with("+")) {
        // std::from_chars takes no leading plus, so the sign is cut off first.
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The whole text must be used up: "1e3" stops at the e in fixed format and is refused.
    // from_chars also reads "inf" and "nan", hence the last test.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> Gain(std::optional<double> db) {
    // A gain out of range is dropped, not clamped; -50 and 30 themselves still count.
    if (!db || *db < kLowestGainDb || *db > kHighestGainDb)
        return std::nullopt;
    return db;
}

} // namespace

void TagGainReader::Add(std::string_view name, std::string_view value) {
    // An ID3v2 TXXX frame comes as "[description] value".
    if (SameLetters(name, "TXXX") && value.starts_with('[')) {
        const std::size_t close = value.find(']');
        if (close == std::string_view::npos)
            return;
        // "[replaygain_track_gain] -8.20 dB" is split into the name inside the brackets and "
        // -8.20 dB", whose blanks Number trims.
        name = value.substr(1, close - 1);
        value = value.substr(close + 1);
    }
    if (SameLetters(name, "REPLAYGAIN_TRACK_GAIN") || EndsWith(name, ":replaygain_track_gain")) {
        if (const auto gain = Gain(Number(value, "dB")))
            replayGain_ = *gain;
    } else if (SameLetters(name, "REPLAYGAIN_TRACK_PEAK") ||
               EndsWith(name, ":replaygain_track_peak")) {
        const auto peak = Number(value);
        // The peak is a linear amplitude: 1.0 gives 0 dB, 0.5 about -6 dB. Zero has no logarithm.
        if (peak && *peak > 0 && *peak <= 100)
            peakDb_ = 20 * std::log10(*peak);
    } else if (SameLetters(name, "R128_TRACK_GAIN")) {
        // Q7.8 dB towards -23 LUFS, a whole number.
        const auto q78 = Number(value);
        // -2560 is -10 dB towards -23 LUFS; the added difference then moves it to kTargetLufs.
        if (q78 && *q78 == std::floor(*q78) && std::fabs(*q78) <= 32767)
            if (const auto gain = Gain(*q78 / 256 + (kTargetLufs + 23.0)))
                r128Gain_ = *gain;
    }
}

TitleLoudness TagGainReader::Result() const {
    TitleLoudness result;
    // R128 wins where both gains are known; a peak without a gain is left out.
    result.tagGainDb = std::isfinite(r128Gain_) ? r128Gain_ : replayGain_;
    if (std::isfinite(result.tagGainDb))
        result.peakDb = peakDb_;
    return result;
}

TitleLoudness ReadTagGain(TSoundStream stream) {
    TagGainReader reader;
    int count = 0;
    if (!FSOUND_Stream_GetNumTagFields(stream, &count))
        return {};
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        int length = 0;
        if (FSOUND_Stream_GetTagField(stream, i, nullptr, &name, &value, &length) && name && value)
            reader.Add(name, std::string_view(value, static_cast<std::size_t>(length)));
    }
    return reader.Result();
}

} // namespace zarnu

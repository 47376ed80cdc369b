/*
 * Finds the gain that levels a title and words it for the information panel. FindTitleLevel
 * combines the stream's tag with a stored measurement, looked up by path and the time and size
 * from StampOf, and measures only when it has neither. LevelGainDb turns the outcome into the
 * gain, which LoudnessLine later prints.
 */
#include "player/TitleLevel.h"

#include "info/GainTags.h"

#include <charconv>
#include <cmath>

#include <sys/stat.h>

namespace zarnu {

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds are widened before multiplying; 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                         st.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(st.st_size)};
}

TitleLevel FindTitleLevel(TSoundStream stream, const std::string& path, LoudnessTable& table,
                          bool measure, const std::atomic<bool>* cancel) {
    TitleLevel level;
    level.loudness = ReadTagGain(stream);
    const std::optional<FileStamp> stamp = StampOf(path);
    std::optional<LoudnessRecord> record =
        stamp ? table.Find(path, stamp->mtimeNs, stamp->size) : std::nullopt;
    const bool tagged = std::isfinite(level.loudness.tagGainDb);
    // Without a stamp there is nothing to tie a result to this version of the file. When
    // MeasureLoudness returns nothing, nothing is stored, so a later call can measure again.
    if (!record && !tagged && measure && stamp) {
        if (const auto measured = sound::MeasureLoudness(stream, cancel)) {
            record = LoudnessRecord{stamp->mtimeNs, stamp->size, measured->lufs, measured->peakDb,
                                    measured->soundEndMs};
            table.Put(path, *record);
        }
    }
    if (record) {
        level.loudness.lufs = record->lufs;
        level.soundEndMs = record->soundEndMs;
        // A tag without a peak is held by the measured one.
        if (std::isnan(level.loudness.peakDb))
            level.loudness.peakDb = record->peakDb;
    }
    level.known = tagged || record.has_value();
    level.gainDb = LevelGainDb(level.loudness);
    return level;
}

namespace {

// One decimal, a real minus sign, the same in every locale.
std::string Decibels(double value) {
    // Rounding comes before the sign is chosen: -0.04 becomes zero and prints as "0.0", without a
    // sign.
    const double rounded = std::round(value * 10) / 10;
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(rounded),
                                   std::chars_format::fixed, 1);
    std::string text(buffer, end.ptr);
    return rounded < 0 ? "\u2212" + text : rounded > 0 ? "+" + text : text;
}

} // namespace

std::string LoudnessLine(const TitleLevel& level) {
    if (!level.known)
        return {};
    // NaN here means that only the tag is known; the loudness is then worked back from its gain,
    // so a tag of -6 dB shows as 6 above kTargetLufs.
    const double lufs = level.loudness.lufs;
    std::string line = "Lautheit: ";
    if (std::isinf(lufs))
        line += "Stille";
    else if (std::isfinite(lufs))
        line += Decibels(lufs) + " LUFS";
    else
        line += Decibels(kTargetLufs - level.loudness.tagGainDb) + " LUFS";
    return line + ", Anpassung " + Decibels(level.gainDb) + " dB";
}

} // namespace zarnu

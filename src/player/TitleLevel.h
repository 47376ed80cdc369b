#pragma once

#include "library/Levelling.h"
#include "library/LoudnessFile.h"
#include "sound/Sound.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace zarnu {

// Titles longer than this are not measured when they start (their
// measurement would hold the start up for seconds): until the background
// analysis has reached them they play as their tags or the file say.
inline constexpr std::int32_t kLongestMeasuredAtStartMs = 10 * 60 * 1000;

// What the levelling knows of an open stream's title and the gain it gives.
struct TitleLevel {
    TitleLoudness loudness;
    double gainDb = 0;
    bool known = false; // from a tag or a measurement
    // Where the title's sound ends (ms), the silence after it not counted;
    // 0 or less where that is not known.
    std::int64_t soundEndMs = 0;
};

// The file's time and size that a measurement is valid for; none when it
// cannot be looked at.
struct FileStamp {
    std::int64_t mtimeNs = 0;
    std::int64_t size = 0;
};
std::optional<FileStamp> StampOf(const std::string& path);

// The tag's gain first, then the table's measurement; when neither is known
// and `measure` is set, the stream is measured (on the calling thread, until
// `cancel`) and the result kept in the table. Never touches the stream's playback.
TitleLevel FindTitleLevel(TSoundStream stream, const std::string& path, LoudnessTable& table,
                          bool measure, const std::atomic<bool>* cancel = nullptr);

// The information panel's line, e.g. "Lautheit: −9.8 LUFS, Anpassung −8.2 dB";
// empty when nothing is known.
std::string LoudnessLine(const TitleLevel& level);

} // namespace zarnu

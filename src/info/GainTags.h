#pragma once

#include "library/Levelling.h"
#include "sound/Sound.h"

#include <string_view>

namespace zarnu {

// The track gain and peak a file's tags give, read into a TitleLoudness (the
// loudness itself stays unknown): ReplayGain (REPLAYGAIN_TRACK_GAIN and
// _PEAK as Vorbis comments, APE items, ID3v2 TXXX frames or MP4 freeform
// atoms) and R128_TRACK_GAIN (Opus, relative to -23 LUFS and the header's
// gain, which decoding applies). A value that is no number, or lies beyond
// what any title needs, counts as none.
class TagGainReader {
  public:
    void Add(std::string_view name, std::string_view value);
    TitleLoudness Result() const;

  private:
    double replayGain_ = kUnknown;
    double r128Gain_ = kUnknown;
    double peakDb_ = kUnknown;
};

// The gain tags of an open stream.
TitleLoudness ReadTagGain(TSoundStream stream);

} // namespace zarnu

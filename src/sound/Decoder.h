#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zarnu::sound {

struct Source;

// Decodes one file to interleaved float stereo at the output rate, piece by piece.
class AudioDecoder {
  public:
    virtual ~AudioDecoder() = default;
    // Appends the next piece of audio to `out`; false once the end is reached
    // (the last piece may come with it). Undecodable parts are skipped.
    virtual bool Read(std::vector<float>& out) = 0;
    // The next Read begins `ms` milliseconds after the start of the title.
    virtual void Seek(std::int64_t ms) = 0;
};

// A decoder for the opened source; nullptr when the file can no longer be read.
std::unique_ptr<AudioDecoder> CreateDecoder(const Source& source, int outputRate);

} // namespace zarnu::sound

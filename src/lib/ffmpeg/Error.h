#pragma once

#include <stdexcept>

namespace zarnu::ffmpeg {

// A failed call into FFmpeg: its error code and FFmpeg's own words for it
// (av_strerror), e.g. "Invalid data found when processing input". The layer
// that talks to the user words the sentence around them.
class Error : public std::runtime_error {
  public:
    explicit Error(int code);
    int Code() const noexcept { return code_; }

  private:
    int code_;
};

// The result of an FFmpeg call, which throws Error when it is an error code.
int Check(int result);

} // namespace zarnu::ffmpeg

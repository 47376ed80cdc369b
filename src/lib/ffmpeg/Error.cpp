/*
 * Turns FFmpeg's negative result codes into exceptions carrying FFmpeg's message; Check hands zero
 * and positive results back unchanged, so calls can be wrapped in place.
 */
#include "lib/ffmpeg/Error.h"

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace zarnu::ffmpeg {

namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

Error::Error(int code) : std::runtime_error(ErrorText(code)), code_(code) {}

int Check(int result) {
    if (result < 0)
        throw Error(result);
    return result;
}

} // namespace zarnu::ffmpeg

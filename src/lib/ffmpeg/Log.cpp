/*
 * Sets FFmpeg's global log level so that only fatal and worse messages pass.
 */
#include "lib/ffmpeg/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace zarnu::ffmpeg {

void QuietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace zarnu::ffmpeg

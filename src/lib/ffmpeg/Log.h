#pragma once

namespace zarnu::ffmpeg {

// Silences FFmpeg's messages on standard error, once for the process: damaged
// files are expected in a music library, and a jukebox has nobody to read them.
void QuietLogs();

} // namespace zarnu::ffmpeg

#pragma once

#include "tag/TagFields.h"

#include <string>

namespace zarnu::tag {
class FileReader;
} // namespace zarnu::tag

namespace zarnu::sound {

// The bytes of the picture a file's tags embed: of the front cover when the
// tags hold several, else of the first one; empty when they hold none. Reads
// ID3v2 picture frames (MPEG and WAV files), Vorbis and Opus comments'
// pictures (Ogg files) and ASF pictures (WMA files) with TagLib.
std::string ReadEmbeddedPicture(const tag::FileReader& file, const char* path,
                                tag::Container container);

} // namespace zarnu::sound

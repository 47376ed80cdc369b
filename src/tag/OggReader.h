#pragma once

#include "tag/FileBytes.h"
#include "tag/TitleTags.h"

namespace zarnu::tag {

// An Ogg file of Vorbis, Opus, FLAC or Speex: the codec header and the
// comments from the first pages, the length from the granule position of the
// last page (less Opus's pre-skip). A file whose last page belongs to another
// stream than its first is a chain of streams one after another: its page
// headers are walked, and the length is that of every stream together.
TitleTags ReadOgg(FileBytes& file);

} // namespace zarnu::tag

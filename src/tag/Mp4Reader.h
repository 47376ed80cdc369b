#pragma once

#include "tag/FileBytes.h"
#include "tag/TitleTags.h"

namespace zarnu::tag {

// An MP4 audio file (AAC, ALAC): the atom tree's headers are walked, never
// the media data. The length is the sound track's as the decoder gives it:
// its media header's duration (for AAC a whole frame per packet) less the
// priming its edit list skips. The
// items of moov/udta/meta/ilst are the fields: ©nam, ©ART, ©alb, ©day, ©gen
// or gnre, trkn and ©cmt fill the slots, pictures (covr) give one line each,
// other text and number items their own names.
TitleTags ReadMp4(FileBytes& file);

} // namespace zarnu::tag

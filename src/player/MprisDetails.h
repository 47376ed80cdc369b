#pragma once

#include "info/TagDescription.h"
#include "sound/Sound.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zarnu {

// What the desktop's media controls show of a playing title besides its name
// and length; empty texts are values the title lacks.
struct MprisDetails {
    std::string artist;
    std::string album;
    std::optional<std::int32_t> trackNumber;
    std::string pictureFile; // the title's picture, in the cover cache or beside the title
};

// Takes the tag values the title's start read and finds its picture: the one
// its tags embed (from the open `stream`, written to the cover cache) or else
// a cover file in its folder. On the reading thread: it touches files.
MprisDetails ReadMprisDetails(const TemplateSlots& tags, TSoundStream stream,
                              const std::string& fileName);

// The number a track tag begins with ("7", "07/12"); none for a text without
// one, zero or a number beyond 32 bits.
std::optional<std::int32_t> TrackNumberOf(const std::string& text);

// $XDG_CACHE_HOME/zarnu/covers, else ~/.cache/zarnu/covers; empty without a home.
std::string CoverCacheFolder();

// The file in `folder` that holds `bytes`, named by their hash: written the
// first time (atomically, the folder made when missing), found again later.
// Empty when it cannot be written.
std::string CachedPicture(const std::string& bytes, const std::string& folder);

// A cover picture in the folder of the title `fileName`: cover, folder or
// front, each .jpg, .jpeg or .png in any letter case, preferred in this order.
// Empty when there is none.
std::string FolderCover(const std::string& fileName);

} // namespace zarnu

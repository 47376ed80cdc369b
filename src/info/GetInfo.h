#pragma once

#include "info/TagDescription.h"
#include "library/PlaylistItem.h"
#include "sound/Sound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnu {

// Reads a title's length and tags. Mode 0: the library scan; mode 1: a click
// on a list row; mode 2: about to play, the open stream is returned and owned
// by the caller; modes 0 and 1 return 0. On every route the title and the
// length come from the tag layer's readers (the MPEG reader, and the readers
// of Ogg, FLAC, MP4, AIFF, WAV and ASF files, told by their first bytes), so
// a click or a start changes neither: a file named ".mp3"/".mp2" (the
// extension `ext` names, or in modes 1 and 2 when it is empty the file's own
// in lower case) is read as MPEG audio first, any other by its first bytes
// first. Modes 1 and 2 open the file through the sound library, which
// describes it and gives the length only where those readers found none; so
// does mode 0, for a file neither reader knows. Every route drops the
// extension from a title that is the file name. Safe to call from worker
// threads in mode 0 (it reads no state but its arguments; a file no reader
// knows is opened through the sound library, which then has to be
// thread-safe). The file name is the text behind the last "/"; titles and
// description lines are always valid UTF-8 (invalid bytes in file names or
// tags become U+FFFD). In modes 1 and 2 a file that cannot be opened leaves a
// title that is not empty as it was; in mode 0 the title is at least the file
// name. When `slots` is given, it receives the tag values the title was made
// of (all empty when no tag named any, or the file was not read). The title
// is made by titleTemplate (ApplyTitleTemplate) from the tags.
TSoundStream ReadTitleInfo(TPlaylistItem* item, const std::string& ext,
                           std::vector<std::string>* lines, std::uint8_t mode,
                           const std::string& titleTemplate, TemplateSlots* slots = nullptr);

} // namespace zarnu

#pragma once

#include "library/PlaylistItem.h"

#include <string>

namespace zarnu {

// A file of the walk on its way into the new library: the record as it stands
// before (and after) its title information is read.
struct PendingFile {
    TPlaylistItem record;
    std::string ext;
    bool known = false;      // the record was taken over from the previous library
    bool keep = false;       // the stored record is kept whole: the file is not opened
    bool regular = true;     // false for a pipe, device or broken link: it is not opened
    bool readFailed = false; // reading raised an error; the record got the fallback title
};

// ReadTitleInfo in the mode of the library scan. A read error does not stop the
// rebuild: the file keeps the length it had and gets the file name without its
// extension as its title, as when the file cannot be opened. A file that is not
// a plain file gets the same without being opened: reading a pipe would wait
// for a writer for ever. A file whose record is kept is left as it is.
void ReadPendingInfo(PendingFile& file, const std::string& titleTemplate) noexcept;

} // namespace zarnu

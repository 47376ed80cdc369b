#pragma once

#include "tag/FileBytes.h"
#include "tag/TitleTags.h"

namespace zarnu::tag {

// An ASF file (WMA): the length from the file properties object (play
// duration less preroll, cut in proportion when data packets are missing), the fields from the
// content description, the extended content description and the header
// extension's metadata objects, walking the header objects only. Fields come
// as TagLib's ASF tag gives them: the content description's first, then the
// attributes in the order of their names; pictures and other binary values
// are passed over by their size.
TitleTags ReadAsf(FileBytes& file);

} // namespace zarnu::tag

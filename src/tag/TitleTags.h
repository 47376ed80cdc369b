#pragma once

#include "tag/TagFields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnu::tag {

// What a title reader found in a file.
struct TitleTags {
    bool recognised = false; // the file is of a kind the title readers know
    // The play length in milliseconds (the decoded samples, rounded down);
    // -1 when the file gives none that can be trusted, or less than 1 ms.
    std::int64_t lengthMs = -1;
    std::vector<TagField> fields;
};

// The length of `samples` at `rate` as TitleTags holds it: -1 for none or 0 ms.
std::int64_t LengthMsOf(std::int64_t samples, std::int64_t rate) noexcept;

// "Bild " + the picture's type + ", " + its size in bytes with thousands
// separators + " Bytes": a picture's one line, instead of its bytes.
std::string PictureText(const std::string& mimeType, std::int64_t bytes);

} // namespace zarnu::tag

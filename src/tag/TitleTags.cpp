#include "tag/TitleTags.h"

#include "common/TextFormat.h"
#include "tag/SampleTime.h"

namespace zarnu::tag {

std::int64_t LengthMsOf(std::int64_t samples, std::int64_t rate) noexcept {
    const std::int64_t ms = SamplesToMs(samples, rate).value_or(-1);
    return ms > 0 ? ms : -1; // less than a millisecond of audio is none to show
}

std::string PictureText(const std::string& mimeType, std::int64_t bytes) {
    std::string text = "Bild";
    if (!mimeType.empty())
        text += " " + mimeType;
    return text + ", " + FormatThousands(bytes) + " Bytes";
}

} // namespace zarnu::tag

#include "update/PendingFile.h"

#include "info/GetInfo.h"
#include "util/TextCodec.h"

namespace zarnu {

void ReadPendingInfo(PendingFile& file, const std::string& titleTemplate) noexcept {
    if (file.keep)
        return;
    TPlaylistItem& r = file.record;
    const std::int32_t length = r.Length;
    std::string lengthText = r.LengthText;
    std::string ratingText = r.RatingText;
    if (file.regular) {
        try {
            ReadTitleInfo(&r, file.ext, nullptr, 0, titleTemplate);
            return;
        } catch (...) {
            file.readFailed = true;
        }
    }
    r.Length = length;
    r.LengthText = std::move(lengthText);
    r.RatingText = std::move(ratingText);
    const std::size_t slash = r.FileName.rfind('/');
    std::string name = slash == std::string::npos ? r.FileName : r.FileName.substr(slash + 1);
    name.resize(name.size() >= file.ext.size() ? name.size() - file.ext.size() : 0);
    // As the readers name an untagged file: titles are valid UTF-8, a name
    // that is not read as code page 1252.
    r.Title = Utf8OrCp1252(name);
}

} // namespace zarnu

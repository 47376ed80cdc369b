// Feeds arbitrary bytes, as a file, to the title readers of the scan (Ogg,
// FLAC, MP4, AIFF, WAV, ASF): whatever the headers claim, the walk ends in a
// bounded number of reads, never reads outside the file, and what it reports
// is well-formed.
#include "support/FuzzInput.h"
#include "tag/FileBytes.h"
#include "tag/FileReader.h"
#include "tag/TitleReader.h"
#include "util/TextCodec.h"

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarnu;
    using fuzz::Check;
    const std::string& path = fuzz::WriteInputFile("title.bin", data, size);
    const std::unique_ptr<tag::FileReader> file = tag::FileReader::Open(path.c_str());
    tag::FileBytes bytes(*file);
    const tag::TitleTags tags = tag::ReadTitleTags(bytes);
    Check(tags.lengthMs == -1 || (tags.lengthMs > 0 && tags.lengthMs <= INT32_MAX));
    Check(tags.recognised || tags.fields.empty());
    for (const tag::TagField& field : tags.fields) {
        Check(IsValidUtf8(field.name) && IsValidUtf8(field.value));
        Check(field.name.find('\0') == std::string::npos &&
              field.value.find('\0') == std::string::npos);
    }
    // Headers close together cost one read; walking a file's pages or atoms
    // costs no more than one read for each window of it.
    Check(bytes.Reads() <= 16 + static_cast<int>(size / 4096));
    std::filesystem::remove(path);
    return 0;
}

// Feeds arbitrary bytes, as a file with one of the audio extensions, to the
// sound layer: open, length, every tag field, close; and decodes what opens,
// as playback would. Nothing may crash, hang or leak, and what is reported
// must be well-formed.

#include "sound/Decoder.h"
#include "sound/Sound.h"
#include "sound/Source.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Built once per process; the process number keeps fuzzers running side by side from overwriting
// each other's file.
const std::string& Base() {
    static const std::string base = (std::filesystem::temp_directory_path() /
                                     ("zarnu-fuzz-stream-" + std::to_string(::getpid())))
                                        .string();
    return base;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const extensions[] = {".mp3", ".mp2", ".ogg", ".wma", ".wav"};
    // The first byte picks the extension and is not part of the file: 7 % 5 is 2, so ".ogg". Empty
    // input gives an empty ".mp3".
    const std::string path = Base() + extensions[size > 0 ? data[0] % 5 : 0];
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 1)
            std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    } else {
        return 0;
    }

    const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
    if (stream != 0) {
        Check(FSOUND_Stream_GetLengthMs(stream) >= 0);
        // Starts at a value the check rejects, so a call that reports success without setting the
        // count is caught.
        int count = -1;
        Check(FSOUND_Stream_GetNumTagFields(stream, &count) && count >= 0);
        for (int i = 0; i < count; ++i) {
            int kind = -1;
            int length = -1;
            const char* name = nullptr;
            const char* value = nullptr;
            Check(FSOUND_Stream_GetTagField(stream, i, &kind, &name, &value, &length));
            // Equal lengths mean the value has no zero byte inside and the terminator is not
            // counted. The null tests come first because strlen needs a valid pointer.
            Check(name && value && length == static_cast<int>(std::strlen(value)));
            Check(kind == kTagVorbis || kind == kTagId3v1 || kind == kTagId3v2 ||
                  kind == kTagOther || kind == kTagAsf || kind == kTagMp4);
        }
        Check(FSOUND_Stream_Close(stream));

        std::unique_ptr<zarnu::sound::Source> source;
        // Refusing the file with an exception is an accepted outcome; source then stays null and
        // decoding is skipped.
        try {
            source = zarnu::sound::OpenSource(path.c_str());
        } catch (const std::exception&) {
        }
        if (source) {
            if (auto decoder = zarnu::sound::CreateDecoder(*source, 48000)) {
                std::vector<float> out;
                bool more = true;
                // The cap bounds the time spent on a decoder that keeps reporting more.
                for (int reads = 0; more && reads < 20000; ++reads) {
                    out.clear();
                    more = decoder->Read(out);
                }
                // Seeks after the decoder has reached its end or the cap, then reads once more;
                // that result is ignored, since only surviving it matters.
                decoder->Seek(source->lengthMs / 2);
                out.clear();
                decoder->Read(out);
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}

#pragma once

// Hand-made bytes of MPEG audio files and their tags, for the tests of the
// readers and of the sound layer above them.

#include <cstdint>
#include <string>

namespace zarnu::tag::test {

// A run of MPEG frames with the given header and silent (zero) payload.
inline std::string MpegFrames(const std::uint8_t (&header)[4], int frameBytes, int count) {
    std::string frame(static_cast<std::size_t>(frameBytes), '\0');
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<char>(header[i]);
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, joint stereo, no padding: 417 bytes, 1152 samples.
inline constexpr std::uint8_t kLayer3Header[4] = {0xFF, 0xFB, 0x90, 0x40};
inline constexpr int kLayer3Bytes = 417;

inline std::string Syncsafe(std::uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// An ID3v2.4 tag of the given frames (each already with its 10-byte header).
inline std::string Id3v2Tag(const std::string& frames) {
    return std::string("ID3\x04\x00\x00", 6) + Syncsafe(static_cast<std::uint32_t>(frames.size())) +
           frames;
}

// An ID3v2.4 text frame; `encoding` 3 is UTF-8, 0 Latin-1.
inline std::string Id3v2TextFrame(const std::string& id, const std::string& text,
                                  char encoding = 3) {
    const std::string body = std::string(1, encoding) + text;
    return id + Syncsafe(static_cast<std::uint32_t>(body.size())) + std::string(2, '\0') + body;
}

// A 128-byte ID3v1 block; texts are padded with zero bytes unless `pad` says otherwise.
inline std::string Id3v1Block(const std::string& title, const std::string& artist,
                              const std::string& album, const std::string& year,
                              const std::string& comment, int track, int genre, char pad = '\0') {
    auto field = [&](const std::string& text, std::size_t size) {
        std::string f = text.substr(0, size);
        f.resize(size, pad);
        return f;
    };
    std::string block =
        "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    if (track >= 0)
        block +=
            field(comment, 28) + std::string(1, '\0') + std::string(1, static_cast<char>(track));
    else
        block += field(comment, 30);
    block += static_cast<char>(genre);
    return block;
}

} // namespace zarnu::tag::test

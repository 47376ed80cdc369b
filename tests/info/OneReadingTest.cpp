// The list's title and length of a file are the same whether the scan read
// it, its row was clicked or it started to play, over a corpus of every format
// the scan reads (FLAC, Opus, Ogg FLAC, AAC, ALAC and AIFF too), tagged,
// untagged and damaged; the length is the one decoding the whole file finds.
#include "info/GetInfo.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/SoundSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::Id3v2Spec;
using fixtures::Id3v2Tag;
using fixtures::Id3v2Text;
using fixtures::TagKind;
using fixtures::ToneSpec;

constexpr std::int32_t kUnknown = 4242;
constexpr double kFrameMs = 1152 * 1000.0 / 44100; // one MPEG 1 layer III frame

// How close the length must come to the one decoding finds. Vorbis and WMA
// lengths are their containers' (the granule position, the ASF play
// duration), which FFmpeg's decoders do not hand out sample for sample: there
// the routes must agree, and the length is the container's.
enum class Match { Exact, WithinAFrame, WithinTwoPercent, Container };

class OneReadingTest : public test::SoundSession {
  protected:
    JukeboxState state;

    void SetUp() override { state.TitleTemplate = "$artist|$title|$genre"; }

    // The bytes of a generated file, made once per spec.
    static const std::string& Encoded(const std::string& key, const ToneSpec& spec) {
        static std::map<std::string, std::string> made;
        auto found = made.find(key);
        if (found == made.end()) {
            fixtures::TempDir dir;
            const std::string path =
                dir.file("a" + std::string(fixtures::ExtensionOf(spec.format)));
            const bool ok = static_cast<bool>(fixtures::WriteTone(path, spec));
            found = made.emplace(key, ok ? fixtures::ReadBytes(path) : std::string()).first;
        }
        return found->second;
    }

    // A second of tone in `format`, with the tag of `kind` naming "Lied" by "Band".
    static const std::string& Tagged(Format format, TagKind kind) {
        ToneSpec spec;
        spec.format = format;
        spec.tags = kind;
        spec.tag.title = "Lied";
        spec.tag.artist = "Band";
        spec.tag.genre = "Rock";
        if (format == Format::Opus)
            spec.sampleRate = 48000;
        return Encoded(std::to_string(static_cast<int>(format)) + "/" +
                           std::to_string(static_cast<int>(kind)),
                       spec);
    }

    static ToneSpec Mp3(double seconds, bool xing, int vbr = -1, bool noise = false) {
        ToneSpec spec;
        spec.format = Format::Mp3;
        spec.seconds = seconds;
        spec.xingHeader = xing;
        spec.vbrQuality = vbr;
        spec.noise = noise;
        return spec;
    }

    TPlaylistItem Read(const std::string& path, std::uint8_t mode) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        item.Length = kUnknown;
        const std::string ext = std::filesystem::path(path).extension().string();
        const TSoundStream stream =
            ReadTitleInfo(&item, mode == 0 ? ext : "", nullptr, mode, state.TitleTemplate);
        if (stream != 0)
            FSOUND_Stream_Close(stream);
        return item;
    }

    // The length decoding the whole file gives, in milliseconds as the readers count them.
    static std::int32_t DecodedLength(const std::string& path) {
        const fixtures::DecodedAudio decoded = fixtures::DecodeWhole(path);
        EXPECT_TRUE(decoded.ok) << path;
        const std::int64_t rate = decoded.ok ? decoded.sampleRate : 1;
        return static_cast<std::int32_t>(decoded.samples / rate * 1000 +
                                         decoded.samples % rate * 1000 / rate);
    }

    // The length the sound layer gives a stream of the file.
    static std::int32_t PlayedLength(const std::string& path) {
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        EXPECT_NE(stream, 0u) << path;
        const std::int32_t length = FSOUND_Stream_GetLengthMs(stream);
        FSOUND_Stream_Close(stream);
        return length;
    }

    fixtures::TempDir dir_;

  private:
};

std::string Cut(const std::string& bytes, double share) {
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
}

// A WAV file as a recorder that cannot seek back writes it: its data chunk
// names the largest size there is.
std::string Streamed(std::string wav) {
    const std::size_t data = wav.find("data");
    if (data != std::string::npos && data + 8 <= wav.size())
        wav.replace(data + 4, 4, std::string(4, '\xFF'));
    return wav;
}

std::string Tag(int version, std::vector<fixtures::Id3v2Frame> frames) {
    Id3v2Spec spec;
    spec.version = version;
    spec.frames = std::move(frames);
    return Id3v2Tag(spec);
}

TEST_F(OneReadingTest, ScanClickAndStartGiveOneTitleAndTheDecodedLength) {
    const std::string& cbr = Encoded("cbr", Mp3(3, true));
    const std::string& cbrPlain = Encoded("cbr plain", Mp3(3, false));
    const std::string& cbrLong = Encoded("cbr long", Mp3(60, true));
    const std::string& cbrLongPlain = Encoded("cbr long plain", Mp3(60, false));
    const std::string& vbr = Encoded("vbr", Mp3(20, true, 2));
    const std::string& vbrNoise = Encoded("vbr noise", Mp3(40, true, 2, true));
    // Without an info frame, a stretch of tone and one of noise: frames of
    // very different sizes, too many to count one by one.
    const std::string vbrPlain = Encoded("vbr tone plain", Mp3(30, false, 2)) +
                                 Encoded("vbr noise plain", Mp3(30, false, 2, true));
    const std::string vbri = fixtures::WithVbriFrame(vbrNoise);
    ASSERT_FALSE(vbri.empty() || cbr.empty() || cbrPlain.empty() || cbrLong.empty() ||
                 cbrLongPlain.empty() || vbr.empty() || vbrNoise.empty() ||
                 vbrPlain.size() < 60'000);

    ToneSpec wavSpec;
    wavSpec.seconds = 0.5;
    const std::string& wav = Encoded("wav", wavSpec);
    ToneSpec apeSpec = Mp3(1, true);
    apeSpec.tags = TagKind::Ape;
    apeSpec.tag.title = "Ape-Lied";
    apeSpec.tag.artist = "Ape-Band";
    const std::string& ape = Encoded("ape", apeSpec);

    Id3v2Spec plainSizes;
    plainSizes.frames = {
        {"TXXX", Id3v2Text(3, std::string("Notiz") + '\0' + std::string(300, 'n'))},
        {"TIT2", Id3v2Text(3, "Schlicht")}};
    plainSizes.plainFrameSizes = true;
    Id3v2Spec extended;
    extended.version = 3;
    extended.extendedHeader = true;
    extended.frames = {{"TIT2", Id3v2Text(0, "Erweitert")}};
    const std::string title = Tag(4, {{"TIT2", Id3v2Text(3, "Lied")}});

    const struct Case {
        const char* name;
        std::string bytes;
        std::string title;
        Match match;
        // The same audio without what lies before its first frame, where the
        // decoder would take junk for a start of its own: its decoding is
        // the reference.
        std::string reference = {};
    } cases[] = {
        {"cbr.mp3", cbr, "cbr", Match::Exact},
        {"cbr without info frame.mp3", cbrPlain, "cbr without info frame", Match::Exact},
        {"long cbr without info frame.mp3", cbrLongPlain, "long cbr without info frame",
         Match::Exact},
        {"vbr.mp3", vbr, "vbr", Match::Exact},
        {"vbr behind a tag.mp3", title + vbr, "|Lied|", Match::Exact},
        {"vbr without info frame.mp3", vbrPlain, "vbr without info frame", Match::WithinTwoPercent},
        {"vbri.mp3", vbri, "vbri", Match::Exact},
        {"vbri behind a tag.mp3", title + vbri, "|Lied|", Match::Exact},
        {"cut vbri.mp3", Cut(vbri, 0.5), "cut vbri", Match::WithinTwoPercent},
        {"cut cbr.mp3", Cut(cbrLong, 0.7), "cut cbr", Match::WithinAFrame},
        {"cut vbr.mp3", Cut(vbrNoise, 0.6), "cut vbr", Match::WithinTwoPercent},
        {"zeros before.mp3", std::string(5000, '\0') + cbr, "zeros before", Match::Exact, cbr},
        {"junk behind the tag.mp3",
         // A frame header that no frame follows is no start of the audio.
         title + std::string(3000, '\0') + "kein Ton, nur Abfall\xFF\xFB\x90\x40" +
             std::string(700, 'x') + cbr,
         "|Lied|", Match::Exact, cbr},
        {"plain sizes.mp3", Id3v2Tag(plainSizes) + cbr, "|Schlicht|", Match::Exact},
        {"compressed 2.3.mp3", Tag(3, {{"TIT2", Id3v2Text(1, "Gepackt"), true}}) + cbr, "|Gepackt|",
         Match::Exact},
        {"compressed 2.4.mp3", Tag(4, {{"TIT2", Id3v2Text(3, "Gepackt"), true}}) + cbr, "|Gepackt|",
         Match::Exact},
        {"two tags.mp3",
         Tag(4, {{"TIT2", Id3v2Text(3, "Eins")}}) +
             Tag(3, {{"TIT2", Id3v2Text(0, "Zwei")}, {"TPE1", Id3v2Text(0, "Band")}}) + cbr,
         "Band|Eins|", Match::Exact},
        {"extended header.mp3", Id3v2Tag(extended) + cbr, "|Erweitert|", Match::Exact},
        {"no byte order mark.mp3", Tag(3, {{"TIT2", fixtures::Id3v2TextWithoutBom("Öde")}}) + cbr,
         "|Öde|", Match::Exact},
        {"remix.mp3", Tag(3, {{"TIT2", Id3v2Text(0, "Neu")}, {"TCON", Id3v2Text(0, "(RX)")}}) + cbr,
         "|Neu|Remix", Match::Exact},
        {"cover.mp3", Tag(4, {{"TIT2", Id3v2Text(0, "Alt")}, {"TCON", Id3v2Text(0, "(CR)")}}) + cbr,
         "|Alt|Cover", Match::Exact},
        {"ape.mp3", ape, "Ape-Band|Ape-Lied|", Match::Exact},
        {"untagged.wav", wav, "untagged", Match::Exact},
        {"id3v2.wav", Tagged(Format::Wav, TagKind::Id3v2), "Band|Lied|Rock", Match::Exact},
        {"id3v1.mp3", Tagged(Format::Mp3, TagKind::Id3v1), "Band|Lied|Rock", Match::Exact},
        {"id3v2 and id3v1.mp3", Tagged(Format::Mp3, TagKind::Id3v2AndId3v1), "Band|Lied|Rock",
         Match::Exact},
        {"untagged.mp2", Tagged(Format::Mp2, TagKind::None), "untagged", Match::Exact},
        {"id3v2.mp2", Tagged(Format::Mp2, TagKind::Id3v2), "Band|Lied|Rock", Match::Exact},
        {"untagged.ogg", Tagged(Format::Ogg, TagKind::None), "untagged", Match::Container},
        {"vorbis.ogg", Tagged(Format::Ogg, TagKind::Vorbis), "Band|Lied|Rock", Match::Container},
        {"untagged.wma", Tagged(Format::Wma, TagKind::None), "untagged", Match::Container},
        {"asf.wma", Tagged(Format::Wma, TagKind::Asf), "Band|Lied|Rock", Match::Container},
        {"untagged.flac", Tagged(Format::Flac, TagKind::None), "untagged", Match::Exact},
        {"vorbis.flac", Tagged(Format::Flac, TagKind::Vorbis), "Band|Lied|Rock", Match::Exact},
        {"vorbis.opus", Tagged(Format::Opus, TagKind::Vorbis), "Band|Lied|Rock", Match::Exact},
        {"vorbis.oga", Tagged(Format::OggFlac, TagKind::Vorbis), "Band|Lied|Rock", Match::Exact},
        {"untagged aac.m4a", Tagged(Format::Aac, TagKind::None), "untagged aac", Match::Exact},
        {"aac.m4a", Tagged(Format::Aac, TagKind::Mp4), "Band|Lied|Rock", Match::Exact},
        {"alac.m4a", Tagged(Format::Alac, TagKind::Mp4), "Band|Lied|Rock", Match::Exact},
        {"untagged.aiff", Tagged(Format::Aiff, TagKind::None), "untagged", Match::Exact},
        {"id3v2.aiff", Tagged(Format::Aiff, TagKind::Id3v2), "Band|Lied|Rock", Match::Exact},
        {"streamed.wav", Streamed(wav), "streamed", Match::Exact},
        {"cut streamed.wav", Cut(Streamed(wav), 0.7), "cut streamed", Match::Exact},
        // Named for another kind than they hold: read for what they hold.
        {"flac named.mp3", Tagged(Format::Flac, TagKind::Vorbis), "Band|Lied|Rock", Match::Exact},
        {"mp3 named.m4a", Tagged(Format::Mp3, TagKind::Id3v2), "Band|Lied|Rock", Match::Exact},
        {"opus named.wav", Tagged(Format::Opus, TagKind::Vorbis), "Band|Lied|Rock", Match::Exact},
        {"code page.wav",
         fixtures::WithRiffInfo(wav, {{"INAM", "Caf\xE9 \x80"}, {"IART", "Gr\xFC"}}), "Grü|Café €|",
         Match::Exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        ASSERT_TRUE(fixtures::WriteBytes(path, c.bytes));
        const TPlaylistItem scanned = Read(path, 0);
        const TPlaylistItem clicked = Read(path, 1);
        const TPlaylistItem started = Read(path, 2);
        EXPECT_EQ(scanned.Title, c.title);
        EXPECT_EQ(clicked.Title, scanned.Title);
        EXPECT_EQ(started.Title, scanned.Title);
        EXPECT_NEAR(clicked.Length, scanned.Length, kFrameMs);
        EXPECT_NEAR(started.Length, scanned.Length, kFrameMs);

        std::string reference = path;
        if (!c.reference.empty()) {
            reference = dir_.file(std::string("reference of ") + c.name);
            ASSERT_TRUE(fixtures::WriteBytes(reference, c.reference));
        }
        const double decoded = DecodedLength(reference);
        ASSERT_GT(decoded, 0);
        switch (c.match) {
        case Match::Exact:
            EXPECT_EQ(scanned.Length, decoded);
            break;
        case Match::WithinAFrame:
            EXPECT_NEAR(scanned.Length, decoded, kFrameMs);
            break;
        case Match::WithinTwoPercent:
            EXPECT_NEAR(scanned.Length, decoded, decoded * 0.02);
            break;
        case Match::Container:
            EXPECT_EQ(scanned.Length, PlayedLength(path));
            break;
        }
    }
}

} // namespace
} // namespace zarnu

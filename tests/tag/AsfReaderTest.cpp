// The ASF header reader: the content description, typed attributes in all
// three objects TagLib writes them to, pictures passed over by their size,
// the length as the demuxer gives it, in few reads.

#include "fixtures/Fixtures.h"
#include "tag/FileBytes.h"
#include "tag/FileReader.h"
#include "tag/TitleReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <unistd.h>

namespace zarnu::tag {
namespace {

using Fields = std::vector<std::tuple<int, std::string, std::string>>;
using fixtures::AsfAttribute;

class AsfReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep apart tests that run at the same time in several
        // processes.
        dir_ = std::filesystem::temp_directory_path() /
               ("zarnu-asf-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the tone with its ordinary tags first, then adds the attributes to the finished file.
    // The path is the same on every call, so a second call in one test replaces both the file and
    // durationMs_.
    std::string Wma(const fixtures::Tags& tags, const std::vector<AsfAttribute>& attributes) {
        const std::string path = (dir_ / "a.wma").string();
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Wma;
        spec.seconds = 2.0;
        spec.tags = fixtures::TagKind::Asf;
        spec.tag = tags;
        const fixtures::ToneResult tone = fixtures::WriteTone(path, spec);
        EXPECT_TRUE(tone);
        // The writer's own duration, kept as the measure for the lengths that the reader reports.
        durationMs_ = tone.durationMs;
        if (!attributes.empty()) {
            EXPECT_TRUE(fixtures::AddAsfAttributes(path, attributes));
        }
        return path;
    }

    struct Read {
        TitleTags tags;
        int reads = 0;
    };
    static Read ReadFile(const std::string& path) {
        // Has to outlive `bytes`, which is built on it.
        const std::unique_ptr<FileReader> file = FileReader::Open(path.c_str());
        FileBytes bytes(*file);
        Read read;
        read.tags = ReadTitleTags(bytes);
        // Asked after the tags are read, so the number covers that whole work.
        read.reads = bytes.Reads();
        return read;
    }
    // Turns the fields into tuples, which compare as whole lists; order, kind and surplus fields
    // are thereby checked in one go.
    static Fields Flat(const std::vector<TagField>& fields) {
        Fields flat;
        for (const TagField& f : fields)
            flat.emplace_back(f.kind, f.name, f.value);
        return flat;
    }

    std::filesystem::path dir_;
    double durationMs_ = 0;
};

TEST_F(AsfReaderTest, ContentDescriptionFirstThenAttributesByName) {
    fixtures::Tags tags = fixtures::SampleTags();
    tags.track = "7";
    // The euro sign lies outside Latin-1, so a reader that kept only the low byte of each
    // character would fail.
    tags.title = "Gr\u00fc\u00dfe \u20ac";
    tags.extra = {{"WM/Composer", "Jemand"}};
    // Listed out of order on purpose of the sorting check below. The values reach for the limits
    // of their types: 65535 is the largest Word, and 1 << 40 does not fit in 32 bits.
    const std::vector<AsfAttribute> attributes = {
        {"WM/BeatsPerMinute", AsfAttribute::Type::Dword, "", 128},
        {"Zarnu/Bool", AsfAttribute::Type::Bool, "", 1},
        {"Zarnu/Big", AsfAttribute::Type::Qword, "", std::uint64_t{1} << 40},
        {"Zarnu/Word", AsfAttribute::Type::Word, "", 65535},
        {"WM/Picture", AsfAttribute::Type::Picture, "", 0, 3000},
        // In the metadata object (a stream) and the metadata library (a language).
        {"Zarnu/StreamBool", AsfAttribute::Type::Bool, "", 1, 0, 1},
        {"Zarnu/Sprache", AsfAttribute::Type::Text, "de", 0, 0, 0, 1},
        {"Zarnu/StreamWord", AsfAttribute::Type::Word, "", 9, 0, 1},
    };
    const Read read = ReadFile(Wma(tags, attributes));
    ASSERT_TRUE(read.tags.recognised);
    constexpr int kAsf = kTagAsf;
    // Title, artist and comment come from the content description. The rest follows by stored
    // name, not by slot name: ALBUM stands before WM/BeatsPerMinute because it is stored as
    // WM/AlbumTitle, and YEAR is last of its group as WM/Year. The picture yields no field, and
    // the attributes from the other two objects are sorted in among the rest.
    EXPECT_EQ(Flat(read.tags.fields), (Fields{
                                          {kAsf, "TITLE", "Gr\u00fc\u00dfe \u20ac"},
                                          {kAsf, "ARTIST", "Eine Band"},
                                          {kAsf, "COMMENT", "bench"},
                                          {kAsf, "ALBUM", "Ein Album"},
                                          {kAsf, "WM/BeatsPerMinute", "128"},
                                          {kAsf, "WM/Composer", "Jemand"},
                                          {kAsf, "GENRE", "Rock"},
                                          {kAsf, "TRACK", "7"},
                                          {kAsf, "YEAR", "2004"},
                                          {kAsf, "Zarnu/Big", "1099511627776"},
                                          {kAsf, "Zarnu/Bool", "1"},
                                          {kAsf, "Zarnu/Sprache", "de"},
                                          {kAsf, "Zarnu/StreamBool", "1"},
                                          {kAsf, "Zarnu/StreamWord", "9"},
                                          {kAsf, "Zarnu/Word", "65535"},
                                      }));
    // Play duration less preroll: the demuxer's length, within a frame of the tone.
    EXPECT_NEAR(static_cast<double>(read.tags.lengthMs), durationMs_, 100.0);
}

TEST_F(AsfReaderTest, ALargePictureIsPassedOverInFewReads) {
    fixtures::Tags tags;
    tags.title = "Vorne";
    // The picture of 307200 bytes is listed ahead of the text, so the reader must step over it by
    // its exact size to find the text.
    const std::vector<AsfAttribute> attributes = {
        {"WM/Picture", AsfAttribute::Type::Picture, "", 0, 300 * 1024},
        {"Zarnu/Hinten", AsfAttribute::Type::Text, "nach dem Bild"},
    };
    const Read read = ReadFile(Wma(tags, attributes));
    EXPECT_EQ(Flat(read.tags.fields),
              (Fields{{kTagAsf, "TITLE", "Vorne"}, {kTagAsf, "Zarnu/Hinten", "nach dem Bild"}}));
    EXPECT_GT(read.tags.lengthMs, 0);
    // Reading through the picture piece by piece would take more reads than this.
    EXPECT_LE(read.reads, 3);
}

TEST_F(AsfReaderTest, ACutFileIsAsLongAsItsPacketsLast) {
    fixtures::Tags tags;
    tags.title = "Halb";
    const std::string path = Wma(tags, {});
    const auto size = std::filesystem::file_size(path);
    // Measured before the cut, as a check that the uncut file gives the full length.
    const std::int64_t whole = ReadFile(path).tags.lengthMs;
    // The header lies at the front and still states the full duration, so the shorter length has
    // to be worked out from what is left of the file.
    std::filesystem::resize_file(path, size / 2);
    const std::int64_t half = ReadFile(path).tags.lengthMs;
    EXPECT_NEAR(static_cast<double>(whole), durationMs_, 100.0);
    // About 1000 ms of the 2000. The margin is wider than for the whole file, as the header takes
    // up part of the remaining half and the cut may fall inside a packet.
    EXPECT_NEAR(static_cast<double>(half), durationMs_ / 2, 150.0);
}

} // namespace
} // namespace zarnu::tag

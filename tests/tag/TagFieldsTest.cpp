// Tag fields by kind: the own parsers of ID3v1 blocks and Vorbis comments.

#include "tag/TagFields.h"
#include "tag/TagBytes.h"
#include "util/TextCodec.h"

#include <gtest/gtest.h>

namespace zarnu::tag {
namespace {

using Fields = std::vector<std::tuple<int, std::string, std::string>>;

// Turns the fields into tuples, so one comparison covers kind, name, value, order and number; a
// missing or extra field fails it too.
Fields Flat(const std::vector<TagField>& fields) {
    Fields flat;
    for (const auto& f : fields)
        flat.emplace_back(f.kind, f.name, f.value);
    return flat;
}

// The parser gets a bare pointer without a length, so the block must have its full 128 bytes, as
// test::Id3v1Block builds it.
Fields ParseBlock(const std::string& block) {
    return Flat(ParseId3v1(reinterpret_cast<const std::uint8_t*>(block.data())));
}

// Empty texts, track 0 and genre 255 give no field at all, while genre 0 does. Unlike ParseID3v1
// in MP3Tags, this parser keeps a 30-byte comment whole and reads no track from its last byte.
TEST(Id3v1Fields, NamesCodePageAndCuts) {
    EXPECT_EQ(ParseBlock(test::Id3v1Block("Lied", "Band", "Album", "2004", "Gut", 7, 17)),
              (Fields{{1, "TITLE", "Lied"},
                      {1, "ARTIST", "Band"},
                      {1, "ALBUM", "Album"},
                      {1, "YEAR", "2004"},
                      {1, "COMMENT", "Gut"},
                      {1, "TRACK", "7"},
                      {1, "GENRE", "17"}}));
    // Code page 1252: the euro sign, umlauts; blank padding goes, blanks before a zero byte stay.
    EXPECT_EQ(ParseBlock(test::Id3v1Block("\x80 f\xFCr", "Bl  ", "", "", "", 0, 255, ' ')),
              (Fields{{1, "TITLE", "\xE2\x82\xAC f\xC3\xBCr"}, {1, "ARTIST", "Bl"}}));
    // The explicit length 8 keeps the zero byte and the letters after it in the string; a plain
    // literal would end at the zero and leave the cut untested.
    EXPECT_EQ(ParseBlock(test::Id3v1Block(std::string("Ab  \0xyz", 8), "", "", "", "", -1, 255)),
              (Fields{{1, "TITLE", "Ab  "}}));
    // ID3v1.0: a 30-byte comment and no track.
    EXPECT_EQ(ParseBlock(test::Id3v1Block("", "", "", "", std::string(30, 'c'), -1, 0)),
              (Fields{{1, "COMMENT", std::string(30, 'c')}, {1, "GENRE", "0"}}));
}

// Builds a comment block: vendor text, count, then each comment behind its length. The count is
// passed separately from the list so that a test can declare more than it stores.
std::string VorbisBlock(const std::vector<std::string>& comments, std::uint32_t declared) {
    // Lengths are stored lowest byte first: the 10 bytes of "TITLE=Lied" are announced as 0A 00 00
    // 00.
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    std::string block = le32(6) + "vendor" + le32(declared);
    for (const auto& c : comments)
        block += le32(static_cast<std::uint32_t>(c.size())) + c;
    return block;
}

// Names are raised to capitals and values end at a zero byte. The entry without an equals sign
// counts among the six declared but gives no field. In the album, C3 needs a continuation byte and
// 28 is none, so only C3 is replaced and the bracket stays.
TEST(VorbisFields, StoredOrderCapitalNamesCleanValues) {
    const std::string block =
        VorbisBlock({"TITLE=Lied", "artist=Band", "Date=2004", "junk without equals",
                     std::string("COMMENT=a\0b", 11), "ALBUM=\xC3\x28ok"},
                    6);
    EXPECT_EQ(Flat(ParseVorbisComments(block)), (Fields{{0, "TITLE", "Lied"},
                                                        {0, "ARTIST", "Band"},
                                                        {0, "DATE", "2004"},
                                                        {0, "COMMENT", "a"},
                                                        {0, "ALBUM", "\xEF\xBF\xBD(ok"}}));
}

// Neither the count nor a length may be believed beyond the bytes present; what was read before
// the bad spot is kept.
TEST(VorbisFields, LyingCountsAndLengthsEndTheList) {
    EXPECT_EQ(ParseVorbisComments(VorbisBlock({"A=1"}, 0xFFFFFFFF)).size(), 1u);
    std::string block = VorbisBlock({"A=1", "B=2"}, 2);
    // The second comment takes the last 7 bytes, 4 of length and 3 of text, so this is the lowest
    // length byte: 3 becomes 127.
    block[block.size() - 7] = '\x7F'; // the second comment claims far more bytes than there are
    EXPECT_EQ(ParseVorbisComments(block).size(), 1u);
    EXPECT_TRUE(ParseVorbisComments(std::string("\xFF\xFF\xFF\xFF", 4)).empty());
    EXPECT_TRUE(ParseVorbisComments("").empty());
}

std::string Base64(const std::string& bytes) {
    static const char* const kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as an addition because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The cast keeps bytes from 0x80 up from turning negative, which would spill set bits into
        // the other two bytes of the group.
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        const std::uint32_t v = (b(0) << 16) | (b(1) << 8) | b(2);
        // Cuts the 24 bits into four digits, highest first: "yyy" is 0x797979, giving 30, 23, 37,
        // 57 and so "eXl5".
        for (int shift : {18, 12, 6, 0})
            out += kDigits[(v >> shift) & 63];
    }
    // A single leftover byte gives two digits and two padding signs: "y" becomes "eQ==".
    if (bytes.size() - i == 1)
        out += std::string{kDigits[static_cast<unsigned char>(bytes[i]) >> 2],
                           kDigits[(static_cast<unsigned char>(bytes[i]) & 3) << 4]} +
               "==";
    return out;
}

// The second comment, a plain title, shows that parsing goes on correctly after a picture of any
// size or state.
TEST(VorbisFields, PicturesGiveTheirKindAndSizeNotTheirBytes) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                           static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    };
    // A FLAC picture block: type, MIME type, description, four numbers, the data's size, data.
    const std::string data(30000, 'x');
    const std::string block = be32(3) + be32(10) + "image/jpeg" + be32(5) + "Titel" +
                              std::string(16, '\0') + be32(30000) + data;
    struct Case {
        std::string comment;
        std::string value;
    };
    // The 1000 bytes of the cover become 1336 digits with two padding signs: 1336 / 4 * 3 - 2 =
    // 1000. The cut block ends two letters into "Titel" (4 + 4 + 10 + 4 + 2 = 24), so its MIME
    // type can still be read but its data size cannot.
    const Case cases[] = {
        {"METADATA_BLOCK_PICTURE=" + Base64(block), "Bild image/jpeg, 30'000 Bytes"},
        // Old writers: the image itself, its size told by the base64's length and padding.
        {"COVERART=" + Base64(std::string(1000, 'y')), "Bild, 1'000 Bytes"},
        // A block cut before its sizes: the size of what is there.
        {"METADATA_BLOCK_PICTURE=" + Base64(block.substr(0, 24)), "Bild image/jpeg, 24 Bytes"},
        {"METADATA_BLOCK_PICTURE=!!!", "Bild, 0 Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment.substr(0, 40));
        const std::vector<TagField> fields =
            ParseVorbisComments(VorbisBlock({c.comment, "TITLE=Lied"}, 2));
        // An ASSERT, since the lines below index both fields and would read past the end of a
        // shorter list.
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0].value, c.value);
        EXPECT_EQ(fields[1].value, "Lied");
    }
}

// With the Byte unit each bad byte gets its own U+FFFD (EF BF BD), not each bad sequence: the
// cut-off E2 82 gives two, the surrogate ED A0 80 three. Valid text passes unchanged.
TEST(TextCodes, Utf8IsRepaired) {
    EXPECT_EQ(ReplaceInvalidUtf8("ok \xC3\xA4", InvalidUtf8Unit::Byte), "ok \xC3\xA4");
    EXPECT_EQ(ReplaceInvalidUtf8("\xFF", InvalidUtf8Unit::Byte), "\xEF\xBF\xBD");
    EXPECT_EQ(ReplaceInvalidUtf8("\xE2\x82", InvalidUtf8Unit::Byte),
              "\xEF\xBF\xBD\xEF\xBF\xBD"); // cut short
    EXPECT_EQ(ReplaceInvalidUtf8("\xC0\xAF", InvalidUtf8Unit::Byte),
              "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong
    EXPECT_EQ(ReplaceInvalidUtf8("\xED\xA0\x80", InvalidUtf8Unit::Byte),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    // An undefined code page byte keeps its number as a C1 control, as on the scan route.
    EXPECT_EQ(ParseBlock(test::Id3v1Block("\x80\x81\xE4", "", "", "", "", 0, 255)),
              (Fields{{1, "TITLE", "\xE2\x82\xAC\xC2\x81\xC3\xA4"}}));
}

} // namespace
} // namespace zarnu::tag

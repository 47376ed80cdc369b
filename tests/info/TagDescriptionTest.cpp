/*
 * Feeds hand-made tag fields to DescribeTagFields and checks its two results: the text lines and
 * the seven template slots it returns. The fields are handled in the given order, which decides
 * both where a new section starts and which value ends up in a slot. A null pointer for the lines
 * asks for the slots alone. DurationLine, which turns milliseconds into the line for the playing
 * time, is tested separately.
 */
#include "info/TagDescription.h"

#include "common/TextFormat.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

using Lines = std::vector<std::string>;

// A section starts whenever the kind differs from that of the field before. Fields are not
// gathered by kind, so the late ID3v1 year opens a second ID3v1 section.
TEST(DescribeTagFields, HeadingsAndEmptyLinesWhenTheKindChanges) {
    const std::vector<TagField> fields = {
        {kTagId3v1, "TITLE", "Eins"}, {kTagId3v1, "ARTIST", "Band"},
        {kTagId3v2, "TITLE", "Zwei"}, {kTagId3v2, "TCOM", "Komponist"},
        {kTagId3v1, "YEAR", "2004"},
    };
    Lines lines;
    DescribeTagFields(fields, &lines);
    const Lines expected = {"", "ID3v1-Tag:", "Titel: Eins", "Interpret: Band",
                            "", "ID3v2-Tag:", "Titel: Zwei", "TCOM: Komponist",
                            "", "ID3v1-Tag:", "Jahr: 2004"};
    EXPECT_EQ(lines, expected);
}

// Kind 3 and kTagOther have no heading, but a change to them still adds the empty line. INAM and
// IART then share one section because their kind is the same.
TEST(DescribeTagFields, EveryKindsHeading) {
    const std::vector<TagField> fields = {
        {kTagVorbis, "DATE", "2004"}, {kTagAsf, "WM/Composer", "K"}, {3, "X", "1"},
        {kTagOther, "INAM", "Lied"},  {kTagOther, "IART", "Band"},
    };
    Lines lines;
    DescribeTagFields(fields, &lines);
    const Lines expected = {
        "", "Vorbis-Kommentare:", "DATE: 2004", "", "ASF-Header:", "WM/Composer: K", "", "X: 1",
        "", "INAM: Lied",         "IART: Band"};
    EXPECT_EQ(lines, expected);
}

// The match is exact for Vorbis fields: "title" in small letters keeps its own name. A genre code
// is replaced by its name, while the trailing blank of "Jazz " survives. An empty value still gets
// its line.
TEST(DescribeTagFields, CaptionsOfTheSlotNames) {
    const std::vector<TagField> fields = {
        {kTagVorbis, "ARTIST", "A"}, {kTagVorbis, "TITLE", "T"},     {kTagVorbis, "COMMENT", "C"},
        {kTagVorbis, "ALBUM", "Al"}, {kTagVorbis, "TRACK", "3"},     {kTagVorbis, "YEAR", "2004"},
        {kTagVorbis, "GENRE", "17"}, {kTagVorbis, "GENRE", "Jazz "}, {kTagVorbis, "title", "klein"},
        {kTagVorbis, "EMPTY", ""},
    };
    Lines lines;
    DescribeTagFields(fields, &lines);
    const Lines expected = {"",
                            "Vorbis-Kommentare:",
                            "Interpret: A",
                            "Titel: T",
                            "Kommentar: C",
                            "Album: Al",
                            "Album-Titelnummer: 3",
                            "Jahr: 2004",
                            "Genre: Rock",
                            "Genre: Jazz ",
                            "title: klein",
                            "EMPTY: "};
    EXPECT_EQ(lines, expected);
}

// An ID3v2 value enters a slot that is still empty, whereas the other kinds overwrite what is
// there. That makes ID3v1 win in either order, and of two ID3v2 titles the first one stays.
TEST(DescribeTagFields, SlotPriority) {
    struct Case {
        const char* what;
        std::vector<TagField> fields;
        std::string title;
    };
    const Case cases[] = {
        {"ID3v2 then ID3v1", {{kTagId3v2, "TITLE", "v2"}, {kTagId3v1, "TITLE", "v1"}}, "v1"},
        {"ID3v1 then ID3v2", {{kTagId3v1, "TITLE", "v1"}, {kTagId3v2, "TITLE", "v2"}}, "v1"},
        {"two ID3v2: the first", {{kTagId3v2, "TITLE", "a"}, {kTagId3v2, "TITLE", "b"}}, "a"},
        {"other kinds: the last",
         {{kTagVorbis, "TITLE", "a"}, {kTagAsf, "TITLE", "b"}, {3, "TITLE", "c"}},
         "c"},
        {"empty ID3v1 value leaves the slot open",
         {{kTagId3v1, "TITLE", ""}, {kTagId3v2, "TITLE", "v2"}},
         "v2"},
        {"names match in capitals only", {{kTagVorbis, "Title", "x"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemplateSlots slots = DescribeTagFields(c.fields, nullptr);
        // Slot 1 is the title; the order is artist, title, album, track, year, genre, comment.
        EXPECT_EQ(slots[1], c.title);
    }
}

// The fields arrive out of order to show that the name selects the slot, not the position. DATE
// comes last and must not replace the year, since it belongs to no slot.
TEST(DescribeTagFields, SlotsInTemplateOrder) {
    const std::vector<TagField> fields = {
        {kTagVorbis, "COMMENT", "c"}, {kTagVorbis, "GENRE", "g"},  {kTagVorbis, "YEAR", "y"},
        {kTagVorbis, "TRACK", "tr"},  {kTagVorbis, "ALBUM", "al"}, {kTagVorbis, "TITLE", "t"},
        {kTagVorbis, "ARTIST", "a"},  {kTagVorbis, "DATE", "d"},
    };
    const TemplateSlots expected = {"a", "t", "al", "tr", "y", "g", "c"};
    EXPECT_EQ(DescribeTagFields(fields, nullptr), expected);
}

// 205'123 ms is 3 minutes, 25 seconds and 123 ms. The seconds are cut, not rounded, so 999 ms
// stays at 0:00, and the milliseconds are padded to three digits. Minutes run past 59 without
// hours, as in 100:00. A length of zero shows a dash for the clock.
TEST(DurationLine, MillisecondsFollowTheClock) {
    EXPECT_EQ(DurationLine(205'123), "Spieldauer:  3:25.123");
    EXPECT_EQ(DurationLine(0), "Spieldauer: —.000");
    EXPECT_EQ(DurationLine(61'005), "Spieldauer:  1:01.005");
    EXPECT_EQ(DurationLine(999), "Spieldauer:  0:00.999");
    EXPECT_EQ(DurationLine(6'000'040), "Spieldauer:  100:00.040");
}

} // namespace
} // namespace zarnu

namespace zarnu {
namespace {

// The album is given twice, as IPRD and as aLbUm, and the later one wins. ISFT has no slot. The
// Vorbis "artist" in small letters must leave "Band" in place. The genre slot keeps the code "17".
TEST(DescribeTagFields, ApeAndRiffInfoKeysFillTheirSlots) {
    const std::vector<TagField> fields = {
        {kTagOther, "INAM", "Lied"},     {kTagOther, "IART", "Band"}, {kTagOther, "IPRD", "Platte"},
        {kTagOther, "ICRD", "2004"},     {kTagOther, "IGNR", "17"},   {kTagOther, "ICMT", "gut"},
        {kTagOther, "IPRT", "3"},        {kTagOther, "ISFT", "Lavf"}, {kTagOther, "aLbUm", "Ape"},
        {kTagVorbis, "artist", "klein"}, // only APE and RIFF INFO keys ignore the letter case
    };
    Lines lines;
    const TemplateSlots slots = DescribeTagFields(fields, &lines);
    const TemplateSlots expected = {"Band", "Lied", "Ape", "3", "2004", "17", "gut"};
    EXPECT_EQ(slots, expected);
    // Their lines keep the keys as stored.
    EXPECT_EQ(lines[1], "INAM: Lied");
    // Entry 0 is the empty line, so the ninth field stands at index 9.
    EXPECT_EQ(lines[9], "aLbUm: Ape");
}

// Each field is passed in a list of its own, so neither can affect the other's slot. The brackets
// have to be resolved here, because GenreName leaves a text such as "(17)" unchanged.
TEST(DescribeTagFields, Id3v2GenreReferences) {
    const std::vector<TagField> fields = {{kTagId3v2, "GENRE", "(255)"},
                                          {kTagVorbis, "GENRE", "(17)"}};
    Lines lines;
    const TemplateSlots slots = DescribeTagFields({fields[0]}, &lines);
    EXPECT_EQ(slots[5], "(nicht angegeben)");
    EXPECT_EQ(lines.back(), "Genre: (nicht angegeben)");
    // Only ID3v2 stores references in brackets.
    EXPECT_EQ(DescribeTagFields({fields[1]}, nullptr)[5], "(17)");
}

} // namespace
} // namespace zarnu

namespace zarnu {
namespace {

// The limit counts characters, not bytes: 400 letters of two bytes each are cut to 300 letters, or
// 600 bytes, and an ellipsis follows. A cut by bytes could split a letter and leave invalid UTF-8.
TEST(DescribeTagFields, LongValuesAreCut) {
    const std::string ae = "\xC3\xA4"; // two bytes, one character
    std::string longValue;
    for (int i = 0; i < 400; ++i)
        longValue += ae;
    const std::vector<TagField> fields = {{kTagVorbis, "LYRICS", longValue},
                                          {kTagVorbis, "TITLE", longValue.substr(0, 600)}};
    Lines lines;
    const TemplateSlots slots = DescribeTagFields(fields, &lines);
    // The empty line, the heading and one line for each of the two fields.
    ASSERT_EQ(lines.size(), 4u);
    std::string cut;
    for (int i = 0; i < 300; ++i)
        cut += ae;
    EXPECT_EQ(lines[2], "LYRICS: " + cut + "\xE2\x80\xA6");
    EXPECT_EQ(lines[3], "Titel: " + longValue.substr(0, 600)); // exactly 300 stays whole
    EXPECT_EQ(slots[1], longValue.substr(0, 600));             // the title itself is not cut
}

} // namespace
} // namespace zarnu

/*
 * Checks the two steps that turn tag values into a displayed title. GenreName replaces a numeric
 * genre code by its name and returns other text unchanged. ApplyTitleTemplate fills the
 * placeholders one kind after another, in the order of its arguments, puts the genre through the
 * same lookup and trims the result.
 */
#include "info/TitleTemplate.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

TEST(GenreName, CodesAndOtherTexts) {
    // Leading blanks are accepted, but a trailing blank or a leading tab makes the text no number.
    // Hex digits may follow "$", "x" or "0x", so "$11" is 17, and "0X93" is 147, the highest code
    // with a name apart from 255. Numbers without a name, and those too large for 32 bits, come
    // back as they were written, not as a number printed again.
    const std::pair<const char*, const char*> cases[] = {
        {"17", "Rock"},
        {"  17", "Rock"},
        {"17 ", "17 "},
        {"255", "(nicht angegeben)"},
        {"148", "148"},
        {"254", "254"},
        {"256", "256"},
        {"-1", "-1"},
        {"(17)", "(17)"},
        {"$11", "Rock"},
        {"x11", "Rock"},
        {"0x11", "Rock"},
        {"0X93", "Synthpop"},
        {"+0", "Blues"},
        {"0", "Blues"},
        {"147", "Synthpop"},
        {"0017", "Rock"},
        {"", ""},
        {"Pop", "Pop"},
        {"$", "$"},
        {"0x", "0x"},
        {"-", "-"},
        {"1 7", "1 7"},
        {"\t17", "\t17"},
        {"99999999999", "99999999999"},
        {"$FFFFFFFF", "$FFFFFFFF"}, // -1 as a 32-bit pattern
        {"$1FFFFFFFF", "$1FFFFFFFF"},
    };
    // The quotes in the message make blanks at either end visible when a case fails.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GenreName(text), expected) << '"' << text << '"';
}

class ApplyTitleTemplateTest : public ::testing::Test {
  protected:
    JukeboxState state;
};

// Each placeholder is replaced throughout the text before the next one is looked for. An artist "a
// $title b" therefore has its $title filled in the following step, while $artist inside a comment
// comes too late and stays. Text just inserted is not searched again for the same placeholder, so
// a title "$TITLE!" does not loop. Artist and title are trimmed before insertion; the genre keeps
// its blanks unless they end up at an end of the result.
TEST_F(ApplyTitleTemplateTest, Cases) {
    struct Case {
        const char* what;
        std::string titleTemplate;
        std::array<std::string, 7> values; // artist, title, album, track, year, genre, comment
        std::string expected;
    };
    const std::string standard = DefaultTitleTemplate;
    const Case cases[] = {
        {"default, trimmed values", standard, {" Foo ", "Bar", "", "", "", "", ""}, "Foo – Bar"},
        {"default, all empty", standard, {"", "", "", "", "", "", ""}, "–"},
        {"every placeholder",
         "$artist|$title|$album|$track|$year|$genre|$comment",
         {"A", "T", "Al", "3", "2004", "17", "C"},
         "A|T|Al|3|2004|Rock|C"},
        {"any letter case", "$ARTIST $Artist $aRtIsT", {"x", "", "", "", "", "", ""}, "x x x"},
        {"twice", "$title/$title", {"", "Lied", "", "", "", "", ""}, "Lied/Lied"},
        {"no placeholder", "  fest  ", {"A", "T", "", "", "", "", ""}, "fest"},
        {"empty template", "", {"A", "T", "", "", "", "", ""}, ""},
        {"artist holding $title is filled next",
         "$artist",
         {"a $title b", "T", "", "", "", "", ""},
         "a T b"},
        {"comment holding $artist stays",
         "$comment",
         {"A", "", "", "", "", "", "mit $artist"},
         "mit $artist"},
        {"replacement not searched again",
         "$title",
         {"", "$TITLE!", "", "", "", "", ""},
         "$TITLE!"},
        {"genre keeps its blanks", "[$genre]", {"", "", "", "", "", "Pop ", ""}, "[Pop ]"},
        {"genre code", "$genre", {"", "", "", "", "", "255", ""}, "(nicht angegeben)"},
        {"trims control characters", "$title", {"", "\t\x01Lied\r\n", "", "", "", "", ""}, "Lied"},
        {"result trimmed at both ends", " $genre ", {"", "", "", "", "", " Pop ", ""}, "Pop"},
        {"non-ASCII kept",
         "$artist – $title",
         {"Björk", "Jóga", "", "", "", "", ""},
         "Björk – Jóga"},
        {"unknown placeholder stays",
         "$composer $title",
         {"", "T", "", "", "", "", ""},
         "$composer T"},
        {"placeholder glued to text", "x$titley", {"", "T", "", "", "", "", ""}, "xTy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.TitleTemplate = c.titleTemplate;
        const auto& v = c.values;
        // The values are passed by position, so their order in each case must match the
        // parameters: artist, title, album, track, year, genre, comment.
        EXPECT_EQ(ApplyTitleTemplate(state.TitleTemplate, v[0], v[1], v[2], v[3], v[4], v[5], v[6]),
                  c.expected);
    }
}

// The bytes C4 B0 are one letter in UTF-8. If the comparison folded it to "i", the text would
// match $title and the "x" would appear.
TEST_F(ApplyTitleTemplateTest, CaseInsensitivityIsAsciiOnly) {
    // The dotted capital I of some locales is no "I".
    state.TitleTemplate = "$T\xC4\xB0TLE";
    EXPECT_EQ(ApplyTitleTemplate(state.TitleTemplate, "", "x", "", "", "", "", ""),
              "$T\xC4\xB0TLE");
}

} // namespace
} // namespace zarnu

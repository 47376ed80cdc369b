#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnu {
namespace {

TEST(Cp1252ToUtf8WithC1Controls, AsciiLatin1AndTheWindowsRange) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"D:\\Musik", "D:\\Musik"},
        {"H\xF6rb\xFC"
         "cher",
         "Hörbücher"},
        {"\x96", "\u2013"}, // en dash of the default template
        {"\x97", "\u2014"},
        {"\x80", "\u20AC"},
        {"\x9F", "\u0178"},
        {"\xB1", "\u00B1"},
        {"\xA0\xFF", "\u00A0\u00FF"},
        // The undefined bytes keep their number as C1 controls.
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp1252ToUtf8WithC1Controls(c.bytes), c.utf8);
}

TEST(Cp1252ToUtf8WithC1Controls, EveryByteGivesValidUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8WithC1Controls(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(ReplaceInvalidUtf8(utf8, InvalidUtf8Unit::Sequence), utf8);
}

struct Utf8Case {
    std::string text;
    bool valid;
    std::string sanitized;
};

const std::string R = "\uFFFD";

TEST(Utf8, ValidityAndReplacementPerSequence) {
    const Utf8Case cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"\u00E4\u2013\U0001F3B5", true, "\u00E4\u2013\U0001F3B5"},
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"}, // U+10FFFF
        {"a\xFF"
         "b",
         false, "a" + R + "b"},
        {"\x80\x80", false, R + R}, // two lone continuation bytes
        {"\xC3", false, R},         // cut short at the end
        {"\xE2\x80", false, R},     // cut short: one replacement
        {"\xE2\x80"
         "x",
         false, R + "x"},
        {"\xC0\xAF", false, R + R},                 // overlong "/"
        {"\xE0\x80\xAF", false, R + R + R},         // overlong, three bytes
        {"\xED\xA0\x80", false, R + R + R},         // surrogate U+D800
        {"\xF4\x90\x80\x80", false, R + R + R + R}, // above U+10FFFF
        {"\xF0\x9F\x8E", false, R},                 // four-byte sequence cut short
        {"\xF5\x80", false, R + R},
        {"\xE4"
         "\xC3\xA4",
         false, R + "\u00E4"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
        EXPECT_EQ(ReplaceInvalidUtf8(c.text, InvalidUtf8Unit::Sequence), c.sanitized) << c.text;
        EXPECT_TRUE(IsValidUtf8(ReplaceInvalidUtf8(c.text, InvalidUtf8Unit::Sequence)));
    }
}

} // namespace
} // namespace zarnu

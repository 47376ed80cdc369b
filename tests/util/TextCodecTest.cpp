/*
 * Tests the conversions between code page 1252, UTF-8 and UTF-16, and the replacement of invalid
 * sequences. Tables hold single characters and edge cases, while loops over all 256 byte values
 * show that the code page conversion gives valid UTF-8 and can be undone. Invalid input is treated
 * in two ways: the UTF-16 conversions put U+FFFD in its place, and the conversion to the code page
 * gives no result at all.
 */
#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace zarnu {
namespace {

TEST(Cp1252ToUtf8WithC1Controls, AsciiLatin1AndTheWindowsRange) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\xFC"
    // and "cher" in one piece would read the c as part of the number. Texts with a zero byte need
    // their length, or they would end there.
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
    // Replacement must leave valid text as it is, byte for byte.
    EXPECT_EQ(ReplaceInvalidUtf8(utf8, InvalidUtf8Unit::Sequence), utf8);
}

// The UTF-16 test uses this type too: there text holds UTF-16 bytes and valid is not read.
struct Utf8Case {
    std::string text;
    bool valid;
    std::string sanitized;
};

const std::string R = "\uFFFD";

TEST(Utf8, ValidityAndReplacementPerSequence) {
    // The start of a possible sequence is replaced as one unit, so E2 80 gives one replacement.
    // After E0 the byte 80 is not allowed, so E0 80 AF gives three. A byte that breaks a sequence
    // is read afresh: in E4 C3 A4 only E4 is lost and the rest is "ä".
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

TEST(Utf8ToCp1252WithC1Controls, UndoesTheConversionForEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // This works because the undefined bytes keep their number: 81 becomes U+0081 and then 81
    // again.
    EXPECT_EQ(Utf8ToCp1252WithC1Controls(Cp1252ToUtf8WithC1Controls(all)), all);
}

TEST(Utf8ToCp1252WithC1Controls, CharactersTheCodePageLacksGiveNothing) {
    // U+0080 has no byte, since 80 stands for the euro sign. One such character voids the whole
    // text: the "a" before FF is not returned either.
    for (const std::string text : {"\u0080", "\u009F", "\u0100", "\u20AD", "\U0001F3B5",
                                   "a\xFF"}) // the last one is no UTF-8
        EXPECT_EQ(Utf8ToCp1252WithC1Controls(text), std::nullopt) << text;
    EXPECT_EQ(Utf8ToCp1252WithC1Controls("H\u00F6r \u2013 \u20AC"), "H\xF6r \x96 \x80");
}

TEST(Utf16, BothByteOrdersInBothDirections) {
    struct Case {
        std::string utf8;
        std::string little;
    };
    const Case cases[] = {
        {"", ""},
        {"a", std::string("a\0", 2)},
        {std::string("\0", 1), std::string("\0\0", 2)},
        {"\u00F6", std::string("\xF6\0", 2)},
        {"\u2013", "\x13\x20"},
        {"\uFFFF", "\xFF\xFF"},
        {"\U0001F3B5", "\x3C\xD8\xB5\xDF"},
        {"\U0010FFFF", "\xFF\xDB\xFF\xDF"},
    };
    for (const Case& c : cases) {
        std::string big = c.little;
        // The big-endian form is the same text with the bytes of each unit swapped. Writing i + 1
        // on the left keeps the empty text out of the loop, where size() - 1 would wrap around.
        for (std::size_t i = 0; i + 1 < big.size(); i += 2)
            std::swap(big[i], big[i + 1]);
        EXPECT_EQ(Utf16ToUtf8(c.little, ByteOrder::LittleEndian), c.utf8);
        EXPECT_EQ(Utf16ToUtf8(big, ByteOrder::BigEndian), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8, ByteOrder::LittleEndian), c.little);
        EXPECT_EQ(Utf8ToUtf16(c.utf8, ByteOrder::BigEndian), big);
    }
}

TEST(Utf16, LoneSurrogatesAndAnOddByteBecomeReplacements) {
    // Only the lone half is replaced and reading goes on with the next unit: of two high
    // surrogates before a low one, the first is lost and the second forms the pair.
    const Utf8Case cases[] = {
        {std::string("\x3C\xD8", 2), false, R}, // high surrogate at the end
        {std::string("\x3C\xD8"
                     "a\0",
                     4),
         false, R + "a"}, // high one before a letter
        {std::string("\xB5\xDF"
                     "a\0",
                     4),
         false, R + "a"}, // low one alone
        {std::string("\x3C\xD8\x3C\xD8\xB5\xDF", 6), false, R + "\U0001F3B5"},
        {std::string("a\0b", 3), false, "a" + R}, // odd last byte
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.text, ByteOrder::LittleEndian), c.sanitized);
    // In the other direction the invalid byte becomes U+FFFD as well, here FF FD in big-endian
    // order.
    EXPECT_EQ(Utf8ToUtf16("a\xFF", ByteOrder::BigEndian), std::string("\0a\xFF\xFD", 4));
}

} // namespace
} // namespace zarnu

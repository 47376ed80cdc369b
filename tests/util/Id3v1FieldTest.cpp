#include "util/Id3v1Field.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnu {
namespace {

std::string FieldText(const std::string& bytes) {
    return Id3v1FieldText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Id3v1FieldText, Utf8WhenItHasAMultiByteSequenceElseCodePage1252) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"K\xC3\xBCnstler", "Künstler"},   // UTF-8
        {"K\xFCnstler", "Künstler"},       // code page 1252
        {"Band 2004", "Band 2004"},        // ASCII reads the same either way
        {"\x84Lied\x93 \x80", "„Lied“ €"}, // code page 1252 quotes, not UTF-8
        {"\xC3\xBC", "ü"},                 // code page "Ã¼" is valid UTF-8: read so
        {"\xE4 \xC3\xA4", "ä Ã¤"},         // one invalid byte: all code page
        {"Gr\xC3", "GrÃ"},                 // a sequence cut short is no UTF-8
        {"\xED\xA0\x80", "í\u00A0€"},      // nor is a surrogate
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"}, // undefined: C1 controls
        {std::string("\xC3\xBC\0\xFC", 4), "ü"},                    // cut at the zero byte first
        {"\xC3\xBC   ", "ü"},                                       // trailing blanks go first
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldText(c.bytes), c.text) << c.bytes;
}

} // namespace
} // namespace zarnu

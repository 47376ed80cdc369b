#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnu {

// The UTF-8 form of one code point (up to U+10FFFF) appended to out.
void AppendUtf8(std::string& out, char32_t code);

// Well-formed UTF-8 throughout: no overlong forms, surrogates or code points
// above U+10FFFF.
bool IsValidUtf8(std::string_view text);

enum class InvalidUtf8Unit {
    Sequence, // each maximal beginning of a sequence that cannot be completed
    Byte,     // each byte of an invalid sequence on its own
};

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one for
// each unit of the sequence.
std::string ReplaceInvalidUtf8(std::string_view text, InvalidUtf8Unit unit);

// The code point of a byte in Windows code page 1252. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of
// the same number, as Windows converts them; no other byte in 0x80..0x9F does.
char32_t Cp1252CodePointOrC1Control(unsigned char byte);

// Code page 1252 to UTF-8, each undefined byte becoming its C1 control, so the
// conversion loses no byte and can be undone.
std::string Cp1252ToUtf8WithC1Controls(std::string_view bytes);

// The inverse of Cp1252ToUtf8WithC1Controls: nothing when the text is not
// valid UTF-8 or holds a character the code page lacks.
std::optional<std::string> Utf8ToCp1252WithC1Controls(std::string_view text);

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 bytes (after any byte order mark) to UTF-8; a lone surrogate and an
// odd last byte become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order);
// UTF-8 to UTF-16 bytes without byte order mark; an invalid sequence becomes
// U+FFFD.
std::string Utf8ToUtf16(std::string_view text, ByteOrder order);

// The text up to its first zero byte.
std::string_view CutAtZero(std::string_view text);

// The bytes as they are where they are valid UTF-8, else read as code page
// 1252 (with C1 controls): how text of unknown encoding is read, file names
// from old disks among them.
std::string Utf8OrCp1252(std::string_view bytes);

// The text without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view text);

} // namespace zarnu

/*
 * Converts text between UTF-8, UTF-16 bytes and code page 1252. SequenceLength is the single judge
 * of well-formed UTF-8: the validating, repairing and converting functions step through their
 * input by its result, and DecodeSequence may be called only on what it accepted. Output goes
 * through AppendUtf8 or AppendUtf16. Depending on the function, malformed input is reported,
 * replaced by U+FFFD or read as code page 1252.
 */
#include "util/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace zarnu {

namespace {

// Code points of the bytes 0x80..0x9F, where code page 1252 differs from Latin-1.
constexpr char32_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Length of the well-formed sequence at text[pos], or 0 when it is not one.
// Then *subpart receives the length of its longest valid beginning (at least 1).
std::size_t SequenceLength(std::string_view text, std::size_t pos, std::size_t* subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    *subpart = 1;
    if (lead < 0x80)
        return 1;

    std::size_t need = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high =
        0xBF; // range of the second byte; it excludes overlongs, surrogates and > U+10FFFF
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
    // Continuation bytes and leads above 0xF4 fall through to the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // Below 0xA0 the second byte would encode a value under U+0800, which fits in two bytes;
        // after 0xED, values from 0xA0 would give surrogates.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }

    // *subpart grows with each byte that fits, so for E2 82 followed by "A", or by the end of the
    // text, the result is 0 with *subpart at 2.
    for (std::size_t k = 1; k <= need; ++k) {
        if (pos + k >= text.size())
            return 0;
        const std::uint8_t b = byte(pos + k);
        const bool fits = (k == 1) ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits)
            return 0;
        *subpart = k + 1;
    }
    return need + 1;
}

// The code point of the well-formed sequence of n bytes at text[pos].
char32_t DecodeSequence(std::string_view text, std::size_t pos, std::size_t n) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
    if (n == 1)
        return byte(0);
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t code = byte(0) & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        code = (code << 6) | (byte(k) & 0x3F);
    return code;
}

void AppendUtf16(std::string& out, char16_t unit, ByteOrder order) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    if (order == ByteOrder::BigEndian) {
        out += high;
        out += low;
    } else {
        out += low;
        out += high;
    }
}

} // namespace

// The code is not checked: a surrogate would be written as three bytes that IsValidUtf8 rejects,
// so callers must filter such values first.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsValidUtf8(std::string_view text) {
    std::size_t subpart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = SequenceLength(text, pos, &subpart);
        if (n == 0)
            return false;
        pos += n;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view text, InvalidUtf8Unit unit) {
    // Runs of ASCII, most of any text and all of a base64 picture, are
    // copied as they are, eight bytes tested at a time.
    std::size_t ascii = 0;
    for (std::uint64_t word = 0; ascii + 8 <= text.size(); ascii += 8) {
        std::memcpy(&word, text.data() + ascii, 8);
        // A byte of 0x80 or more has its top bit set, and the mask tests that bit in all eight
        // bytes, whatever the machine's byte order. The loop below then finds the exact place, or
        // finishes the last bytes.
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, ascii));
    std::size_t subpart = 0;
    for (std::size_t pos = ascii; pos < text.size();) {
        const std::size_t n = SequenceLength(text, pos, &subpart);
        if (n == 0) {
            AppendUtf8(out, 0xFFFD);
            // For E2 82 "A", Sequence skips both bytes and writes one U+FFFD before the "A". Byte
            // skips only E2, and 82 then fails on its own, giving two.
            pos += unit == InvalidUtf8Unit::Sequence ? subpart : 1;
        } else {
            out.append(text.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

char32_t Cp1252CodePointOrC1Control(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char32_t{byte};
}

std::string Cp1252ToUtf8WithC1Controls(std::string_view bytes) {
    std::string out;
    // A guess to save reallocations, not a limit: a byte may become up to three, as 0x80 does with
    // the euro sign.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes)
        AppendUtf8(out, Cp1252CodePointOrC1Control(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> Utf8ToCp1252WithC1Controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t subpart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = SequenceLength(text, pos, &subpart);
        if (n == 0)
            return std::nullopt;
        const char32_t code = DecodeSequence(text, pos, n);
        pos += n;
        // Codes from 0x80 to 0x9F must go through the table: U+0081 is found there and becomes
        // 0x81, but U+0085 is not, as byte 0x85 stands for U+2026.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out += static_cast<char>(code);
            continue;
        }
        const char32_t* const found =
            std::find(std::begin(HighControls), std::end(HighControls), code);
        if (found == std::end(HighControls))
            return std::nullopt;
        // The position in the table is the offset from 0x80, so U+20AC at index 0 becomes byte
        // 0x80.
        out += static_cast<char>(0x80 + (found - std::begin(HighControls)));
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order) {
    // Reads two bytes, so the caller must make sure that i + 1 is inside the text.
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto first = static_cast<std::uint8_t>(bytes[i]);
        const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
        return static_cast<char16_t>(order == ByteOrder::BigEndian ? (first << 8) | second
                                                                   : (second << 8) | first);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        // A pair is tried only when all four bytes are there. D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200, which is U+1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const char16_t next = unit(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A lone surrogate uses up only its own two bytes, so the unit after it is still decoded
        // by itself.
        AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? char32_t{0xFFFD} : char32_t{u});
    }
    if (i < bytes.size())
        AppendUtf8(out, 0xFFFD);
    return out;
}

std::string Utf8ToUtf16(std::string_view text, ByteOrder order) {
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t subpart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = SequenceLength(text, pos, &subpart);
        char32_t code = 0xFFFD;
        if (n == 0) {
            // SequenceLength sets subpart to at least 1, so the loop always advances; one U+FFFD
            // stands for the whole broken beginning.
            pos += subpart;
        } else {
            code = DecodeSequence(text, pos, n);
            pos += n;
        }
        if (code >= 0x10000) {
            // The offset above 0x10000 has 20 bits, the upper ten for the first unit and the lower
            // ten for the second: U+1F600 leaves 0xF600, giving D83D and DE00.
            AppendUtf16(out, static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)), order);
            AppendUtf16(out, static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)), order);
        } else {
            AppendUtf16(out, static_cast<char16_t>(code), order);
        }
    }
    return out;
}

// The result points into the caller's text and must not outlive it.
std::string_view CutAtZero(std::string_view text) {
    const auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::string Utf8OrCp1252(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8WithC1Controls(bytes);
}

// Like CutAtZero this only narrows the view and copies nothing; text made of blanks alone ends up
// empty. Line breaks are kept.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace zarnu

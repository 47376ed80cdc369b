/*
 * Turns a settings file's bytes into UTF-8 text and back. Decoding records the form and mark it
 * found, and encoding needs that same record to rebuild the bytes. A UTF-16 mark decides first;
 * without one, UTF-8 validity does. Only UTF-16 is checked by encoding it again, since the other
 * two forms keep their bytes.
 */
#include "common/SettingsEncoding.h"

#include "util/TextCodec.h"

namespace zarnu {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view mark) {
    // substr stops at the end, so content shorter than the mark just compares unequal.
    return bytes.substr(0, mark.size()) == mark;
}

} // namespace

DecodedSettings DecodeSettingsFile(std::string_view bytes) {
    DecodedSettings out;
    using Form = SettingsEncoding::Form;
    if (StartsWith(bytes, Utf16LeMark) || StartsWith(bytes, Utf16BeMark)) {
        const bool little = StartsWith(bytes, Utf16LeMark);
        out.encoding.form = little ? Form::Utf16Le : Form::Utf16Be;
        out.text =
            Utf16ToUtf8(bytes.substr(2), little ? ByteOrder::LittleEndian : ByteOrder::BigEndian);
    } else {
        out.encoding.utf8Mark = StartsWith(bytes, Utf8Mark);
        const std::string_view body = bytes.substr(out.encoding.utf8Mark ? Utf8Mark.size() : 0);
        // Anything that is not valid UTF-8 is taken to be code page 1252,
        // which can be undone byte for byte.
        if (IsValidUtf8(body)) {
            out.text = std::string(body);
        } else {
            out.encoding.form = Form::Cp1252;
            out.text = Cp1252ToUtf8WithC1Controls(body);
        }
        return out;
    }
    // The encoder puts the mark back, so the comparison is with all of bytes, not the part after
    // the mark.
    const std::optional<std::string> again = EncodeSettingsFile(out.text, out.encoding);
    out.exact = again && *again == bytes;
    return out;
}

std::optional<std::string> EncodeSettingsFile(std::string_view text, SettingsEncoding encoding) {
    using Form = SettingsEncoding::Form;
    switch (encoding.form) {
    case Form::Utf16Le:
        return std::string(Utf16LeMark) + Utf8ToUtf16(text, ByteOrder::LittleEndian);
    case Form::Utf16Be:
        return std::string(Utf16BeMark) + Utf8ToUtf16(text, ByteOrder::BigEndian);
    case Form::Cp1252: {
        std::optional<std::string> body = Utf8ToCp1252WithC1Controls(text);
        // EF BB BF 41 E4 has a UTF-8 mark but an invalid rest: it decodes as code page 1252 with
        // utf8Mark set, and needs the mark here to come back whole.
        if (body && encoding.utf8Mark)
            body->insert(0, Utf8Mark);
        return body;
    }
    case Form::Utf8:
        break;
    }
    return (encoding.utf8Mark ? std::string(Utf8Mark) : std::string()) + std::string(text);
}

} // namespace zarnu

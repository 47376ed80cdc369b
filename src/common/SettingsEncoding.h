#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnu {

// How the bytes of a settings file carry its text. A file written by Notepad
// on Windows is UTF-16 after a byte order mark, UTF-8 after one, or code page
// 1252; the file may also be UTF-8 without a mark.
struct SettingsEncoding {
    enum class Form { Utf8, Cp1252, Utf16Le, Utf16Be };
    Form form = Form::Utf8;
    bool utf8Mark = false; // EF BB BF before UTF-8 or code page 1252 text

    bool operator==(const SettingsEncoding&) const = default;
};

struct DecodedSettings {
    std::string text; // valid UTF-8
    SettingsEncoding encoding;
    // Encoding the text again gives the very bytes it was read from; not so
    // for UTF-16 with lone surrogates or an odd number of bytes.
    bool exact = true;
};

// UTF-16 after its byte order mark (FF FE or FE FF); after a UTF-8 mark or
// none, UTF-8 when the rest is valid UTF-8 and code page 1252 otherwise.
DecodedSettings DecodeSettingsFile(std::string_view bytes);

// The file's bytes for a UTF-8 text, byte order mark included; nothing when
// the encoding lacks one of its characters (only code page 1252 can).
std::optional<std::string> EncodeSettingsFile(std::string_view text, SettingsEncoding encoding);

} // namespace zarnu

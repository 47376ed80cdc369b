// The settings file in the encodings Windows editors write it in, and the
// bytes of it that the program's own records leave alone.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnu {
namespace {

using fixtures::ReadBytes;
using fixtures::WriteBytes;
using namespace std::string_literals;

// Utf8ToUtf16 is given the text alone, so the byte order mark is put in front here: FF FE for
// little-endian, FE FF for big-endian below.
std::string Utf16Le(std::string_view text) {
    return "\xFF\xFE" + Utf8ToUtf16(text, ByteOrder::LittleEndian);
}

std::string Utf16Be(std::string_view text) {
    return "\xFE\xFF" + Utf8ToUtf16(text, ByteOrder::BigEndian);
}

// Expects lines that end in a bare line feed; a CR LF in the input would come out with two
// carriage returns.
std::string Crlf(std::string_view text) {
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A hand-written file: a comment, an unknown section and key, umlauts.
const std::string Sample = "; Musik der Party\n"
                           "[zarnu]\n"
                           "MaxVotings=4\n"
                           "GuestToken=Tanz4711\n"
                           "Lautst\u00E4rke=7\n"
                           "[IncludeDirs]\n"
                           "n=2\n"
                           "1=/srv/Musik\n"
                           "2=/mnt/H\u00F6rb\u00FCcher\n"
                           "[ExcludeDirs]\n"
                           "n=1\n"
                           "1=/mnt/H\u00F6rb\u00FCcher/Alt\n"
                           "[Fremd]\n"
                           "Farbe=blau\n";

// A name for the failure trace and the function that turns UTF-8 text into the bytes of a file.
struct Encoding {
    const char* name;
    std::string (*encode)(std::string_view);
};

// Tests encode both the file before and the file expected afterwards with the same entry. The code
// page entry dereferences its result unchecked, so text passed through this table may hold only
// characters that code page 1252 has, as the umlauts and the en dash used here are.
const Encoding Encodings[] = {
    {"UTF-8", [](std::string_view t) { return std::string(t); }},
    {"UTF-16LE", Utf16Le},
    {"UTF-16BE", Utf16Be},
    {"UTF-8 with mark", [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); }},
    {"CR LF", [](std::string_view t) { return Crlf(t); }},
    {"UTF-16LE CR LF", [](std::string_view t) { return Utf16Le(Crlf(t)); }},
    {"code page 1252", [](std::string_view t) { return *Utf8ToCp1252WithC1Controls(t); }},
};

class SettingsFileBytes : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override { InitGlobals(state); }
    void TearDown() override { InitGlobals(state); }

    fixtures::TempDir dir;
    // Has to be declared after dir, because members are initialised in the order of declaration
    // and this one calls dir.
    std::string file = dir.file("zarnu.ini");
};

TEST_F(SettingsFileBytes, EveryEncodingReadsTheSameSettings) {
    for (const Encoding& e : Encodings) {
        SCOPED_TRACE(e.name);
        // Without the reset, values read from the previous encoding could pass for values read
        // from this one.
        InitGlobals(state);
        WriteBytes(file, e.encode(Sample));
        EXPECT_FALSE(LoadSettings(state, file).has_value());
        EXPECT_EQ(state.IncludeDirs,
                  (std::vector<std::string>{"/srv/Musik", "/mnt/H\u00F6rb\u00FCcher"}));
        EXPECT_EQ(state.ExcludeDirs, std::vector<std::string>{"/mnt/H\u00F6rb\u00FCcher/Alt"});
        EXPECT_EQ(state.MaxVotings, 4);
        EXPECT_EQ(state.GuestToken, "Tanz4711");
    }
}

// The expected bytes come from encoding the complete new text, so the added section has to arrive
// in the file's own encoding and with its own line ends.
TEST_F(SettingsFileBytes, RecordingTheLibraryKeepsEveryOtherByteInItsEncoding) {
    for (const Encoding& e : Encodings) {
        SCOPED_TRACE(e.name);
        const std::string before = e.encode(Sample);
        WriteBytes(file, before);
        // The dash U+2013 lies outside ASCII but exists in code page 1252 as byte 96, so the
        // template puts each encoding to the test.
        SaveLibraryBuild(file, "$artist \u2013 $title", 7);
        const std::string added = "\n[Library]\nTemplate=$artist \u2013 $title\nReader=7\n\n";
        EXPECT_EQ(ReadBytes(file), e.encode(Sample + added));
        LoadSettings(state, file);
        EXPECT_EQ(state.MainPlaylistBuild, (LibraryBuild{"$artist \u2013 $title", 7}));
        EXPECT_EQ(state.IncludeDirs.size(), 2u);

        // Recorded once more with other rules: only the two values change.
        SaveLibraryBuild(file, "$title", 8);
        EXPECT_EQ(ReadBytes(file), e.encode(Sample + "\n[Library]\nTemplate=$title\nReader=8\n\n"));
    }
}

// A new section goes to the end behind one empty line, after a missing line end has been added; an
// empty file gets no leading empty line and one that already ends in an empty line gets no second.
// In an existing section the values are replaced in place, and a missing key follows the section's
// last key, ahead of a closing comment or empty line.
TEST_F(SettingsFileBytes, RecordingTheLibraryInOddFilesChangesOnlyItsSection) {
    struct Case {
        const char* name;
        // A std::string and not a const char*, because one case holds a zero byte, which the s
        // suffix on its literal keeps together with the text behind it.
        std::string before;
        std::string after;
    };
    // Section and key names match without regard to case, and only what follows the equals sign is
    // replaced: " reader = 1 " becomes " reader =7". New lines take over the line ends of the
    // file, CR alone included. The literals break after \xFC because the hex escape would
    // otherwise take the c of "cher" as another digit.
    const Case cases[] = {
        {"empty", "", "[Library]\nTemplate=$title\nReader=7\n\n"},
        {"no line end at the end", "[Fremd]\na=b",
         "[Fremd]\na=b\n\n[Library]\nTemplate=$title\nReader=7\n\n"},
        {"ends in an empty line", "[Fremd]\r\na=b\r\n\r\n",
         "[Fremd]\r\na=b\r\n\r\n[Library]\r\nTemplate=$title\r\nReader=7\r\n\r\n"},
        {"CR only, section in the middle",
         "[zarnu]\rX=1\r[library]\r; Notiz\r reader = 1 \r\r[Extra]\ry=2",
         "[zarnu]\rX=1\r[library]\r; Notiz\r reader =7\rTemplate=$title\r\r[Extra]\ry=2"},
        {"section last without a line end", "[Library]\nTemplate=alt\n; Ende",
         "[Library]\nTemplate=$title\nReader=7\n; Ende"},
        {"the section twice: its first keys count, new ones go last",
         "[Library]\nTemplate=alt\n[Fremd]\na=b\n[LIBRARY]\nTemplate=zweites\nX=1\n\n",
         "[Library]\nTemplate=$title\n[Fremd]\na=b\n[LIBRARY]\nTemplate=zweites\nX=1\nReader="
         "7\n\n"},
        {"a zero byte and junk", "[zarnu]\nSoundDevice=a\0b\nkein Schl\u00FCssel\n"s,
         "[zarnu]\nSoundDevice=a\0b\nkein Schl\u00FCssel\n\n[Library]\nTemplate=$title\nReader=7\n\n"s},
        {"invalid UTF-8 is code page 1252",
         "[IncludeDirs]\nn=1\n1=/H\xF6rb\xFC"
         "cher\n[Library]\nTemplate=$artist \x96 $title\nReader=1\n",
         "[IncludeDirs]\nn=1\n1=/H\xF6rb\xFC"
         "cher\n[Library]\nTemplate=$title\nReader=7\n"},
        {"keys before the first section", "Template=x\nReader=1\n",
         "Template=x\nReader=1\n\n[Library]\nTemplate=$title\nReader=7\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.before);
        SaveLibraryBuild(file, "$title", 7);
        EXPECT_EQ(ReadBytes(file), c.after);
        // The recorded pair must also be found where Template and Reader stand outside the section
        // as well, or where the section comes twice.
        LoadSettings(state, file);
        EXPECT_EQ(state.MainPlaylistBuild, (LibraryBuild{"$title", 7}));
    }
}

TEST_F(SettingsFileBytes, AFileThatCannotBePatchedSafelyIsLeftAlone) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* titleTemplate;
    };
    // The bytes 3C D8 are the unit D83C, a high surrogate with no partner, and the single x is
    // half a unit. In the last case byte 96 is the only one that is not valid UTF-8; the template
    // would replace it with C3 BC, which is valid and reads as one umlaut instead of two
    // characters.
    const Case cases[] = {
        // A lone surrogate would not come back as the same bytes.
        {"broken UTF-16", Utf16Le("[zarnu]\nX=1\n") + std::string("\x3C\xD8", 2), "$title"},
        {"odd UTF-16", Utf16Be("[zarnu]\n") + "x", "$title"},
        // Written in code page 1252, the template's bytes would make the whole
        // file valid UTF-8, which reads differently.
        {"code page 1252 turning into UTF-8", "[Library]\nTemplate=\x96\nReader=1\n",
         "\u00C3\u00BC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.bytes);
        SaveLibraryBuild(file, c.titleTemplate, 7);
        EXPECT_EQ(ReadBytes(file), c.bytes);
    }
}

// Byte 96 makes the file code page 1252, which has no arrow U+2192. The old template therefore
// stays, and Reader drops from 3 to 0 rather than going to 7, so the old template does not appear
// as one that reader 7 has used.
TEST_F(SettingsFileBytes, ATemplateCodePage1252LacksIsRecordedAsReadByNoRules) {
    const std::string before = "[zarnu]\nTitleTemplate=\x96\n[Library]\nTemplate=alt\nReader=3\n";
    WriteBytes(file, before);
    SaveLibraryBuild(file, "$title \u2192 $album", 7);
    EXPECT_EQ(ReadBytes(file), "[zarnu]\nTitleTemplate=\x96\n[Library]\nTemplate=alt\nReader=0\n");
}

TEST_F(SettingsFileBytes, ANewAccessCodeKeepsEveryOtherByte) {
    for (const Encoding& e : Encodings) {
        SCOPED_TRACE(e.name);
        WriteBytes(file, e.encode(Sample));
        // The state is not loaded from the file first, so the other settings surviving shows that
        // only the token is written.
        state.GuestToken = "Neu0815";
        SaveGuestToken(state, file);
        std::string expected = Sample;
        // Eight characters give way to seven, so the rest of the file has to move up and no old
        // character may remain.
        expected.replace(expected.find("Tanz4711"), 8, "Neu0815");
        EXPECT_EQ(ReadBytes(file), e.encode(expected));
    }
}

// The dialog writes the whole file (comments go, as they always did), in
// the encoding it came in: only code page 1252 becomes UTF-8.
TEST_F(SettingsFileBytes, TheDialogKeepsUtf16AndTheMarkAndUnknownContent) {
    const struct {
        const char* name;
        std::string (*encode)(std::string_view);
    } cases[] = {
        {"UTF-16LE", Utf16Le},
        {"UTF-16BE", Utf16Be},
        {"UTF-8 with mark", [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); }},
        {"UTF-8", [](std::string_view t) { return std::string(t); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.encode(Sample));
        LoadSettings(state, file);
        state.IncludeDirs.push_back("/neu");
        SaveSettings(state, file);
        // The file is compared with this text as a whole. The two searches then check the text
        // itself: the unknown key keeps its place among the known ones, and the unknown section is
        // still there.
        const std::string text = SettingsFileText(state, Sample);
        EXPECT_EQ(ReadBytes(file), c.encode(text));
        EXPECT_NE(text.find("[zarnu]\nMaxVotings=4\nGuestToken=Tanz4711\nLautst\u00E4rke=7\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("[Fremd]\nFarbe=blau\n"), std::string::npos) << text;
        // After the reset, the three folders, two from Sample and the new one, can only come from
        // the file just written.
        InitGlobals(state);
        LoadSettings(state, file);
        EXPECT_EQ(state.IncludeDirs.size(), 3u);
        EXPECT_EQ(state.GuestToken, "Tanz4711");
    }
}

} // namespace
} // namespace zarnu

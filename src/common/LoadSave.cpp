#include "common/LoadSave.h"

#include "common/AtomicFile.h"
#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/TextCodec.h"

#include <optional>
#include <vector>

namespace zarnu {

namespace {

constexpr const char* Main = "zarnu";
constexpr const char* IncludeSection = "IncludeDirs";
constexpr const char* ExcludeSection = "ExcludeDirs";

IniFile ParseContent(std::string_view content) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (content.substr(0, bom.size()) == bom)
        content.remove_prefix(bom.size());
    // A file written on Windows is in code page 1252; anything that is not
    // valid UTF-8 is taken to be one of those.
    if (IsValidUtf8(content))
        return IniFile::Parse(content);
    return IniFile::Parse(Cp1252ToUtf8(content));
}

void ReadList(const IniFile& ini, std::vector<std::string>& list, const char* section) {
    list.clear();
    if (!ini.HasKeys(section))
        return;
    const std::int64_t n = ini.ReadInteger(section, "n", 0);
    // Walks the keys that are present rather than 1..n, so a huge n costs nothing;
    // the result is the same: entries 1..n in order, empty ones skipped.
    for (auto& [number, value] : ini.NumberedValues(section)) {
        if (number > n)
            break;
        if (!value.empty())
            list.push_back(std::move(value));
    }
}

void WriteList(IniFile& ini, const std::vector<std::string>& list, const char* section) {
    ini.WriteInteger(section, "n", static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        ini.WriteString(section, std::to_string(i + 1), list[i]);
}

} // namespace

void LoadSettingsFromText(std::string_view content) {
    const IniFile ini = ParseContent(content);
    SortOrder = static_cast<std::uint8_t>(ini.ReadInteger(Main, "SortOrder", 0));
    TitleTemplate = ini.ReadString(Main, "TitleTemplate", DefaultTitleTemplate);
    MaxVotings = ini.ReadInteger(Main, "MaxVotings", 2);
    Fadeout = static_cast<std::uint8_t>(ini.ReadInteger(Main, "Fadeout", 1));
    SoundDevice = ini.ReadString(Main, "SoundDevice", "");
    SoundRate = ini.ReadInteger(Main, "SoundRate", 44100);
    SoundOutput = ini.ReadInteger(Main, "SoundOutput", -1);
    ReadList(ini, IncludeDirs, IncludeSection);
    ReadList(ini, ExcludeDirs, ExcludeSection);
}

void LoadSettings(const std::string& fileName) {
    const std::optional<std::string> content = ReadWholeFile(fileName);
    if (!content)
        return; // present but unreadable: keep every value
    LoadSettingsFromText(*content);
}

std::string SettingsFileText(std::string_view content) {
    IniFile ini = ParseContent(content);
    ini.WriteInteger(Main, "SortOrder", SortOrder);
    ini.WriteString(Main, "TitleTemplate", TitleTemplate);
    ini.WriteInteger(Main, "MaxVotings", MaxVotings);
    ini.WriteInteger(Main, "Fadeout", Fadeout);
    ini.WriteString(Main, "SoundDevice", SoundDevice);
    ini.WriteInteger(Main, "SoundRate", SoundRate);
    ini.WriteInteger(Main, "SoundOutput", SoundOutput);
    WriteList(ini, IncludeDirs, IncludeSection);
    WriteList(ini, ExcludeDirs, ExcludeSection);
    return ini.ToText();
}

void SaveSettings(const std::string& fileName) {
    const std::optional<std::string> content = ReadWholeFile(fileName);
    if (!content)
        return; // present but unreadable: write nothing
    ReplaceFileAtomically(fileName, SettingsFileText(*content));
}

} // namespace zarnu

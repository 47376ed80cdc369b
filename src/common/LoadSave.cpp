#include "common/LoadSave.h"

#include "common/IniFile.h"
#include "common/JukeboxState.h"
#include "common/SettingsEncoding.h"
#include "util/File.h"
#include "util/FolderPath.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace zarnu {

namespace {

constexpr const char* Main = "zarnu";
constexpr const char* IncludeSection = "IncludeDirs";
constexpr const char* ExcludeSection = "ExcludeDirs";
constexpr const char* LibrarySection = "Library";
constexpr const char* TemplateKey = "Template";
constexpr const char* ReaderKey = "Reader";

// The settings file is read, changed and written again from the GUI thread and
// from the library's background writer: one at a time, so neither loses the
// other's change.
std::mutex& ConfigWriting() {
    static std::mutex mutex;
    return mutex;
}

IniFile ParseContent(std::string_view content) {
    return IniFile::Parse(DecodeSettingsFile(content).text);
}

// Why a settings file that exists is not used, in the window's words.
std::string Unusable(const std::string& fileName, const std::error_code& error) {
    if (error == FileErrc::NotRegularFile)
        return fileName + " ist keine gew\u00F6hnliche Datei";
    if (error == std::errc::is_a_directory)
        return fileName + " ist ein Ordner";
    if (error == std::errc::file_too_large)
        return fileName + " ist gr\u00F6\u00DFer als 1 MB";
    return fileName + " ist nicht lesbar (" + error.message() + ")";
}

// The whole content: empty when the file does not exist, nothing when it
// exists but is not to be used (then problem says why).
std::optional<std::string> ReadSettingsFile(const std::string& fileName,
                                            std::string* problem = nullptr) {
    try {
        return ReadWholeFile(fileName, kMaxSettingsFileSize);
    } catch (const FileError& error) {
        if (error.code() == std::errc::no_such_file_or_directory)
            return std::string();
        if (problem != nullptr)
            *problem = Unusable(fileName, error.code());
        return std::nullopt;
    }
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
        // A hand-written "/Musik/" or "/Musik//Rock" must give the paths the
        // library stores, or every title below it would be a new one.
        if (!value.empty())
            list.push_back(NormalFolderPath(value));
    }
}

void WriteList(IniFile& ini, const std::vector<std::string>& list, const char* section) {
    ini.WriteInteger(section, "n", static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        ini.WriteString(section, std::to_string(i + 1), list[i]);
}

// The value a key reads back after it was written (blanks at its ends and
// line breaks do not come back).
std::string ReadBack(const std::string& value) {
    IniFile probe;
    probe.WriteString(LibrarySection, TemplateKey, value);
    return IniFile::Parse(probe.ToText()).ReadString(LibrarySection, TemplateKey, "");
}

using Values = std::vector<std::pair<std::string, std::string>>;

// The file's bytes with the section's keys set and every other byte as it
// was, or nothing when that cannot be done safely: bytes that do not decode
// to themselves again, a value the encoding lacks, or a result that would
// read as more than these keys changed.
std::optional<std::string> PatchedFile(std::string_view content, const char* section,
                                       const Values& values) {
    const DecodedSettings decoded = DecodeSettingsFile(content);
    if (!decoded.exact)
        return std::nullopt;
    std::optional<std::string> patched =
        EncodeSettingsFile(SetIniValuesInPlace(decoded.text, section, values), decoded.encoding);
    if (!patched)
        return std::nullopt;
    IniFile expected = IniFile::Parse(decoded.text);
    for (const auto& [key, value] : values)
        expected.WriteString(section, key, ReadBack(value));
    if (ParseContent(*patched).ToText() != expected.ToText())
        return std::nullopt;
    return patched;
}

// Writes the keys into the file that holds content, in place; a file that
// cannot be patched safely is left alone.
void PatchFile(const std::string& fileName, std::string_view content, const char* section,
               const Values& values) {
    const std::optional<std::string> patched = PatchedFile(content, section, values);
    if (patched && *patched != content)
        ReplaceFileContentOrThrow(fileName, *patched);
}

std::optional<LibraryBuild> ReadLibraryBuild(const IniFile& ini) {
    std::optional<std::string> titleTemplate = ini.Value(LibrarySection, TemplateKey);
    const std::optional<std::string> reader = ini.Value(LibrarySection, ReaderKey);
    const std::optional<std::int32_t> number = reader ? ParseIniInteger(*reader) : std::nullopt;
    if (!titleTemplate || !number)
        return std::nullopt;
    return LibraryBuild{std::move(*titleTemplate), *number};
}

} // namespace

std::string UnusableFileText(const std::string& fileName, const std::error_code& error) {
    return Unusable(fileName, error);
}

void LoadSettingsFromText(JukeboxState& state, std::string_view content) {
    const IniFile ini = ParseContent(content);
    state.SortOrder = static_cast<std::uint8_t>(ini.ReadInteger(Main, "SortOrder", 0));
    state.TitleTemplate = ini.ReadString(Main, "TitleTemplate", DefaultTitleTemplate);
    state.MaxVotings = ini.ReadInteger(Main, "MaxVotings", 2);
    state.Fadeout = static_cast<std::uint8_t>(ini.ReadInteger(Main, "Fadeout", 1));
    state.SoundDevice = ini.ReadString(Main, "SoundDevice", "");
    state.SoundRate = ini.ReadInteger(Main, "SoundRate", 44100);
    state.SoundOutput = ini.ReadInteger(Main, "SoundOutput", -1);
    state.GuestVoting = ini.ReadInteger(Main, "GuestVoting", 0) != 0;
    state.GuestPort = ini.ReadInteger(Main, "GuestPort", DefaultGuestPort);
    state.GuestQuorum = ini.ReadInteger(Main, "GuestQuorum", DefaultGuestQuorum);
    state.GuestWishesOn = ini.ReadInteger(Main, "GuestWishes", 1) != 0;
    state.GuestToken = ini.ReadString(Main, "GuestToken", "");
    state.GuestHost = ini.ReadString(Main, "GuestHost", "");
    state.Volume = std::clamp(ini.ReadInteger(Main, "Volume", 100), 0, 100);
    state.Normalize = ini.ReadInteger(Main, "Normalize", 1) != 0;
    state.Crossfade = std::clamp(ini.ReadInteger(Main, "Crossfade", 0), 0, MaxCrossfade);
    state.SnapHost = ini.ReadString(Main, "SnapHost", DefaultSnapHost);
    state.SnapPort = ini.ReadInteger(Main, "SnapPort", DefaultSnapPort);
    state.SnapControlPort = ini.ReadInteger(Main, "SnapControlPort", DefaultSnapControlPort);
    ReadList(ini, state.IncludeDirs, IncludeSection);
    ReadList(ini, state.ExcludeDirs, ExcludeSection);
    state.MainPlaylistBuild = ReadLibraryBuild(ini);
}

std::optional<std::string> LoadSettings(JukeboxState& state, const std::string& fileName) {
    std::string problem;
    const std::optional<std::string> content = ReadSettingsFile(fileName, &problem);
    LoadSettingsFromText(state, content.value_or(std::string()));
    if (!content)
        return problem;
    return std::nullopt;
}

std::string SettingsFileText(const JukeboxSettings& settings, std::string_view content) {
    const DecodedSettings decoded = DecodeSettingsFile(content);
    IniFile ini = IniFile::Parse(decoded.text);
    ini.WriteInteger(Main, "SortOrder", settings.SortOrder);
    ini.WriteString(Main, "TitleTemplate", settings.TitleTemplate);
    ini.WriteInteger(Main, "MaxVotings", settings.MaxVotings);
    ini.WriteInteger(Main, "Fadeout", settings.Fadeout);
    ini.WriteString(Main, "SoundDevice", settings.SoundDevice);
    ini.WriteInteger(Main, "SoundRate", settings.SoundRate);
    ini.WriteInteger(Main, "SoundOutput", settings.SoundOutput);
    ini.WriteInteger(Main, "GuestVoting", settings.GuestVoting ? 1 : 0);
    ini.WriteInteger(Main, "GuestPort", settings.GuestPort);
    ini.WriteInteger(Main, "GuestQuorum", settings.GuestQuorum);
    ini.WriteInteger(Main, "GuestWishes", settings.GuestWishesOn ? 1 : 0);
    ini.WriteString(Main, "GuestToken", settings.GuestToken);
    ini.WriteString(Main, "GuestHost", settings.GuestHost);
    ini.WriteInteger(Main, "Volume", settings.Volume);
    ini.WriteInteger(Main, "Normalize", settings.Normalize ? 1 : 0);
    ini.WriteInteger(Main, "Crossfade", settings.Crossfade);
    ini.WriteString(Main, "SnapHost", settings.SnapHost);
    ini.WriteInteger(Main, "SnapPort", settings.SnapPort);
    ini.WriteInteger(Main, "SnapControlPort", settings.SnapControlPort);
    WriteList(ini, settings.IncludeDirs, IncludeSection);
    WriteList(ini, settings.ExcludeDirs, ExcludeSection);
    // UTF-16 stays UTF-16 and a byte order mark stays; code page 1252 becomes
    // UTF-8, which holds every character the settings may have.
    SettingsEncoding encoding = decoded.encoding;
    if (encoding.form == SettingsEncoding::Form::Cp1252)
        encoding.form = SettingsEncoding::Form::Utf8;
    return EncodeSettingsFile(ini.ToText(), encoding).value_or(std::string());
}

void SaveSettings(const JukeboxSettings& settings, const std::string& fileName) {
    const std::lock_guard lock(ConfigWriting());
    // The user confirmed these settings: a file that could not be used is
    // replaced by them, or the reason why not is thrown.
    const std::optional<std::string> content = ReadSettingsFile(fileName);
    ReplaceFileContentOrThrow(fileName,
                              SettingsFileText(settings, content.value_or(std::string())));
}

void SaveLibraryBuild(const std::string& fileName, const std::string& titleTemplate,
                      std::int32_t reader) {
    const std::lock_guard lock(ConfigWriting());
    const std::optional<std::string> content = ReadSettingsFile(fileName);
    if (!content)
        return;
    const DecodedSettings decoded = DecodeSettingsFile(*content);
    // A template the file cannot hold as it is (blanks at its ends, a line
    // break, a character its code page lacks) comes back changed, and the
    // titles read with it would pass for read with the changed one: reader 0,
    // which no program has, says that this library must be read again.
    const bool encodable = EncodeSettingsFile(titleTemplate, decoded.encoding).has_value();
    const bool keepsTemplate = encodable && ReadBack(titleTemplate) == titleTemplate;
    const LibraryBuild build{titleTemplate, keepsTemplate ? reader : 0};
    if (ReadLibraryBuild(IniFile::Parse(decoded.text)) == build)
        return;
    Values values;
    if (encodable)
        values.emplace_back(TemplateKey, build.titleTemplate);
    values.emplace_back(ReaderKey, std::to_string(build.reader));
    PatchFile(fileName, *content, LibrarySection, values);
}

std::string LockFileBeside(const std::string& libraryFileName) {
    const std::size_t slash = libraryFileName.rfind('/');
    if (slash == std::string::npos)
        return LockFileName;
    return libraryFileName.substr(0, slash + 1) + LockFileName;
}

void SaveGuestToken(const JukeboxSettings& settings, const std::string& fileName) {
    const std::lock_guard lock(ConfigWriting());
    const std::optional<std::string> content = ReadSettingsFile(fileName);
    if (content)
        PatchFile(fileName, *content, Main, {{"GuestToken", settings.GuestToken}});
}

void SaveVolume(const JukeboxSettings& settings, const std::string& fileName) {
    const std::lock_guard lock(ConfigWriting());
    const std::optional<std::string> content = ReadSettingsFile(fileName);
    if (content)
        PatchFile(fileName, *content, Main, {{"Volume", std::to_string(settings.Volume)}});
}

std::string ConfigFileBeside(const std::string& libraryFileName) {
    const std::size_t slash = libraryFileName.rfind('/');
    if (slash == std::string::npos)
        return ConfigFileName;
    return libraryFileName.substr(0, slash + 1) + ConfigFileName;
}

} // namespace zarnu

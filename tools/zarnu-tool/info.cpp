// zarnu-tool info: the title, length and description the jukebox shows for one file.
#include "Command.h"
#include "ToolSupport.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "info/GetInfo.h"
#include "sound/Sound.h"
#include "util/ErrorText.h"

#include <cerrno>
#include <iostream>
#include <optional>

#include <sys/stat.h>

namespace zarnu::tool {
namespace {

// Reads title information for one audio file and prints it. Info parses the arguments, checks that
// the path exists, loads the settings for the title template, fills a list item and hands it to
// ReadTitleInfo while SilentSound holds the sound library open. Mode 0 passes the lower-case
// extension and asks for no description; mode 1 passes an empty extension and collects description
// lines, which are printed after title and length.
constexpr const char* kUsage = "info [--mode 0|1] [--template VORLAGE] AUDIODATEI";

// The extension as the library scan passes it: with its dot, in lower case.
std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/song" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot);
    // Only ASCII letters change, so the result does not depend on the locale and UTF-8 bytes stay
    // intact.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Keeps the sound library started for the command's lifetime.
struct SilentSound {
    SilentSound() {
        FSOUND_SetOutput(kOutputSilent);
        FSOUND_Init(44100, 1, kInitKeepPlaying);
    }
    ~SilentSound() { FSOUND_Close(); }
    // A copy would close the sound library a second time.
    SilentSound(const SilentSound&) = delete;
    SilentSound& operator=(const SilentSound&) = delete;
};

int Info(const std::vector<std::string>& args) {
    int mode = 0;
    std::string fileName;
    std::optional<std::string> titleTemplate;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option without its value falls through to the usage error, as do a second file name
        // and a name starting with "--".
        if (args[i] == "--mode" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value != "0" && value != "1")
                throw UsageError("--mode takes 0 (library scan) or 1 (list click)");
            mode = value[0] - '0';
        } else if (args[i] == "--template" && i + 1 < args.size()) {
            titleTemplate = args[++i];
        } else if (fileName.empty() && !args[i].empty() && args[i].rfind("--", 0) != 0) {
            fileName = args[i];
        } else {
            throw UsageError(UsageText(kUsage));
        }
    }
    if (fileName.empty())
        throw UsageError(UsageText(kUsage));

    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0)
        throw std::runtime_error("cannot open " + fileName + ": " + ErrorText(errno));

    JukeboxState state;
    LoadSettings(state, ConfigFileName);
    // Applied after LoadSettings so that it wins over the configured template; an empty template
    // given on the command line counts too.
    if (titleTemplate)
        state.TitleTemplate = *titleTemplate;

    TPlaylistItem item;
    InitItem(item);
    item.FileName = fileName;
    // A file of 5 GiB (5368709120 bytes) is kept as 1073741824, and one of 3 GiB becomes negative.
    item.FileSize = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(status.st_size)); // low 32 bits, as the scan keeps them

    std::vector<std::string> lines;
    {
        const SilentSound sound;
        ReadTitleInfo(&item, mode == 0 ? LowerExtension(fileName) : "",
                      mode == 1 ? &lines : nullptr, static_cast<std::uint8_t>(mode),
                      state.TitleTemplate);
    }
    std::cout << "Title: " << item.Title << '\n' << "Length: " << item.Length << '\n';
    for (const std::string& line : lines)
        std::cout << line << '\n';
    return 0;
}

const CommandRegistrar registrar(
    {"info", "info [OPTIONEN] AUDIODATEI   Titel, Länge, Beschreibung (--mode 0|1, --template V)",
     Info});

} // namespace
} // namespace zarnu::tool

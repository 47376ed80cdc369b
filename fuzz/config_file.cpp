// Feeds arbitrary bytes to the configuration reader as a file on disk, the
// way the jukebox meets it: loading, recording the library's build in it and
// the confirmed save. A file over the size limit is not used and left alone;
// one within it reads back as LoadSettings gave it after the save.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>

#include <unistd.h>

namespace {

auto Snapshot(const zarnu::JukeboxState& s) {
    return std::make_tuple(s.SortOrder, s.TitleTemplate, s.MaxVotings, s.Fadeout, s.SoundDevice,
                           s.SoundRate, s.SoundOutput, s.IncludeDirs, s.ExcludeDirs);
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = "/tmp/zarnu-fuzz-config-" + std::to_string(::getpid()) + ".ini";
    const std::string content(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    zarnu::JukeboxState state;

    zarnu::InitGlobals(state);
    const bool unusable = zarnu::LoadSettings(state, file).has_value();
    if (unusable != (size > zarnu::kMaxSettingsFileSize))
        std::abort();
    const auto loaded = Snapshot(state);
    zarnu::SaveLibraryBuild(file, state.TitleTemplate, 1);
    if (unusable && Read(file) != content)
        std::abort(); // an unusable file is never touched by the library's save
    zarnu::InitGlobals(state);
    zarnu::LoadSettings(state, file);
    if (!unusable && Snapshot(state) != loaded)
        std::abort();

    zarnu::SaveSettings(state, file);
    zarnu::InitGlobals(state);
    if (zarnu::LoadSettings(state, file).has_value() || (!unusable && Snapshot(state) != loaded))
        std::abort();
    std::remove(file.c_str());
    return 0;
}

// Feeds arbitrary bytes to the configuration reader as the content of the
// configuration file, and checks that what a save writes reads back the same.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "util/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

auto Snapshot(const zarnu::JukeboxState& s) {
    return std::make_tuple(s.SortOrder, s.TitleTemplate, s.MaxVotings, s.Fadeout, s.SoundDevice,
                           s.SoundRate, s.SoundOutput, s.IncludeDirs, s.ExcludeDirs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    zarnu::JukeboxState state;
    zarnu::InitGlobals(state);
    zarnu::LoadSettingsFromText(state, content);
    const auto loaded = Snapshot(state);

    // Saving over the file and loading again gives the same settings, and a
    // second save changes nothing more.
    const std::string saved = zarnu::SettingsFileText(state, content);
    if (!zarnu::IsValidUtf8(saved))
        std::abort();
    zarnu::LoadSettingsFromText(state, saved);
    if (Snapshot(state) != loaded)
        std::abort();
    if (zarnu::SettingsFileText(state, saved) != saved)
        std::abort();
    return 0;
}

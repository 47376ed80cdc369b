// Feeds arbitrary bytes to the configuration reader as the content of the
// configuration file, and checks that what a save writes reads back the same.
#include "common/Globals.h"
#include "common/LoadSave.h"
#include "util/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

auto Snapshot() {
    using namespace zarnu;
    return std::make_tuple(SortOrder, TitleTemplate, MaxVotings, Fadeout, SoundDevice, SoundRate,
                           SoundOutput, IncludeDirs, ExcludeDirs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    zarnu::InitGlobals();
    zarnu::LoadSettingsFromText(content);
    const auto loaded = Snapshot();

    // Saving over the file and loading again gives the same settings, and a
    // second save changes nothing more.
    const std::string saved = zarnu::SettingsFileText(content);
    if (!zarnu::IsValidUtf8(saved))
        std::abort();
    zarnu::LoadSettingsFromText(saved);
    if (Snapshot() != loaded)
        std::abort();
    if (zarnu::SettingsFileText(saved) != saved)
        std::abort();
    return 0;
}

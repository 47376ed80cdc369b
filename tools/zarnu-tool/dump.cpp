// zarnu-tool dump: the library as JSON, one object per title in array order.
#include "Command.h"
#include "ToolSupport.h"

#include "common/LoadSave.h"
#include "util/TextCodec.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace zarnu::tool {
namespace {

int Dump(const std::vector<std::string>& args) {
    ExpectArgs(args, 0, 1, "dump [DATEI]");
    const TPlaylist list = LoadLibrary(args.empty() ? LibraryFileName : args[0]);

    // Strings go out as valid UTF-8 whatever the file holds.
    const auto text = [](const std::string& s) {
        return ReplaceInvalidUtf8(s, InvalidUtf8Unit::Sequence);
    };
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const TPlaylistItem& r = *list.GetItem(i);
        items.push_back({
            {"index", i}, // records read from a file carry Index -1; their position is what counts
            {"left", r.Left},
            {"right", r.Right},
            {"fileName", text(r.FileName)},
            {"fileTime", r.FileTime},
            {"fileSize", r.FileSize},
            {"title", text(r.Title)},
            {"length", r.Length},
            {"lengthText", text(r.LengthText)},
            {"rating", r.Rating},
            {"plays", r.Plays},
            {"ratingText", text(r.RatingText)},
        });
    }
    const nlohmann::ordered_json out = {{"count", list.Count()}, {"items", std::move(items)}};
    std::cout << out.dump(2) << '\n';
    return 0;
}

const CommandRegistrar registrar({"dump", "dump [DATEI]                 die Bibliothek als JSON",
                                  Dump});

} // namespace
} // namespace zarnu::tool

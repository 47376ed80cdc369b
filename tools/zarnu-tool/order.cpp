// zarnu-tool order: the list's display order by title or by rating.
#include "Command.h"
#include "ToolSupport.h"

#include "common/LoadSave.h"
#include "library/DisplayOrder.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace zarnu::tool {
namespace {

// Prints the display order as one JSON array of library positions. Order checks the order's name
// before it loads the library, then passes 0 for title or 1 for rating to BuildDisplayOrder.
constexpr const char* Usage = "order [DATEI] title|rating";

int Order(const std::vector<std::string>& args) {
    ExpectArgs(args, 1, 2, Usage);
    // The order's name comes last, so a single argument leaves the default library file in use.
    const std::string& kind = args.back();
    if (kind != "title" && kind != "rating")
        throw UsageError("unknown order '" + kind + "': expected title or rating");
    const TPlaylist list = LoadLibrary(args.size() == 2 ? args[0] : LibraryFileName);
    const std::vector<std::int32_t> order = BuildDisplayOrder(list, kind == "title" ? 0 : 1);
    std::cout << nlohmann::json(order).dump() << '\n';
    return 0;
}

const CommandRegistrar registrar(
    {"order", "order [DATEI] title|rating   Anzeigereihenfolge als Bibliothekspositionen", Order});

} // namespace
} // namespace zarnu::tool

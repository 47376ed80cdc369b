// zarnu-tool stats: the status line and the overall statistics, as the window shows them.
#include "Command.h"
#include "ToolSupport.h"

#include "common/LoadSave.h"
#include "common/Statistics.h"

#include <iostream>

namespace zarnu::tool {
namespace {

int Stats(const std::vector<std::string>& args) {
    ExpectArgs(args, 0, 1, "stats [DATEI]");
    const TPlaylist list = LoadLibrary(args.empty() ? LibraryFileName : args[0]);
    std::cout << StatusLineText(list) << '\n';
    for (const std::string& line : StatisticsLines(list))
        std::cout << line << '\n';
    return 0;
}

const CommandRegistrar
    registrar({"stats", "stats [DATEI]                Statuszeile und Gesamtstatistik", Stats});

} // namespace
} // namespace zarnu::tool

#pragma once

#include <string>
#include <vector>

namespace zarnu::tool {

// One sub-command of zarnu-tool. Each command file registers itself with a
// static CommandRegistrar, so adding a command touches no other file.
struct Command {
    std::string name;
    std::string usage;                                // one line, shown by "zarnu-tool help"
    int (*run)(const std::vector<std::string>& args); // args after the command name
};

std::vector<Command>& Commands();

struct CommandRegistrar {
    explicit CommandRegistrar(Command command) { Commands().push_back(std::move(command)); }
};

} // namespace zarnu::tool

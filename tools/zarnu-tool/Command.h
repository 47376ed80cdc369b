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

// Runs zarnu-tool-read, which holds every command and the help, with the
// same command line; throws when it cannot be started. zarnu-tool itself
// holds only the commands that read no audio file, so that it starts without
// the decoders, the sound output and their libraries.
[[noreturn]] void HandOver(char** argv);

struct CommandRegistrar {
    explicit CommandRegistrar(Command command) { Commands().push_back(std::move(command)); }
};

} // namespace zarnu::tool

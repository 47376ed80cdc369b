// zarnu-tool: a command-line companion to the jukebox's library file.
#include "Command.h"
#include "ToolSupport.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>
#include <locale>
#include <string>

namespace zarnu::tool {

std::vector<Command>& Commands() {
    static std::vector<Command> commands; // filled by the commands' static registrars
    return commands;
}

namespace {

void PrintUsage(std::ostream& out) {
    std::vector<Command> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    out << "Aufruf: zarnu-tool BEFEHL [ARGUMENTE]\n"
           "DATEI ist die Bibliotheksdatei, ohne Angabe \"zarnu.pl\" im aktuellen Ordner.\n"
           "Befehle:\n";
    for (const Command& c : sorted)
        out << "  zarnu-tool " << c.usage << '\n';
    out << "  zarnu-tool help                         diese Liste der Befehle\n";
}

const Command* FindCommand(const std::string& name) {
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Command& c) { return c.name == name; });
    return command == commands.end() ? nullptr : &*command;
}

int Run(int argc, char** argv) {
#ifndef ZARNU_TOOL_READS
    // The help, the commands that read audio files and the errors are the reader's.
    if (argc < 2 || !FindCommand(argv[1]))
        HandOver(argv);
#endif
    if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") {
        PrintUsage(std::cout);
        return 0;
    }
    const std::string name = argv[1];
    const Command* const command = FindCommand(name);
    if (command == nullptr)
        throw UsageError("unknown command '" + name + "' (zarnu-tool help lists the commands)");
    const int status = command->run(std::vector<std::string>(argv + 2, argv + argc));
    std::cout.flush();
    if (!std::cout)
        throw std::runtime_error("cannot write to standard output");
    return status;
}

} // namespace
} // namespace zarnu::tool

namespace {

// A message on one line, whatever the file names inside it hold.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Beyond a file size limit a write fails with EFBIG and is reported; the
    // signal would end the tool without a word and leave its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Numbers are written the same whatever locale was made the global one.
    std::cout.imbue(std::locale::classic());
    std::cerr.imbue(std::locale::classic());
    // Every failure ends as one line on standard error and a non-zero status.
    try {
        return zarnu::tool::Run(argc, argv);
    } catch (const zarnu::tool::UsageError& e) {
        std::cerr << "zarnu-tool: " << OneLine(e.what()) << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zarnu-tool: " << OneLine(e.what()) << '\n';
        return 1;
    } catch (...) {
        std::cerr << "zarnu-tool: unexpected error\n";
        return 1;
    }
}

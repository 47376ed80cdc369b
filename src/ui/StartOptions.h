#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zarnu {

// What the command line asks of the jukebox: `zarnu [FOLDER]`, `zarnu
// --user-data`, `--help` or `--version`. The folder holds zarnu.ini and
// zarnu.pl; the desktop menu starts the program in the home folder, so it
// passes --user-data to keep those files out of it.
struct StartOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string folder;  // empty: the folder the program is started in
    bool create = false; // make the folder when it is missing
    std::string error;   // for Action::Error
};

using Environment = std::function<const char*(const char*)>;

// Reads the arguments after the program name (Qt's own options already taken out).
StartOptions ParseStartOptions(const std::vector<std::string>& args,
                               const Environment& environment);

// $XDG_DATA_HOME/zarnu, or ~/.local/share/zarnu when it is unset or not an
// absolute path; empty when not even the home folder is known.
std::string UserDataFolder(const Environment& environment);

// Makes the chosen folder the working directory (creating it first where asked);
// false with a message when it cannot.
bool EnterWorkingFolder(const StartOptions& options, std::string& error);

// The text of --help.
std::string StartUsage();

// True when an argument asks only for the help or the version, which are
// answered before the windowing system is touched.
bool AsksHelpOrVersion(const std::vector<std::string>& args);

} // namespace zarnu

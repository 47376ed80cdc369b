/*
 * Turns the command line into a StartOptions value and then carries out its folder part.
 * ParseStartOptions only decides: it touches no files and reports mistakes through Action::Error.
 * EnterWorkingFolder acts on the result, creating the folder if asked and changing into it. The
 * environment is passed in as a function, so the folder rules depend on what the caller supplies,
 * with the user account as fallback for the home folder.
 */
#include "ui/StartOptions.h"

#include "util/ErrorText.h"
#include "util/UserAccount.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace zarnu {

namespace {

constexpr const char* kUserDataOption = "--user-data";

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

bool IsVersion(const std::string& arg) {
    return arg == "--version" || arg == "-v";
}

std::string HomeFolder(const Environment& environment) {
    // An unset, empty or relative HOME does not count; the account entry is asked instead.
    if (const char* home = environment("HOME"); home != nullptr && *home == '/')
        return home;
    if (const auto account = CurrentUserAccount())
        return account->home;
    return "";
}

} // namespace

bool AsksHelpOrVersion(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // Everything after "--" is a folder name, as in ParseStartOptions, so "zarnu -- --help"
        // asks for no help.
        if (arg == "--")
            return false;
        if (IsHelp(arg) || IsVersion(arg))
            return true;
    }
    return false;
}

std::string StartUsage() {
    return "Aufruf: zarnu [ORDNER]\n"
           "       zarnu --user-data\n"
           "Spielt die Titelbibliothek des Arbeitsordners (seine zarnu.ini und zarnu.pl).\n"
           "  ORDNER        der Arbeitsordner; ohne ihn der Ordner, in dem zarnu startet\n"
           "  --user-data   $XDG_DATA_HOME/zarnu (~/.local/share/zarnu, wenn nicht gesetzt)\n"
           "                als Arbeitsordner, angelegt, wenn er fehlt\n"
           "  -h, --help    diese Hilfe\n"
           "  -v, --version die Version\n"
           "Tasten im Hauptfenster:\n"
           "  Strg+↑        dafür stimmen\n"
           "  Strg+↓        dagegen stimmen (der Titel endet)\n"
           "  Strg+→        überspringen\n"
           "  Leertaste     Pause / Weiter\n"
           "  F10, Alt+M    das Menü öffnen\n"
           "  Strg+F        Titel suchen\n"
           "  F3            Weitersuchen\n"
           "  Strg+P        Einstellungen\n"
           "  Eingabe       den gewählten Titel spielen\n"
           "  Alt+F4        Programm beenden\n"
           "Ein Klick auf die Statuszeile zeigt die Gesamtstatistik; Gäste stimmen per\n"
           "Handy ab, wenn es die Einstellungen (Seite „Gäste“) erlauben. Mehr in\n"
           "zarnu(1).\n";
}

std::string UserDataFolder(const Environment& environment) {
    // Relative values are invalid and to be ignored.
    if (const char* data = environment("XDG_DATA_HOME"); data != nullptr && *data == '/')
        return std::string(data) + "/zarnu";
    const std::string home = HomeFolder(environment);
    return home.empty() ? "" : home + "/.local/share/zarnu";
}

StartOptions ParseStartOptions(const std::vector<std::string>& args,
                               const Environment& environment) {
    StartOptions options;
    bool userData = false;
    bool folderGiven = false;
    bool optionsEnded = false;
    // Sets the error on the shared options and returns a copy, so each caller can leave with a
    // single return.
    auto fail = [&](const std::string& message) {
        options.action = StartOptions::Action::Error;
        options.error = message;
        return options;
    };
    for (const std::string& arg : args) {
        // Only the first "--" is a separator; a second one is taken as the folder name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsHelp(arg)) {
            // Returns at once, so arguments after it are not checked: "--help a b" is no error.
            options.action = StartOptions::Action::Help;
            return options;
        } else if (!optionsEnded && IsVersion(arg)) {
            options.action = StartOptions::Action::Version;
            return options;
        } else if (!optionsEnded && arg == kUserDataOption) {
            userData = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here, as the size test lets it pass as a folder name.
            return fail("unknown option '" + arg + "' (zarnu --help lists the options)");
        } else if (folderGiven) {
            return fail("more than one folder given");
        } else if (arg.empty()) {
            // An empty folder in the options means the starting folder, so an empty argument must
            // not slip through as that.
            return fail("the folder name is empty");
        } else {
            folderGiven = true;
            options.folder = arg;
        }
    }
    // Checked after the loop, so the order of the two arguments does not matter.
    if (userData && folderGiven)
        return fail("a FOLDER and --user-data exclude each other");
    if (userData) {
        options.folder = UserDataFolder(environment);
        // Only this default folder is created; one named by the user must already exist.
        options.create = true;
        if (options.folder.empty())
            return fail("the home folder is unknown, so --user-data has no folder");
    }
    return options;
}

bool EnterWorkingFolder(const StartOptions& options, std::string& error) {
    if (options.folder.empty())
        return true;
    if (options.create) {
        std::error_code code;
        // Creates missing parents too, and an existing folder is no error.
        std::filesystem::create_directories(options.folder, code);
        if (code) {
            error = "cannot create the folder " + options.folder + ": " + code.message();
            return false;
        }
    }
    // A relative folder is resolved against the directory the program was started in. Afterwards
    // relative file names refer to the new one.
    if (::chdir(options.folder.c_str()) != 0) {
        error = "cannot enter the folder " + options.folder + ": " + ErrorText(errno);
        return false;
    }
    return true;
}

} // namespace zarnu

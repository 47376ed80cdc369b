// The real programs as the tests beside them start them: their paths in the
// build tree, and playerctl, the desktop's media controls, on a private
// session bus.
#pragma once

#include "fixtures/RunCommand.h"
#include "fixtures/Services.h"

#include <QCoreApplication>
#include <QString>

#include <string>
#include <vector>

namespace zarnu::test {

// A program of the build tree by its path below the build folder.
inline std::string BuiltProgram(const char* path) {
    return (QCoreApplication::applicationDirPath() + "/../" + path).toStdString();
}

inline std::string ZarnuProgram() {
    return BuiltProgram("src/ui/zarnu");
}

// The text without the line end (and spaces) a command prints after it.
inline std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// playerctl steering the jukebox over the bus, as the desktop's media controls do.
class Playerctl {
  public:
    explicit Playerctl(const PrivateBus& bus) : bus_(bus.Address()) {}
    CommandResult Run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"playerctl", "--player=zarnu"});
        return RunCommand(args, {"", {{"DBUS_SESSION_BUS_ADDRESS", bus_}}});
    }
    std::string Out(const std::vector<std::string>& args) const { return Trimmed(Run(args).out); }
    double Position() const { return std::stod("0" + Out({"position"})); }
    // Whether playerctl sees the jukebox, and no other player, on the bus.
    bool Sees() const {
        return Trimmed(RunCommand({"playerctl", "--list-all"},
                                  {"", {{"DBUS_SESSION_BUS_ADDRESS", bus_}}})
                           .out) == "zarnu";
    }

  private:
    std::string bus_;
};

} // namespace zarnu::test

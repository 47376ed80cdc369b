#pragma once

// A PulseAudio daemon of the test's own, for the tests that play through a
// real sound server and record what its sink played.

#include "fixtures/Fixtures.h"
#include "fixtures/RunCommand.h"
#include "fixtures/Services.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zarnu::sound {

constexpr const char* kSink = "zarnu_test";

// A PulseAudio daemon of the test's own. As root (as in CI) the daemon only
// warns in user mode; its runtime folder, home and socket are private, so
// it neither meets nor starts another server.
class PulseServer {
  public:
    PulseServer()
        : runtime_(root_.file("run")), socket_(runtime_ + "/native"),
          server_(
              std::vector<std::string>{
                  "pulseaudio", "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1",
                  "--realtime=no", "--high-priority=no", "--log-target=stderr",
                  std::string("--load=module-null-sink sink_name=") + kSink +
                      " rate=44100 format=float32le channels=2",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
              Environment(), root_.file("pulseaudio.log")) {}

    std::string Server() const { return "unix:" + socket_; }
    bool Up() const {
        return zarnu::test::WaitUntil([&] {
            return zarnu::test::RunCommand({"pactl", "--server=" + Server(), "info"}).status == 0;
        });
    }
    std::string Log() const { return fixtures::ReadBytes(root_.file("pulseaudio.log")); }
    const fixtures::TempDir& Root() const { return root_; }

  private:
    zarnu::test::CommandOptions Environment() {
        std::filesystem::create_directories(runtime_);
        std::filesystem::create_directories(root_.file("home"));
        ::chmod(runtime_.c_str(), 0700);
        return {"",
                {{"XDG_RUNTIME_DIR", runtime_},
                 {"HOME", root_.file("home")},
                 {"PULSE_SERVER", ""},
                 // No session bus to look for (nor to autolaunch).
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}}};
    }

    fixtures::TempDir root_;
    std::string runtime_;
    std::string socket_;
    zarnu::test::BackgroundProcess server_;
};

} // namespace zarnu::sound

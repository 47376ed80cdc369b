#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zarnu::sound {

// Where the mixed stream goes while the Snapcast output runs.
enum class SnapcastState {
    Off,        // the output is not running
    Connecting, // the first connection is being made
    Sending,    // the server takes the stream
    Lost,       // the server cannot be reached; the stream runs on on the clock
    Local,      // the server is still away: the local output plays
};

// Sends the mix as 48000 Hz, 16-bit stereo PCM to a snapserver's TCP stream
// source, from a thread of its own that is the output's callback: it fills a
// block, converts it and writes it, and the server, which reads in real time,
// sets the pace. When the server cannot be reached the thread goes on filling
// on the clock; after two seconds without it, a local device plays the mix
// instead, and the thread keeps trying to connect, taking over again once
// the server is back. Only one of the two fills at any time.
class SnapcastOutput {
  public:
    static constexpr int kRate = 48000;
    using Fill = std::function<void(float* out, int frames)>;

    // `localDriver` is the SDL driver of the fallback (nullptr: SDL's choice).
    SnapcastOutput(std::string host, int port, Fill fill, const char* localDriver);
    ~SnapcastOutput();
    SnapcastOutput(const SnapcastOutput&) = delete;
    SnapcastOutput& operator=(const SnapcastOutput&) = delete;

    SnapcastState State() const noexcept { return state_.load(std::memory_order_acquire); }

  private:
    void Run();

    std::string host_;
    int port_;
    Fill fill_;
    const char* localDriver_;
    std::atomic<bool> stop_{false};
    std::atomic<SnapcastState> state_{SnapcastState::Connecting};
    std::thread thread_;
};

} // namespace zarnu::sound

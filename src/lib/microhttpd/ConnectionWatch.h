#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace zarnu::mhd {

// Cuts connections whose request is not complete in time. The server's own
// timeout only notices silence, so a client that trickles a byte now and then
// would otherwise hold its connection for hours.
class ConnectionWatch {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ConnectionWatch(std::chrono::milliseconds limit);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // The calls below come from the server's thread, keyed by its connection.
    void Opened(const void* connection, int fd);
    // Must come before the socket is closed.
    void Closed(const void* connection);
    // A request was answered: the next one has the full time again.
    void Restart(const void* connection);
    // While the answer is ours to give, the client is not to blame.
    void SetWaiting(const void* connection, bool waiting);

  private:
    struct Entry {
        int fd;
        Clock::time_point since;
        bool waiting = false;
    };
    void Run();

    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::unordered_map<const void*, Entry> entries_;
    std::thread thread_;
};

} // namespace zarnu::mhd

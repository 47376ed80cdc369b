#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace zarnu::mhd {

// Cuts connections whose request is not complete in time, and kept-alive ones
// that stay idle too long. The server's own timeout only notices silence, so
// a client that trickles a byte now and then would otherwise hold its
// connection for hours. When `capacity` connections are open, a new one
// makes room: the one that has waited longest without completing a request
// is cut, so a newcomer is always served and a flood of slow clients cannot
// keep phones out.
class ConnectionWatch {
  public:
    using Clock = std::chrono::steady_clock;

    ConnectionWatch(std::chrono::milliseconds limit, std::chrono::milliseconds idle,
                    std::size_t capacity);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // The calls below come from the server's thread, keyed by its connection.
    void Opened(const void* connection, int fd);
    // Must come before the socket is closed.
    void Closed(const void* connection);
    // A new request began on a kept-alive connection.
    void Began(const void* connection);
    // A request was answered: the connection waits idle for the next one.
    void Restart(const void* connection);
    // While the answer is ours to give (a vote waiting, an event stream), the
    // client is not to blame.
    void SetWaiting(const void* connection, bool waiting);

  private:
    struct Entry {
        int fd;
        Clock::time_point since;
        bool waiting = false;
        bool idle = false;
        bool cut = false;
    };
    void Run();
    void MakeRoom();
    static void Cut(Entry& entry);

    const std::chrono::milliseconds limit_;
    const std::chrono::milliseconds idle_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::unordered_map<const void*, Entry> entries_;
    std::thread thread_;
};

} // namespace zarnu::mhd

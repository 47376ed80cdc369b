#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarnu {

// Follows the library's folders through inotify: an entry made, removed,
// renamed or written to in a watched folder calls changed once nothing has
// happened there for the quiet time (at the latest after kLongestWait, for
// files that never stop changing). A folder that is missing is watched
// through the nearest folder above it that is there, so that its return is
// seen. When the watches run out (the kernel's max_user_watches, or the
// limit given), the watch falls back to calling changed every kPollInterval,
// and Limited tells so. Runs on the GUI thread, from its event loop.
class FolderWatch {
  public:
    static constexpr std::chrono::milliseconds kQuiet{1000};
    static constexpr std::chrono::milliseconds kLongestWait{5000};
    static constexpr std::chrono::milliseconds kPollInterval{10000};

    explicit FolderWatch(std::function<void()> changed, std::size_t limit = 0);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch();

    // Watches these folders, and for each missing one the nearest folder
    // above it, in place of what was watched before. A missing folder that
    // is there again by now is told as a change.
    void Watch(const std::vector<std::string>& folders, const std::vector<std::string>& missing);
    bool Limited() const { return limited_; }
    std::size_t Watches() const { return watches_; }
    // Other times than kQuiet, kLongestWait and kPollInterval (tests).
    void SetTimes(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                  std::chrono::milliseconds poll) {
        quiet_.setInterval(quiet);
        longest_.setInterval(longest);
        poll_.setInterval(poll);
    }

  private:
    bool Add(const std::string& folder);
    void Drain();
    void Fire();
    void Close();

    std::function<void()> changed_;
    std::size_t limit_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer quiet_;
    QTimer longest_;
    QTimer poll_;
    bool limited_ = false;
    std::size_t watches_ = 0;
};

} // namespace zarnu

#include "player/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace zarnu {

namespace {

// What changes a folder's part of the library: entries made, gone, renamed
// or written; the folder itself removed or renamed.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatch::FolderWatch(std::function<void()> changed, std::size_t limit)
    : changed_(std::move(changed)), limit_(limit) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuiet);
    longest_.setSingleShot(true);
    longest_.setInterval(kLongestWait);
    poll_.setInterval(kPollInterval);
    QObject::connect(&quiet_, &QTimer::timeout, [this] { Fire(); });
    QObject::connect(&longest_, &QTimer::timeout, [this] { Fire(); });
    QObject::connect(&poll_, &QTimer::timeout, [this] { Fire(); });
}

FolderWatch::~FolderWatch() {
    Close();
}

void FolderWatch::Close() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    watches_ = 0;
}

void FolderWatch::Watch(const std::vector<std::string>& folders,
                        const std::vector<std::string>& missing) {
    // A fresh instance drops the watches of folders that are gone.
    Close();
    limited_ = false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        limited_ = true;
    } else {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
        for (const std::string& folder : folders)
            if (!Add(folder))
                break;
        for (const std::string& folder : missing) {
            std::error_code error;
            // Back already, since the walk missed it: no event will tell.
            if (std::filesystem::is_directory(folder, error))
                quiet_.start();
            std::filesystem::path above = std::filesystem::path(folder).parent_path();
            while (!above.empty() && !std::filesystem::is_directory(above, error) &&
                   above != above.parent_path())
                above = above.parent_path();
            if (!limited_ && !above.empty() && !Add(above.string()))
                break;
        }
    }
    if (limited_)
        poll_.start();
    else
        poll_.stop();
}

bool FolderWatch::Add(const std::string& folder) {
    if (limit_ != 0 && watches_ >= limit_) {
        limited_ = true;
        return false;
    }
    if (::inotify_add_watch(fd_, folder.c_str(), kEvents) >= 0) {
        ++watches_;
        return true;
    }
    if (errno == ENOSPC || errno == ENOMEM) {
        limited_ = true;
        return false;
    }
    return true; // gone since the walk, or not to be read: the walk tells
}

void FolderWatch::Drain() {
    alignas(inotify_event) char buffer[64 * 1024];
    bool any = false;
    // One buffer per wake, so that a flood of events cannot hold the event loop.
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    any = n > 0;
    if (!any)
        return;
    quiet_.start();
    if (!longest_.isActive())
        longest_.start();
}

void FolderWatch::Fire() {
    quiet_.stop();
    longest_.stop();
    if (changed_)
        changed_();
}

} // namespace zarnu

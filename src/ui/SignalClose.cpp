/*
 * Turns process signals into an ordinary close of a window. OnSignal writes to one end of a socket
 * pair, the notifier on the other end wakes the event loop, and Drain closes the window unless
 * closing is deferred. The write descriptor and the saved handlers are shared by the whole
 * process, hence one instance at a time.
 */
#include "ui/SignalClose.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarnu {

namespace {

volatile std::sig_atomic_t writeFd = -1;
struct sigaction previous[NSIG];

extern "C" void OnSignal(int) {
    // The interrupted code may be about to read errno, so the write must not change it.
    const int saved = errno;
    const char byte = 1;
    if (writeFd >= 0) [[maybe_unused]]
        const auto written = ::write(writeFd, &byte, 1);
    errno = saved;
}

} // namespace

SignalClose::SignalClose(QWidget* window, std::initializer_list<int> signalNumbers)
    : window_(window) {
    // Non-blocking ends keep the handler from hanging on a full buffer and let Received stop
    // reading once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    writeFd = fds_[0];
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

    const std::initializer_list<int> defaults = {SIGTERM, SIGINT, SIGHUP};
    for (int number : signalNumbers.size() ? signalNumbers : defaults) {
        // The number indexes previous, so it must lie within that array; signals beyond the eight
        // slots are skipped.
        if (count_ == static_cast<int>(std::size(signals_)) || number <= 0 || number >= NSIG)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, &previous[number]) == 0)
            signals_[count_++] = number;
    }
}

SignalClose::~SignalClose() {
    // Handlers go back first, so that OnSignal no longer runs for these signals when the
    // descriptors are closed.
    for (int i = 0; i < count_; ++i)
        ::sigaction(signals_[i], &previous[signals_[i]], nullptr);
    writeFd = -1;
    delete notifier_;
    for (int fd : fds_) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool SignalClose::Received() {
    char buffer[64];
    while (fds_[1] >= 0 && ::read(fds_[1], buffer, sizeof buffer) > 0)
        received_ = true;
    return received_;
}

void SignalClose::Drain() {
    if (Received() && !deferred_)
        CloseWindow();
}

void SignalClose::Resume() {
    deferred_ = false;
    if (Received())
        QMetaObject::invokeMethod(
            this, [this] { CloseWindow(); }, Qt::QueuedConnection);
}

void SignalClose::CloseWindow() {
    if (closed_)
        return;
    closed_ = true;
    // A modal dialog gives way first, so that the window can close.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // A dialog that refuses to close ends the loop, which would otherwise spin forever.
        if (modal == window_ || !modal->close())
            break;
    }
    if (window_) {
        window_->setProperty(kClosedBySignal, true);
        window_->close();
    }
}

} // namespace zarnu

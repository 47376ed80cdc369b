#include "sound/SnapcastOutput.h"

#include "lib/sdl/AudioDevice.h"
#include "lib/sdl/AudioSystem.h"
#include "sound/Clock.h"
#include "util/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarnu::sound {

namespace {

using namespace std::chrono_literals;

constexpr int kBlockFrames = SnapcastOutput::kRate / 50; // 20 ms
constexpr auto kFallbackAfter = 2s;
constexpr auto kRetryEvery = 1s;
constexpr auto kConnectTimeout = 500ms;
// A server that takes nothing for this long is gone, though the connection stands.
constexpr auto kStalledAfter = 2s;
// Little kept in our socket, and never much sent ahead of the clock: what was
// sent stays close to what the server read, and a connection's start does not
// drain the decoders' rings in one burst.
constexpr int kSendBuffer = 16 * 1024;
constexpr auto kMostAhead = 60ms;
constexpr auto kBlock = 20ms;

int Milliseconds(Clock::duration duration) {
    return static_cast<int>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
}

// A connected socket to host:port, or an empty one.
UniqueFd Connect(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return {};
    UniqueFd result;
    for (const addrinfo* a = found; a && !result.IsOpen(); a = a->ai_next) {
        UniqueFd fd(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.IsOpen())
            continue;
        const int size = kSendBuffer;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        if (::connect(fd.Get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS)
                continue;
            pollfd p{fd.Get(), POLLOUT, 0};
            if (::poll(&p, 1, Milliseconds(kConnectTimeout)) != 1)
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                continue;
        }
        result = std::move(fd);
    }
    ::freeaddrinfo(found);
    return result;
}

// Writes all of `data`; false when the connection broke, the server took
// nothing for too long or the output stops.
bool SendAll(int fd, const std::uint8_t* data, std::size_t size, const std::atomic<bool>& stop) {
    auto lastProgress = Clock::now();
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            lastProgress = Clock::now();
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (stop.load(std::memory_order_acquire) || Clock::now() - lastProgress > kStalledAfter)
            return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        if ((p.revents & (POLLERR | POLLHUP)) != 0)
            return false;
    }
    return true;
}

void ToPcm16(const float* in, int samples, std::uint8_t* out) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(samples); ++i) {
        const float s = std::clamp(in[i], -1.0f, 1.0f);
        const auto v = static_cast<std::int16_t>(std::lrint(s * 32767.0f));
        const auto u = static_cast<std::uint16_t>(v);
        out[2 * i] = static_cast<std::uint8_t>(u & 0xff); // little endian, as the source expects
        out[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
}

// The local output the mix falls back to.
struct Local {
    std::unique_ptr<sdl::AudioSystem> system;
    std::unique_ptr<sdl::AudioDevice> device;
};

std::unique_ptr<Local> OpenLocal(const char* driver, const SnapcastOutput::Fill& fill) {
    auto local = std::make_unique<Local>();
    local->system = sdl::AudioSystem::Start(driver);
    if (!local->system)
        return nullptr;
    local->device = sdl::AudioDevice::Open(nullptr, SnapcastOutput::kRate, fill);
    if (!local->device)
        return nullptr;
    local->device->Start();
    return local;
}

} // namespace

SnapcastOutput::SnapcastOutput(std::string host, int port, Fill fill, const char* localDriver)
    : host_(std::move(host)), port_(port), fill_(std::move(fill)), localDriver_(localDriver) {
    thread_ = std::thread([this] { Run(); });
}

SnapcastOutput::~SnapcastOutput() {
    stop_.store(true, std::memory_order_release);
    thread_.join();
}

void SnapcastOutput::Run() {
    // As SDL's own audio thread: a busy machine must not starve the rooms.
    sdl::RaiseAudioThreadPriority();
    std::array<float, std::size_t{2} * kBlockFrames> mix{};
    std::array<std::uint8_t, std::size_t{4} * kBlockFrames> pcm{};
    UniqueFd server;
    std::unique_ptr<Local> local;
    auto lostSince = Clock::now();
    auto nextTry = lostSince;
    auto nextBlock = lostSince;
    auto nextLocalTry = lostSince;
    while (!stop_.load(std::memory_order_acquire)) {
        auto now = Clock::now();
        if (!server.IsOpen() && now >= nextTry) {
            server = Connect(host_, port_);
            nextTry = Clock::now() + kRetryEvery;
            if (server.IsOpen()) {
                // The local device's last callback has returned when it is closed.
                local.reset();
                nextBlock = Clock::now() - kMostAhead;
                state_.store(SnapcastState::Sending, std::memory_order_release);
            } else if (state_.load(std::memory_order_relaxed) == SnapcastState::Connecting) {
                state_.store(SnapcastState::Lost, std::memory_order_release);
            }
            now = Clock::now();
        }
        if (server.IsOpen()) {
            // The server's reading sets the pace; this only keeps the lead short.
            nextBlock = std::max(nextBlock + kBlock, now - kMostAhead - 200ms);
            std::this_thread::sleep_until(nextBlock);
            mix.fill(0.0f);
            fill_(mix.data(), kBlockFrames);
            ToPcm16(mix.data(), static_cast<int>(mix.size()), pcm.data());
            if (!SendAll(server.Get(), pcm.data(), pcm.size(), stop_)) {
                server = UniqueFd();
                lostSince = nextBlock = Clock::now();
                nextTry = lostSince + kRetryEvery;
                state_.store(SnapcastState::Lost, std::memory_order_release);
            }
            continue;
        }
        if (local) {
            std::this_thread::sleep_until(std::min(nextTry, now + 100ms));
            continue;
        }
        if (now - lostSince >= kFallbackAfter && now >= nextLocalTry) {
            local = OpenLocal(localDriver_, fill_);
            nextLocalTry = now + kRetryEvery;
            if (local) {
                state_.store(SnapcastState::Local, std::memory_order_release);
                continue;
            }
        }
        // Nobody listens: the streams run on on the clock.
        mix.fill(0.0f);
        fill_(mix.data(), kBlockFrames);
        nextBlock = std::max(nextBlock + kBlock, now - 200ms);
        std::this_thread::sleep_until(nextBlock);
    }
}

} // namespace zarnu::sound

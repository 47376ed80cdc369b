#pragma once

namespace zarnu {

// Owns one file descriptor and closes it at the end of its life.
class UniqueFd {
  public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const noexcept { return fd_; }
    bool IsOpen() const noexcept { return fd_ >= 0; }
    // Hands the descriptor over without closing it.
    int Release() noexcept;
    // Closes the descriptor now, if any, and owns fd instead.
    void Reset(int fd = -1) noexcept;
    // Closes the descriptor now and says whether that worked: 0, or the errno
    // of close (a delayed write error of some file systems shows only here).
    int Close() noexcept;

  private:
    int fd_ = -1;
};

} // namespace zarnu

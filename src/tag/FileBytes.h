#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zarnu::tag {

class FileReader;

// The bytes of a file as the title readers see them: a head read once and
// kept, and a window that moves for reads elsewhere, so that a reader looking
// at headers close together costs one read.
class FileBytes {
  public:
    explicit FileBytes(const FileReader& file);

    std::int64_t Size() const noexcept { return size_; }
    // Points at `size` bytes from `offset`, or is nullptr when the file ends
    // before, a read fails or more than kMaxSpan bytes are asked for. Valid
    // until the next call.
    const std::uint8_t* At(std::int64_t offset, std::size_t size);
    // How many reads the file has cost so far.
    int Reads() const noexcept { return reads_; }

    static constexpr std::size_t kHead = std::size_t{4} * 1024;
    static constexpr std::size_t kMaxSpan = std::size_t{16} * 1024 * 1024;

  private:
    std::size_t Fill(std::uint8_t* buffer, std::int64_t offset, std::size_t size);

    const FileReader& file_;
    std::int64_t size_;
    std::unique_ptr<std::uint8_t[]> head_;
    std::size_t headFilled_ = 0;
    bool headRead_ = false;
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t windowCapacity_ = 0;
    std::int64_t windowStart_ = 0;
    std::size_t windowFilled_ = 0;
    int reads_ = 0;
};

} // namespace zarnu::tag
